#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace tavimo {

// Why a failing store failed, in terms a user can act on: no keyring service
// answers (none installed, no session bus, no answer in time), or the keyring
// is locked (or the user dismissed its unlock prompt).
enum class KeyStoreTrouble { None, Unavailable, Locked };

inline FailureCause failureCause(KeyStoreTrouble trouble)
{
    switch (trouble) {
    case KeyStoreTrouble::Unavailable:
        return FailureCause::KeyStoreUnavailable;
    case KeyStoreTrouble::Locked:
        return FailureCause::KeyStoreLocked;
    case KeyStoreTrouble::None:
        break;
    }
    return FailureCause::Unspecified;
}

// What a key-store read answered: a stored value, nothing stored, or a failure
// of the store itself. "Nothing stored" and "failed" must never be confused:
// a caller that treats a failing store as an empty one would replace a key.
// A locked keyring is a failure, never "nothing stored".
struct KeyStoreRead {
    enum class Status { Found, NotFound, Failed };
    Status status = Status::Failed;
    QString value;
    QString error;
    KeyStoreTrouble trouble = KeyStoreTrouble::None;

    bool found() const { return status == Status::Found; }
    bool failed() const { return status == Status::Failed; }
};

struct KeyStoreWrite {
    bool ok = false;
    QString error;
    KeyStoreTrouble trouble = KeyStoreTrouble::None;
};

// The per-user protected key store.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    virtual QCoro::Task<KeyStoreRead> read(QString key) = 0;
    virtual QCoro::Task<KeyStoreWrite> write(QString key, QString value) = 0;
    virtual QCoro::Task<KeyStoreWrite> remove(QString key) = 0;
};

// The system keyring through QtKeychain. Every call gives up after `timeout`,
// because a keyring that never answers must not hang the application.
class SystemKeyStore final : public KeyStore {
public:
    explicit SystemKeyStore(QString service = QStringLiteral("tavimo"),
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QCoro::Task<KeyStoreRead> read(QString key) override;
    QCoro::Task<KeyStoreWrite> write(QString key, QString value) override;
    QCoro::Task<KeyStoreWrite> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

KeyStore &keyStore();
// Installs the process-wide store; nullptr restores the system keyring.
void setKeyStore(std::shared_ptr<KeyStore> store);

} // namespace tavimo
