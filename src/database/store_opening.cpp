/*
 * Opens the encrypted store and publishes its connection in the shared StoreLife. initDatabase is
 * the way in: it moves the phase from Closed to Opening, awaits openStore, then moves to Open, or
 * to Closed with the error kept for callers waiting on the same opening. openStore chooses between
 * the existing file, a fresh one and replaceStore; a file it opens or creates itself is keyed
 * first and then goes through prepareStore. Other code can run during each wait, so initDatabase
 * looks at the phase again once openStore returns.
 */
#include "database/store_opening.h"

#include "database/app_database.h"
#include "database/copy_policy.h"
#include "database/history_copy.h"
#include "database/history_notice.h"
#include "database/schema.h"
#include "database/seed.h"
#include "database/set_aside.h"
#include "database/store_life.h"
#include "database/store_replacement.h"
#include "database/worker_transaction.h"
#include "platform/key_store.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

const QString kNoTrace = QString::fromUtf8("not available");

} // namespace

Failure withWriteCause(Failure error)
{
    // A cause set where the failure arose, as the key store failures below do, is kept.
    if (error.cause != FailureCause::Unspecified)
        return error;
    // The low byte of an extended SQLite code is its primary code: SQLITE_READONLY_DBMOVED is
    // 1032, and 1032 & 0xff = 8, SQLITE_READONLY, which gives DataNotWritable. A code not listed
    // here, such as SQLITE_BUSY, leaves the cause Unspecified.
    const int primary = error.code & 0xff;
    if (primary == SQLITE_FULL)
        error.cause = FailureCause::DiskFull;
    else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
        error.cause = FailureCause::DataNotWritable;
    return error;
}

namespace {

void setupCipherLibrary()
{
    // The engine is linked into the program, so there is no library to load;
    // the line keeps the start-up log in its usual order.
    if (life().cipherOverrideApplied)
        return;
    logLine(QString::fromUtf8("SQLCipher library override applied"));
    life().cipherOverrideApplied = true;
}

} // namespace

// Answers the stored key, or makes one and stores it when the entry is absent or empty. A failed
// read ends here instead of generating: a new key would be written over an entry that may still
// hold the one the existing file needs.
QCoro::Task<Result<QString>> getOrCreateDatabaseKey()
{
    const QString entry = QString::fromLatin1(AppDatabase::kKeyEntry);
    const KeyStoreRead read = co_await keyStore().read(entry);
    if (read.failed())
        co_return Failure{QString::fromUtf8("could not read the database key from the key store: ") + read.error, 0,
                          failureCause(read.trouble)};
    if (read.found() && !read.value.isEmpty()) {
        logLine(QString::fromUtf8("DB key loaded from secure storage"));
        co_return read.value;
    }
    const QString key = AppDatabase::generateDatabaseKey();
    // The key is handed out only once it is stored; a file encrypted with a key that was never
    // saved could not be opened at the next start.
    const KeyStoreWrite written = co_await keyStore().write(entry, key);
    if (!written.ok)
        co_return Failure{QString::fromUtf8("could not store the database key in the key store: ") + written.error, 0,
                          failureCause(written.trouble)};
    logLine(QString::fromUtf8("DB key generated and stored"));
    co_return key;
}

