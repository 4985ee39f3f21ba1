// Prints whether the password setting read from the credential store equals argv[1].
// argv[2]: how long to wait for the store (ms); argv[3]: how long to go on
// serving events afterwards (ms), so a store's late answer arrives in-process.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/keychain.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string expected = argc > 1 ? argv[1] : "";
    std::chrono::milliseconds wait = argc > 2 ? std::chrono::milliseconds(std::atoi(argv[2])) : std::chrono::seconds(10);
    std::string got = halvora::shell::read_scripting_password(wait);
    if (argc > 3) {
        QEventLoop linger;
        QTimer::singleShot(std::atoi(argv[3]), &linger, &QEventLoop::quit);
        linger.exec();
    }
    // Never the value itself: only whether it matched.
    std::printf("%s\n", got == expected ? "match" : (got.empty() ? "differs (empty)" : "differs (value)"));
    return got == expected ? 0 : 1;
}
