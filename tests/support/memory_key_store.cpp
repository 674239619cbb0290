/*
 * Serves reads and writes from a hash unless a flag makes them fail. Attempts are counted before
 * the flags are looked at, so failed ones count too.
 */
#include "support/memory_key_store.h"

namespace tavimo::test {

QCoro::Task<KeyStoreRead> MemoryKeyStore::read(QString key)
{
    ++reads;
    // Tested before failReads, so with both set the trouble is Locked.
    if (locked)
        co_return KeyStoreRead{KeyStoreRead::Status::Failed, {}, QString::fromUtf8("key store locked"),
                               KeyStoreTrouble::Locked};
    if (failReads)
        co_return KeyStoreRead{KeyStoreRead::Status::Failed, {}, QString::fromUtf8("key store unavailable"),
                               KeyStoreTrouble::Unavailable};
    // Presence decides, not content: a stored empty value is Found.
    if (!entries.contains(key))
        co_return KeyStoreRead{KeyStoreRead::Status::NotFound, {}, {}};
    co_return KeyStoreRead{KeyStoreRead::Status::Found, entries.value(key), {}};
}

QCoro::Task<KeyStoreWrite> MemoryKeyStore::write(QString key, QString value)
{
    ++writes;
    if (locked)
        co_return KeyStoreWrite{false, QString::fromUtf8("key store locked"), KeyStoreTrouble::Locked};
    if (failWrites)
        co_return KeyStoreWrite{false, QString::fromUtf8("key store unavailable"), KeyStoreTrouble::Unavailable};
    entries.insert(key, value);
    co_return KeyStoreWrite{true, {}};
}

// Heeds no failure flag, and succeeds for an absent key too.
QCoro::Task<KeyStoreWrite> MemoryKeyStore::remove(QString key)
{
    entries.remove(key);
    co_return KeyStoreWrite{true, {}};
}

} // namespace tavimo::test
