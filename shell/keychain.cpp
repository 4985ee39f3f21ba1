#include "shell/keychain.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace halvora::shell {

std::string read_scripting_password(std::chrono::milliseconds wait) {
    // The store answers into the job, also after we have stopped waiting (a
    // keyring waiting to be unlocked): the job must outlive this call and
    // deletes itself once it has its answer.
    auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("halvora"));
    job->setAutoDelete(true);
    job->setKey(QStringLiteral("scripting_password"));
    std::string secret;
    bool answered = false;
    QEventLoop loop;
    // The loop is the receiver, so a late answer no longer reaches this frame.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        answered = true;
        if (job->error() == QKeychain::NoError) {
            QByteArray bytes = job->textData().toUtf8();
            secret.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        loop.quit();
    });
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    job->start();
    if (!answered) loop.exec();
    return secret;
}

}  // namespace halvora::shell
