#pragma once

#include "platform/key_store.h"

#include <QHash>

namespace tavimo::test {

// A key store in memory whose reads and writes can be made to fail: as an
// unavailable keyring (failReads, failWrites) or as a locked one (locked).
class MemoryKeyStore final : public KeyStore {
public:
    QCoro::Task<KeyStoreRead> read(QString key) override;
    QCoro::Task<KeyStoreWrite> write(QString key, QString value) override;
    QCoro::Task<KeyStoreWrite> remove(QString key) override;

    QHash<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    bool locked = false;
    int reads = 0;
    int writes = 0;
};

} // namespace tavimo::test
