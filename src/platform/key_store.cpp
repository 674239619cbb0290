#include "platform/key_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#ifdef TAVIMO_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#endif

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

KeyStoreTrouble troubleOf(std::optional<QKeychain::Error> error)
{
    if (!error)
        return KeyStoreTrouble::Unavailable; // no answer in time
    switch (*error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return KeyStoreTrouble::None;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeyStoreTrouble::Locked;
    default:
        return KeyStoreTrouble::Unavailable;
    }
}

// The Secret Service answers a search in a locked keyring whose unlock prompt
// was dismissed (or could not be shown) as "nothing found". Asked after such
// an answer: whether the default keyring, where our entries live, is locked.
QCoro::Task<bool> defaultKeyringLocked(std::chrono::milliseconds timeout)
{
#ifdef TAVIMO_SECRET_SERVICE
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(timeout.count())));
    // The call itself ends at its time-out, so the signal always comes.
    co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    const QDBusReply<QDBusVariant> reply = *watcher;
    watcher->deleteLater();
    co_return reply.isValid() && reply.value().variant().toBool();
#else
    Q_UNUSED(timeout);
    co_return false;
#endif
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
    if (error && *error == QKeychain::EntryNotFound) {
        if (co_await defaultKeyringLocked(m_timeout))
            co_return KeyStoreRead{KeyStoreRead::Status::Failed, {}, QStringLiteral("the keyring is locked"),
                                   KeyStoreTrouble::Locked};
        co_return KeyStoreRead{KeyStoreRead::Status::NotFound, {}, {}};
    }
    if (!error || *error != QKeychain::NoError)
        co_return KeyStoreRead{KeyStoreRead::Status::Failed, {}, errorText, troubleOf(error)};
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
        co_return KeyStoreWrite{false, errorText, troubleOf(error)};
    co_return KeyStoreWrite{true, {}};
}

QCoro::Task<KeyStoreWrite> SystemKeyStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    QString errorText;
    const auto error = co_await finish(job, m_timeout, &errorText);
    if (!error || (*error != QKeychain::NoError && *error != QKeychain::EntryNotFound))
        co_return KeyStoreWrite{false, errorText, troubleOf(error)};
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