namespace {

// `connection` and `usedKey` are used across waits, so both must outlive this task; the callers
// keep them in their own coroutine frames while they await it.
QCoro::Task<Status> applyDatabaseKey(Connection *connection, QString *usedKey = nullptr)
{
    const auto version = connection->select(QString::fromUtf8("PRAGMA cipher_version;"));
    if (!version)
        co_return version.failure();
    if (version->isEmpty())
        co_return Failure{QString::fromUtf8(
                                 "SQLCipher library is not available. The cipher-capable database engine must be "
                                 "part of the build, and _setupCipherLibrary() must be called before the database "
                                 "is opened.")};
    logLine(QString::fromUtf8("SQLCipher version: ") + version->first().value(QString::fromUtf8("cipher_version")).toString());

    const auto key = co_await getOrCreateDatabaseKey();
    if (!key)
        co_return key.failure();
    if (auto keyed = connection->setKey(key->toUtf8()); !keyed)
        co_return keyed.failure();
    // Handed back before the file is read: when the check below finds the file damaged, openStore
    // still needs the key to replace it.
    if (usedKey)
        *usedKey = *key;

    // Deriving the key from the passphrase takes a noticeable fraction of a
    // second: keep it off the GUI thread. The first read of a file derives
    // it, but an empty file (a fresh database) is never read, and its first
    // write would derive the key on the GUI thread instead; the cipher's
    // integrity check derives it without touching the file, and has no page
    // to check there.
    const Status check = co_await QtConcurrent::run([connection]() -> Status {
        // This read is also the test of the key, since SQLCipher notices a wrong one only when it
        // decrypts a page.
        const auto counted = connection->select(QString::fromUtf8("SELECT count(*) FROM sqlite_master;"));
        if (!counted)
            return counted.failure();
        const auto pages = connection->select(QString::fromUtf8("PRAGMA page_count;"));
        if (!pages)
            return pages.failure();
        if (!pages->isEmpty() && pages->first().values().value(0).toLongLong() == 0) {
            const auto derived = connection->select(QString::fromUtf8("PRAGMA cipher_integrity_check;"));
            if (!derived)
                return derived.failure();
            // The integrity check returns one row for each problem and none when all is well, so
            // any row is a failure.
            if (!derived->isEmpty())
                return Failure{derived->first().values().value(0).toString()};
        }
        return success();
    });
    if (!check)
        co_return check;
    logLine(QString::fromUtf8("Database key accepted"));
    co_return success();
}

QCoro::Task<Result<std::unique_ptr<Connection>>> openExistingDatabase(QString path, QString *usedKey)
{
    auto opened = Connection::open(path);
    if (!opened)
        co_return opened.failure();
    std::unique_ptr<Connection> connection = std::move(opened).value();
    const Status keyed = co_await applyDatabaseKey(connection.get(), usedKey);
    if (!keyed)
        co_return keyed.failure();
    co_return std::move(connection);
}

} // namespace

// Used for a first start and by a replacement. The key has to be applied before createSchema makes
// the first write, because that write decides whether the file is encrypted. Any failing step ends
// the creation, and the connection goes with its unique_ptr.
QCoro::Task<Result<std::unique_ptr<Connection>>> createFreshDatabase(QString path)
{
    logLine(QString::fromUtf8("Creating fresh encrypted database..."));
    auto opened = Connection::open(path);
    if (!opened)
        co_return opened.failure();
    std::unique_ptr<Connection> connection = std::move(opened).value();
    if (const Status keyed = co_await applyDatabaseKey(connection.get()); !keyed)
        co_return keyed.failure();
    if (const Status s = createSchema(*connection); !s)
        co_return s.failure();
    if (const Status s = migrateColumns(*connection); !s)
        co_return s.failure();
    if (const Status s = seedDatabase(*connection); !s)
        co_return s.failure();
    logLine(QString::fromUtf8("Fresh encrypted database created and seeded"));
    co_return std::move(connection);
}

namespace {

// Seeds only when `subjects` has no rows: a count of 1 already skips it, so a store just filled by
// createFreshDatabase is not normally seeded twice. Failures are logged and not returned, so a
// store without its seed still opens.
void runSeedStep(Connection &connection)
{
    const auto counted = connection.select(QString::fromUtf8("SELECT COUNT(*) AS c FROM subjects"));
    if (!counted || counted->isEmpty()) {
        logLine(QString::fromUtf8("Seed step failed: ") + (counted ? QString::fromUtf8("no count") : counted.error()));
        logLine(QString::fromUtf8("Stack: ") + kNoTrace);
        return;
    }
    const qint64 c = counted->first().value(QString::fromUtf8("c")).toLongLong();
    logLine(QString::fromUtf8("Subjects in DB before seed check: %1").arg(c));
    if (c != 0) {
        logLine(QString::fromUtf8("Subjects already present (%1) - skipping seed").arg(c));
        return;
    }
    logLine(QString::fromUtf8("Subjects table empty - running seed"));
    if (const Status seeded = seedDatabase(connection); !seeded) {
        logLine(QString::fromUtf8("Seed step failed: ") + seeded.error());
        logLine(QString::fromUtf8("Stack: ") + kNoTrace);
        return;
    }
    logLine(QString::fromUtf8("Seed completed"));
}

} // namespace

