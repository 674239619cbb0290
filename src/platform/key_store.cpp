#include "platform/key_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace tavimo {
namespace {
std::shared_ptr<KeyStore> &installed()
{
    static std::shared_ptr<KeyStore> s = std::make_shared<SystemKeyStore>();
    return s;
}

QString timeoutText(std::chrono::milliseconds timeout)
{
    return QString::fromUtf8("key store did not answer within %1 ms").arg(timeout.count());
}

// Runs a started job to its end or to the time-out. The job deletes itself
// once it finishes, also when we stopped waiting for it.
QCoro::Task<std::optional<QKeychain::Error>> finish(QKeychain::Job *job, std::chrono::milliseconds timeout,
                                                    QString *errorText, QString *textData = nullptr)
{
    job->setAutoDelete(true);
    job->start();
    const auto done = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!done) {
        *errorText = timeoutText(timeout);
        co_return std::nullopt;
    }
    // Read while the job is surely alive; after a time-out nothing may be
    // written any more, since the caller's frame is gone by then.
    *errorText = job->errorString();
    if (textData) {
        if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            *textData = reader->textData();
    }
    co_return job->error();
}
} // namespace

SystemKeyStore::SystemKeyStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

QCoro::Task<KeyStoreRead> SystemKeyStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    QString errorText;
    QString value;
    const auto error = co_await finish(job, m_timeout, &errorText, &value);
    if (!error)
        co_return KeyStoreRead{KeyStoreRead::Status::Failed, {}, errorText};
    if (*error == QKeychain::EntryNotFound)
        co_return KeyStoreRead{KeyStoreRead::Status::NotFound, {}, {}};
    if (*error != QKeychain::NoError)
        co_return KeyStoreRead{KeyStoreRead::Status::Failed, {}, errorText};
    co_return KeyStoreRead{KeyStoreRead::Status::Found, value, {}};
}

QCoro::Task<KeyStoreWrite> SystemKeyStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    QString errorText;
    const auto error = co_await finish(job, m_timeout, &errorText);
    if (!error || *error != QKeychain::NoError)
        co_return KeyStoreWrite{false, errorText};
    co_return KeyStoreWrite{true, {}};
}

QCoro::Task<KeyStoreWrite> SystemKeyStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    QString errorText;
    const auto error = co_await finish(job, m_timeout, &errorText);
    if (!error || (*error != QKeychain::NoError && *error != QKeychain::EntryNotFound))
        co_return KeyStoreWrite{false, errorText};
    co_return KeyStoreWrite{true, {}};
}

KeyStore &keyStore()
{
    return *installed();
}

void setKeyStore(std::shared_ptr<KeyStore> store)
{
    installed() = store ? std::move(store) : std::make_shared<SystemKeyStore>();
}

} // namespace tavimo
