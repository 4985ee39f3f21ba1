// Prints whether the password setting read from the credential store equals argv[1].
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "shell/keychain.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string expected = argc > 1 ? argv[1] : "";
    std::string got = halvora::shell::read_scripting_password();
    // Never the value itself: only whether it matched.
    std::printf("%s\n", got == expected ? "match" : "differs");
    return got == expected ? 0 : 1;
}