Status prepareStore(Connection &connection, const QString &path)
{
    // SQLite keeps this setting per connection, not in the file, so it is made again at every
    // opening.
    if (const Status fk = connection.execute(QString::fromUtf8("PRAGMA foreign_keys = ON")); !fk)
        return fk;

    // The columns are migrated only after the tables are known to exist; the first of the two
    // steps to fail is what the caller gets.
    Status schema = createSchema(connection);
    if (schema) {
        logLine(QString::fromUtf8("Schema ensured - all tables exist"));
        schema = migrateColumns(connection);
        if (schema)
            logLine(QString::fromUtf8("Migrations applied"));
    }
    if (!schema) {
        logLine(QString::fromUtf8("Schema ensure failed: ") + schema.error());
        logLine(QString::fromUtf8("Stack: ") + kNoTrace);
        return schema;
    }

    runSeedStep(connection);

    const auto users = connection.select(
        QString::fromUtf8("SELECT name FROM sqlite_master WHERE type='table' AND name='users'"));
    // A query that fails passes on the engine's own failure, code included, so that openStore can
    // recognise damage. A table that is merely missing has no engine code and gets a message
    // instead.
    if (!users || users->isEmpty()) {
        const Failure error = users ? Failure{QString::fromUtf8("Schema ensure ran but \"users\" table is still missing")}
                                    : users.failure();
        logLine(QString::fromUtf8("Users table verification failed: ") + error.message);
        return error;
    }
    logLine(QString::fromUtf8("users table confirmed present"));
    if (const Status copied = attachCopy(connection, path); !copied)
        return copied;
    // Both files' journals have been played back by now (or went aside).
    (void)removeOrphanSuperJournals(path);
    return success();
}

namespace {

// Opening: the file at the store's path, or a fresh one when there is none;
// a file that proves damaged, now or while it was in use, is replaced.
QCoro::Task<Result<std::unique_ptr<Connection>>> openStore()
{
    StoreLife &s = life();
    setupCipherLibrary();
    const QString path = AppDatabase::getDatabasePath();
    s.path = path;
    logLine(QString::fromUtf8("Database path: ") + path);
    moveAsideOddCompanions(path);

    std::optional<PendingSalvage> pending = pendingSalvage(path);
    // A note that cannot be read is told, and what it named stays as it is.
    if (const std::optional<QString> noteAt = setAsideUnreadableNote(path))
        s.unreadNote = *noteAt;
    // The store now in place was never completed, so it is made again, not opened. The key is read
    // first: if that fails, no file has been moved and the note still stands for the next opening.
    if (pending && pending->stage == PendingSalvage::Stage::Saving) {
        const auto read = co_await getOrCreateDatabaseKey();
        if (!read)
            co_return read.failure();
        co_return co_await replaceStore(path, *pending, true, *read);
    }

    // Taken out of the shared state so that it is acted on once. When the key cannot be read it is
    // put back, or the next opening would open the damaged file as if nothing were known.
    std::optional<Failure> damage = std::exchange(s.knownDamage, std::nullopt);
    QString key;
    if (damage) {
        const auto read = co_await getOrCreateDatabaseKey();
        if (!read) {
            s.knownDamage = damage;
            co_return read.failure();
        }
        key = *read;
    } else {
        std::unique_ptr<Connection> connection;
        if (!QFileInfo::exists(path) && QFileInfo::exists(historyCopyPath(path))) {
            // The store is gone but its history copy is not: the new store
            // starts from the copy instead of emptying it.
            dropKeptCopies(path);
            const auto read = co_await getOrCreateDatabaseKey();
            if (!read)
                co_return read.failure();
            key = *read;
            // SQLITE_CANTOPEN rather than SQLITE_CORRUPT, because salvage reads rows from a store
            // set aside only for the latter; here there is no such file, and the history comes
            // from the copy alone.
            damage = Failure{QString::fromUtf8("the database file is missing"), SQLITE_CANTOPEN};
        } else if (!QFileInfo::exists(path)) {
            // Copies kept of a file that is gone belong to nothing.
            dropKeptCopies(path);
            auto fresh = co_await createFreshDatabase(path);
            if (!fresh)
                co_return fresh;
            connection = std::move(fresh).value();
        } else {
            keepBeforeOpening(path);
            auto existing = co_await openExistingDatabase(path, &key);
            if (existing) {
                logLine(QString::fromUtf8("Existing encrypted DB opened successfully"));
                connection = std::move(existing).value();
            } else if (!isUnreadableFile(existing.failure())) {
                // Only a failure that isUnreadableFile takes for damage leads to a replacement.
                // After any other the file stays in its place and the opening fails.
                co_return existing.failure();
            } else {
                damage = existing.failure();
            }
        }
        if (connection) {
            const Status prepared = prepareStore(*connection, path);
            if (prepared) {
                // Only a CopyLeft note gets this far, as Saving returned above.
                // createFreshDatabase does not hand back its key, so it is read here. If that
                // fails, the store opens all the same and the note stays, so the copies are tried
                // again at a later opening.
                if (pending && key.isEmpty()) {
                    const auto read = co_await getOrCreateDatabaseKey();
                    key = read ? *read : QString();
                }
                if (pending && !key.isEmpty())
                    co_await takeOverLeftCopies(connection.get(), path, *pending, key);
                co_return std::move(connection);
            }
            if (!isUnreadableFile(prepared.failure()))
                co_return prepared.failure();
            // The key opened the file but a later step met a damaged page.
            (void)connection->close();
            // The connection is closed before this point because replaceStore moves the file away
            // and makes a new one at the same path.
            damage = prepared.failure();
        }
    }

    PendingSalvage replacement;
    // `damage` is set on every path that reaches this line; the others have returned.
    replacement.why = *damage;
    // A copy an earlier replacement left is still to be taken over.
    if (pending)
        replacement.earlierCopyAt = pending->copyAt;
    co_return co_await replaceStore(path, replacement, false, key);
}

} // namespace

