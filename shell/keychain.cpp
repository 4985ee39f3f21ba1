#include "shell/keychain.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace halvora::shell {

std::string read_scripting_password() {
    QKeychain::ReadPasswordJob job(QStringLiteral("halvora"));
    job.setAutoDelete(false);
    job.setKey(QStringLiteral("scripting_password"));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // A store that never answers must not hang the Convert press.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError) return {};
    QByteArray secret = job.textData().toUtf8();
    return std::string(secret.constData(), static_cast<std::size_t>(secret.size()));
}

}  // namespace halvora::shell