// Callers that arrive during an opening share its outcome instead of starting a second one on the
// same file. The pointer answered belongs to StoreLife and is valid only until the connection is
// closed.
QCoro::Task<Result<Connection *>> initDatabase()
{
    StoreLife &s = life();
    if (s.opening()) {
        co_await qCoro(&s.signal, &OpeningSignal::ended);
        if (s.connection && s.phase() == Phase::Open)
            co_return s.connection.get();
        if (s.phase() == Phase::Quitting)
            co_return quittingFailure();
        if (s.lastOpeningError)
            co_return *s.lastOpeningError;
        // The opening succeeded but the database was closed again before
        // this caller woke up: open it anew, as any later query would.
        co_return co_await initDatabase();
    }
    if (!s.moveTo(Phase::Opening))
        co_return quittingFailure();
    // moveTo raises the generation on entering Replacing. With 0 before and 1 after, storeReplaced
    // is emitted below; a first start that only creates a fresh file leaves it at 0 and emits
    // nothing.
    const int generationBefore = s.generation;
    auto opened = co_await openStore();
    // shutDown may have run during the wait. It could not close this connection, which was not
    // published yet, so it is closed here.
    if (s.phase() == Phase::Quitting) {
        // The application began to quit while the file was being opened.
        if (opened)
            (void)(*opened)->close();
        co_return quittingFailure();
    }
    if (!opened) {
        logLine(QString::fromUtf8("Error initializing database: ") + opened.error());
        logLine(QString::fromUtf8("Stack trace: ") + kNoTrace);
        // Set before the move to Closed, which signals the waiting callers: this is the failure
        // they answer with.
        s.lastOpeningError = withWriteCause(opened.failure());
        (void)s.moveTo(Phase::Closed);
        co_return opened.failure();
    }
    if (!s.moveTo(Phase::Open)) {
        (void)(*opened)->close();
        co_return Failure{QString::fromUtf8("the database was closed while it was being opened")};
    }
    s.connection = std::move(opened).value();
    // The note was found before any connection could take a notice, so its place was kept in
    // StoreLife until now. The exchange clears it, so a later opening does not tell it again; a
    // notice that cannot be stored is logged and does not fail the opening.
    if (const std::optional<QString> noteAt = std::exchange(s.unreadNote, std::nullopt)) {
        if (const Status noted = storeHistoryNotice(*s.connection, salvageNoteUnreadableText(*noteAt)); !noted)
            logLine(QString::fromUtf8("Could not store the history notice: ") + noted.error());
    }
    logLine(QString::fromUtf8("Database ready for use"));
    // Emitted after the connection is published, so that a listener can already reach the new
    // store.
    if (s.generation != generationBefore)
        emit AppDatabase::events().storeReplaced();
    co_return s.connection.get();
}

QCoro::Task<void> waitUntilIdle()
{
    StoreLife &s = life();
    // Both conditions are looked at again after each wait, since an opening or a worker
    // transaction may have begun before this caller resumed.
    for (;;) {
        if (workerTransactionRunning()) {
            co_await waitForWorkerTransaction();
        } else if (s.opening()) {
            co_await qCoro(&s.signal, &OpeningSignal::ended);
        } else {
            co_return;
        }
    }
}

// Unlike StoreLife::closeConnection, this does not wait for a worker, so no worker transaction may
// be running when it is called. It also lets go of the connection when the close reports an error,
// so that the next caller can open the store anew.
void closeForReopening()
{
    StoreLife &s = life();
    if (s.connection) {
        if (const Status closed = s.connection->close(); !closed)
            logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        s.connection.reset();
    }
    // Quitting is left alone, so a store that is shutting down does not become openable again.
    if (s.phase() == Phase::Open)
        (void)s.moveTo(Phase::Closed);
}

} // namespace tavimo::db
