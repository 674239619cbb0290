#include "database/app_database.h"

#include "database/free_space.h"
#include "database/history_copy.h"
#include "database/history_notice.h"
#include "database/recovery.h"
#include "database/schema.h"
#include "database/seed.h"
#include "database/set_aside.h"
#include "database/worker_transaction.h"
#include "platform/clock.h"
#include "platform/key_store.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

// Tells the callers that wait for a running opening that it has ended.
class OpeningSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
};

struct State {
    std::unique_ptr<Connection> connection;
    bool isInitializing = false;
    bool cipherOverrideApplied = false;
    Failure lastOpeningError;
    bool lastOpeningFailed = false;
    bool quitting = false;
    // Ended when an opening ends; an opening also runs to replace a damaged
    // file, and callers wait for it alike.
    OpeningSignal opening;
    QString path;
    // Damage found in the file while it was in use: the next opening sets
    // the file aside instead of opening it.
    std::optional<Failure> knownDamage;
    // Counts the files set aside: damage reported on a file that has since
    // been replaced does not set the new one aside too.
    int replacements = 0;
    bool replacementScheduled = false;
};

State &state()
{
    static State s;
    return s;
}

const QString kNoTrace = QString::fromUtf8("not available");

// A failure to write that the user can act on: a full disk, or a file or
// folder that does not take writes. A lock held by someone else is neither.
Failure withWriteCause(Failure error)
{
    if (error.cause != FailureCause::Unspecified)
        return error;
    const int primary = error.code & 0xff;
    if (primary == SQLITE_FULL)
        error.cause = FailureCause::DiskFull;
    else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
        error.cause = FailureCause::DataNotWritable;
    return error;
}

void setupCipherLibrary()
{
    // The engine is linked into the program, so there is no library to load;
    // the line keeps the start-up log in its usual order.
    if (state().cipherOverrideApplied)
        return;
    logLine(QString::fromUtf8("SQLCipher library override applied"));
    state().cipherOverrideApplied = true;
}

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
    const KeyStoreWrite written = co_await keyStore().write(entry, key);
    if (!written.ok)
        co_return Failure{QString::fromUtf8("could not store the database key in the key store: ") + written.error, 0,
                          failureCause(written.trouble)};
    logLine(QString::fromUtf8("DB key generated and stored"));
    co_return key;
}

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
    if (usedKey)
        *usedKey = *key;

    // Deriving the key from the passphrase takes a noticeable fraction of a
    // second: keep it off the GUI thread. The first read of a file derives
    // it, but an empty file (a fresh database) is never read, and its first
    // write would derive the key on the GUI thread instead; the cipher's
    // integrity check derives it without touching the file, and has no page
    // to check there.
    const Status check = co_await QtConcurrent::run([connection]() -> Status {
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

// Makes sure of the schema, the seed and the users table on an open file,
// and attaches its history copy. A failure that shows the file damaged comes
// back with the engine's code.
Status prepareStore(Connection &connection, const QString &path)
{
    if (const Status fk = connection.execute(QString::fromUtf8("PRAGMA foreign_keys = ON")); !fk)
        return fk;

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
    if (!users || users->isEmpty()) {
        const Failure error = users ? Failure{QString::fromUtf8("Schema ensure ran but \"users\" table is still missing")}
                                    : users.failure();
        logLine(QString::fromUtf8("Users table verification failed: ") + error.message);
        return error;
    }
    logLine(QString::fromUtf8("users table confirmed present"));
    return attachHistoryCopy(connection, path);
}

// Saves into the fresh `target` what can still be read of the file set aside
// at `keptAt` (damaged as `why` says; empty when the store itself was gone)
// and of its history copy at `copyAt`, and stores the learner's notice. A file
// that the key opens but that has damaged pages still holds rows on its sound
// pages; the copy holds the whole history unless the key that made it is lost.
QCoro::Task<void> salvage(Connection *target, QString keptAt, QString copyAt, Failure why, QString key)
{
    const bool readable = (why.code & 0xff) == SQLITE_CORRUPT && !keptAt.isEmpty()
        && QFileInfo::exists(salvageSource(keptAt));
    // A named future: g++ 12 destroys a lambda's captures twice when the
    // lambda is a temporary inside the awaited expression.
    QFuture<std::optional<RecoveredRows>> saving = QtConcurrent::run([=]() -> std::optional<RecoveredRows> {
        if (key.isEmpty())
            return std::nullopt;
        std::optional<RecoveredRows> recovered;
        if (readable)
            recovered = recoverRows(salvageSource(keptAt), key, *target);
        const RestoredHistory restored = restoreHistoryFromCopy(*target, copyAt, key);
        if (restored.readable) {
            if (!recovered)
                recovered = RecoveredRows{};
            recovered->copied[QString::fromUtf8("practice_sessions")] += restored.sessions;
            recovered->copied[QString::fromUtf8("practice_answers")] += restored.answers;
        }
        return recovered;
    });
    const std::optional<RecoveredRows> recovered = co_await saving;
    const QString kept = keptAt.isEmpty() ? copyAt : keptAt;
    if (const Status noted = storeHistoryNotice(*target, historyNoticeText(kept, recovered)); !noted)
        logLine(QString::fromUtf8("Could not store the history notice: ") + noted.error());
}

void notePending(const QString &path, const PendingSalvage &pending)
{
    if (const Status noted = notePendingSalvage(path, pending); !noted)
        logLine(QString::fromUtf8("Could not note the replacement in progress: ") + noted.error());
}

// Moves the history copy aside under the name `pending` gives it, noting the
// name first: a replacement cut short between the two still knows where the
// history went, and moving to the noted name again finishes the move. The
// copy stays where it is, and is read there, when it cannot be moved.
void setCopyAsideAsNoted(const QString &path, PendingSalvage &pending)
{
    const QString copyPath = historyCopyPath(path);
    if (pending.copyAt.isEmpty())
        pending.copyAt = QFileInfo::exists(copyPath) ? asideTarget(copyPath) : copyPath;
    notePending(path, pending);
    if (pending.copyAt == copyPath || !QFileInfo::exists(copyPath))
        return;
    if (const auto aside = setAsideDatabaseFile(copyPath, pending.copyAt); !aside) {
        logLine(QString::fromUtf8("Could not move the history copy aside: ") + aside.error());
        pending.copyAt = copyPath;
        notePending(path, pending);
    }
}

// Makes the new store and saves into it what `pending` names. Until that is
// done the note stays, and no one else has the new file.
QCoro::Task<Result<std::unique_ptr<Connection>>> refillStore(QString path, PendingSalvage pending, QString key)
{
    auto fresh = co_await createFreshDatabase(path);
    if (!fresh)
        co_return fresh;
    co_await salvage(fresh->get(), pending.keptAt, pending.copyAt, pending.why, key);
    dropPendingSalvage(path);
    co_return fresh;
}

// Sets the damaged file at `path` aside with its companions and its history
// copy, and starts a fresh file in its place holding what could be saved.
// Nothing is created over a file that could not be moved away. With no file
// at `path`, only the history copy is there to save from.
QCoro::Task<Result<std::unique_ptr<Connection>>> replaceDamagedStore(QString path, Failure why, QString key)
{
    logLine(QString::fromUtf8("Failed to open existing DB (") + why.message
            + QString::fromUtf8(") - setting aside and recreating"));
    PendingSalvage pending{QString(), QString(), why};
    if (QFileInfo::exists(path)) {
        const auto keptAt = setAsideDatabaseFile(path);
        if (!keptAt) {
            logLine(QString::fromUtf8("Failed to move unreadable DB aside: ") + keptAt.error());
            co_return keptAt.failure();
        }
        pending.keptAt = *keptAt;
    }
    ++state().replacements;
    setCopyAsideAsNoted(path, pending);
    co_return co_await refillStore(path, pending, key);
}

// A replacement cut short left its note: what it made at `path` holds the
// seed and part of what it was saving, and no learner's work (the note goes
// before anyone has the file). That goes aside too, and the saving is done
// again from the files the note names.
QCoro::Task<Result<std::unique_ptr<Connection>>> finishReplacement(QString path, PendingSalvage pending, QString key)
{
    logLine(QString::fromUtf8("A replacement of the database was cut short - saving the history again"));
    if (QFileInfo::exists(path)) {
        const auto aside = setAsideDatabaseFile(path);
        if (!aside) {
            logLine(QString::fromUtf8("Failed to move the unfinished DB aside: ") + aside.error());
            co_return aside.failure();
        }
    }
    // The copy either is where the note says, or is still in its place.
    if (!QFileInfo::exists(pending.copyAt))
        setCopyAsideAsNoted(path, pending);
    ++state().replacements;
    co_return co_await refillStore(path, pending, key);
}

// Opening: the file at the store's path, or a fresh one when there is none;
// a file that proves damaged, now or while it was in use, is replaced.
QCoro::Task<Result<std::unique_ptr<Connection>>> openStore()
{
    State &s = state();
    setupCipherLibrary();
    const QString path = AppDatabase::getDatabasePath();
    s.path = path;
    logLine(QString::fromUtf8("Database path: ") + path);

    if (const std::optional<PendingSalvage> pending = pendingSalvage(path)) {
        const auto read = co_await getOrCreateDatabaseKey();
        if (!read)
            co_return read.failure();
        auto finished = co_await finishReplacement(path, *pending, *read);
        if (!finished)
            co_return finished;
        if (const Status prepared = prepareStore(**finished, path); !prepared)
            co_return prepared.failure();
        co_return finished;
    }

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
                co_return existing.failure();
            } else {
                damage = existing.failure();
            }
        }
        if (connection) {
            const Status prepared = prepareStore(*connection, path);
            if (prepared)
                co_return std::move(connection);
            if (!isUnreadableFile(prepared.failure()))
                co_return prepared.failure();
            // The key opened the file but a later step met a damaged page.
            (void)connection->close();
            damage = prepared.failure();
        }
    }

    const int replacementsBefore = s.replacements;
    auto fresh = co_await replaceDamagedStore(path, *damage, key);
    if (!fresh) {
        // Still in its place: the next opening sets it aside without trying it.
        if (s.replacements == replacementsBefore)
            s.knownDamage = damage;
        co_return fresh;
    }
    if (const Status prepared = prepareStore(**fresh, path); !prepared)
        co_return prepared.failure();
    co_return fresh;
}

Failure quittingFailure()
{
    return Failure{QString::fromUtf8("the application is quitting; the database stays closed")};
}

QCoro::Task<Result<Connection *>> initDatabase()
{
    State &s = state();
    if (s.isInitializing) {
        co_await qCoro(&s.opening, &OpeningSignal::ended);
        if (s.connection)
            co_return s.connection.get();
        if (s.lastOpeningFailed)
            co_return s.lastOpeningError;
        // The opening succeeded but the database was closed again before
        // this caller woke up: open it anew, as any later query would.
        co_return co_await initDatabase();
    }
    s.isInitializing = true;
    const int replacementsBefore = s.replacements;
    auto opened = co_await openStore();
    if (opened && s.quitting) {
        // The application began to quit while the file was being opened.
        (void)(*opened)->close();
        opened = Result<std::unique_ptr<Connection>>(quittingFailure());
    }
    if (!opened) {
        logLine(QString::fromUtf8("Error initializing database: ") + opened.error());
        logLine(QString::fromUtf8("Stack trace: ") + kNoTrace);
        s.lastOpeningError = withWriteCause(opened.failure());
        s.lastOpeningFailed = true;
        s.isInitializing = false;
        emit s.opening.ended();
        co_return opened.failure();
    }
    s.connection = std::move(opened).value();
    s.lastOpeningFailed = false;
    logLine(QString::fromUtf8("Database ready for use"));
    s.isInitializing = false;
    emit s.opening.ended();
    if (s.replacements != replacementsBefore)
        emit AppDatabase::events().storeReplaced();
    co_return s.connection.get();
}

// Waits until no opening and no worker transaction runs, so that the
// connection is this caller's between its next two waits.
QCoro::Task<void> waitUntilIdle()
{
    State &s = state();
    for (;;) {
        if (workerTransactionRunning()) {
            co_await waitForWorkerTransaction();
        } else if (s.isInitializing) {
            co_await qCoro(&s.opening, &OpeningSignal::ended);
        } else {
            co_return;
        }
    }
}

// Damage found in the open file: it is closed and opened again, which sets
// it aside. `replacementsBefore` names the store the damage was found in;
// one that has been replaced since is left alone.
QCoro::Task<Status> replaceOpenStore(Failure damage, int replacementsBefore)
{
    State &s = state();
    co_await waitUntilIdle();
    if (s.quitting)
        co_return quittingFailure();
    if (s.replacements != replacementsBefore)
        co_return success();
    logLine(QString::fromUtf8("Damaged database found while in use: ") + damage.message);
    if (s.connection) {
        if (const Status closed = s.connection->close(); !closed)
            logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        s.connection.reset();
    }
    s.knownDamage = damage;
    const auto reopened = co_await initDatabase();
    co_return reopened ? success() : Status(reopened.failure());
}

// A damaged copy: the connection that met its damage may answer nothing
// more, so it is closed; the copy goes aside, and the reopening makes it
// anew from the store.
QCoro::Task<void> remakeHistoryCopy(int replacementsBefore)
{
    State &s = state();
    co_await waitUntilIdle();
    if (s.quitting || s.replacements != replacementsBefore)
        co_return;
    logLine(QString::fromUtf8("History copy is damaged - making it anew from the store"));
    if (s.connection) {
        if (const Status closed = s.connection->close(); !closed)
            logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        s.connection.reset();
    }
    (void)setHistoryCopyAside(s.path);
    (void)co_await initDatabase();
}

// A file whose key is right may still hold damaged pages; the engine finds
// them only when a statement reads one, and from then on statements on the
// connection may fail. Checking every page turns that into an unreadable
// file, which is set aside while its readable rows are saved. The check
// reads the whole file, a quarter of a second for a large one, so it runs
// on a worker once the window is shown, never on the way to it. Any failure
// of the check counts, except the ones that say nothing about the file (a
// lock, a read error of the disk, memory). The engine answers a damaged page
// of an attached file with any of these, memory included; the copy is made
// anew at little cost, so every failure but a lock counts there.
Status checkPages(Connection &connection, const QString &database)
{
    const bool copy = database != u"main";
    const auto checked = connection.select(QString::fromUtf8("PRAGMA %1.quick_check").arg(database));
    if (!checked) {
        const int primary = checked.failure().code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED
            || (!copy && (primary == SQLITE_IOERR || primary == SQLITE_NOMEM)))
            return checked.failure();
        return Failure{QString::fromUtf8("database disk image is malformed (") + checked.error() + QLatin1Char(')'),
                       SQLITE_CORRUPT};
    }
    const QString first = checked->isEmpty() ? QString() : checked->first().values().value(0).toString();
    if (first != QLatin1String("ok"))
        return Failure{QString::fromUtf8("database disk image is malformed (") + first + QLatin1Char(')'), SQLITE_CORRUPT};
    return success();
}

// What reading every page found: damage in the file, in its history copy,
// or neither; `ran` says whether the check itself could run.
struct PageFindings {
    std::optional<Failure> store;
    std::optional<Failure> copy;
    Status ran;
};

QCoro::Task<PageFindings> readEveryPage()
{
    auto found = std::make_shared<PageFindings>();
    std::function<Status(Connection &)> work = [found](Connection &connection) -> Status {
        // Damage is this check's finding, not its failure: it is handled
        // once the worker has let go of the connection.
        const Status store = checkPages(connection, QString::fromUtf8("main"));
        if (!store && isUnreadableFile(store.failure())) {
            found->store = store.failure();
            return success();
        }
        if (!store)
            return store;
        // A store running without a copy has none to check.
        if (!historyCopyAttached(connection))
            return success();
        const Status copy = checkPages(connection, QString::fromUtf8("history_copy"));
        if (!copy && isUnreadableFile(copy.failure()))
            found->copy = copy.failure();
        return success();
    };
    found->ran = co_await runInTransactionOnWorker(std::move(work));
    co_return *found;
}

// Acts on what the page check found: a damaged file is set aside, a damaged
// copy made anew. `reported` is damage a statement met; when the check finds
// none in either file, the statement's finding stands.
QCoro::Task<Result<bool>> settle(PageFindings found, std::optional<Failure> reported, int replacementsBefore)
{
    if (!found.store && !found.copy && reported)
        found.store = reported;
    if (found.store) {
        if (const Status replaced = co_await replaceOpenStore(*found.store, replacementsBefore); !replaced)
            co_return replaced.failure();
        co_return true;
    }
    if (found.copy)
        co_await remakeHistoryCopy(replacementsBefore);
    if (!found.ran)
        co_return found.ran.failure();
    co_return false;
}

QCoro::Task<void> handleDamageReport(Failure error, int replacementsBefore)
{
    const PageFindings found = co_await readEveryPage();
    (void)co_await settle(found, error, replacementsBefore);
    state().replacementScheduled = false;
}

} // namespace

StoreEvents &AppDatabase::events()
{
    static StoreEvents events;
    return events;
}

void AppDatabase::reportFailure(const Failure &error)
{
    State &s = state();
    if (!isUnreadableFile(error) || s.replacementScheduled || s.quitting)
        return;
    s.replacementScheduled = true;
    const int replacementsBefore = s.replacements;
    // Once the caller has let go of the connection.
    QTimer::singleShot(0, &s.opening, [error, replacementsBefore] { handleDamageReport(error, replacementsBefore); });
}

QCoro::Task<Result<bool>> AppDatabase::checkForDamage()
{
    State &s = state();
    const int replacementsBefore = s.replacements;
    const PageFindings found = co_await readEveryPage();
    const Result<bool> settled = co_await settle(found, std::nullopt, replacementsBefore);
    // The file has passed: what it was before its opening need not be kept.
    if (found.ran && !found.store && s.replacements == replacementsBefore)
        dropKeptCopies(s.path);
    co_return settled;
}

QCoro::Task<Status> AppDatabase::checkWritable()
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    Connection &connection = **db;
    // One row in a transaction that is rolled back: the engine must reach the
    // file and make its journal beside it, so a read-only file, a folder that
    // takes no new file and a full disk all refuse it, and nothing stays.
    Status written = connection.execute(QString::fromUtf8("BEGIN TRANSACTION"));
    if (written) {
        written = connection.execute(QString::fromUtf8("INSERT OR REPLACE INTO metadata (key, value) VALUES (?, ?)"),
                                     {QString::fromUtf8("write_check"), nowIsoLocal()});
        (void)connection.execute(QString::fromUtf8("ROLLBACK"));
    }
    // A row fits where a session's answers or a download would not: the
    // disk must also keep a margin free.
    if (written)
        written = checkFreeSpace(QFileInfo(getDatabasePath()).absolutePath());
    if (!written) {
        Failure error = withWriteCause(written.failure());
        error.message = QString::fromUtf8("the database cannot be written: ") + error.message;
        co_return error;
    }
    co_return success();
}

QCoro::Task<Result<Connection *>> AppDatabase::getDatabase()
{
    co_await waitForWorkerTransaction();
    if (state().connection)
        co_return state().connection.get();
    if (state().quitting)
        co_return quittingFailure();
    co_return co_await initDatabase();
}

void AppDatabase::closeDatabase()
{
    finishWorkerTransaction();
    State &s = state();
    if (!s.connection)
        return;
    if (const Status closed = s.connection->close(); !closed) {
        logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        return;
    }
    s.connection.reset();
    logLine(QString::fromUtf8("Database closed"));
}

void AppDatabase::setQuitting(bool quitting)
{
    state().quitting = quitting;
}

bool AppDatabase::isQuitting()
{
    return state().quitting;
}

bool AppDatabase::isOpen()
{
    return state().connection != nullptr;
}

std::optional<Failure> AppDatabase::lastOpeningFailure()
{
    const State &s = state();
    if (s.connection || !s.lastOpeningFailed)
        return std::nullopt;
    return s.lastOpeningError;
}

QString AppDatabase::dataFolder()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("APPDATA");
    // Windows always names LOCALAPPDATA. Elsewhere the user's data folder
    // stands in, so that the learner's history does not depend on the folder
    // the program happened to be started from.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::currentPath();
    const QString folder = QDir(base).filePath(QString::fromUtf8("tavimo"));
    QDir().mkpath(folder);
    return folder;
}

QString AppDatabase::getDatabasePath()
{
    const QString folder = dataFolder();
    logLine(QString::fromUtf8("Windows app folder: ") + QDir::toNativeSeparators(folder));
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

QString AppDatabase::generateDatabaseKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QCoro::Task<Result<Rows>> AppDatabase::rawQuery(QString sql, QVariantList params)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    auto rows = (*db)->select(sql, params);
    if (!rows) {
        logLine(QString::fromUtf8("rawQuery error: ") + rows.error());
        logLine(QString::fromUtf8("SQL: ") + sql);
        reportFailure(rows.failure());
    }
    co_return rows;
}

QCoro::Task<Status> AppDatabase::rawExecute(QString sql, QVariantList params)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    const Status done = (*db)->execute(sql, params);
    if (!done) {
        logLine(QString::fromUtf8("rawExecute error: ") + done.error());
        reportFailure(done.failure());
    }
    co_return done;
}

QCoro::Task<Result<qint64>> AppDatabase::insert(QString table, ColumnValues values)
{
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (const auto &[column, value] : values) {
        columns << column;
        marks << QString::fromUtf8("?");
        params << value;
    }
    const QString sql = QString::fromUtf8("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QString::fromUtf8(", ")), marks.join(QString::fromUtf8(", ")));
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    const Status done = (*db)->execute(sql, params);
    if (!done) {
        logLine(QString::fromUtf8("insert error: ") + done.error());
        reportFailure(done.failure());
        co_return done.failure();
    }
    co_return (*db)->lastInsertRowId();
}

QCoro::Task<Result<qint64>> AppDatabase::insertPracticeAnswer(QVariantMap answer)
{
    // Built with << rather than braces: g++ 12 cannot keep a braced list
    // alive across a coroutine's suspension.
    QVariantList params;
    for (const char *key : {"session_id", "question_id", "selected_option", "is_correct"})
        params << answer.value(QString::fromUtf8(key));
    const auto rows = co_await rawQuery(
        QString::fromUtf8("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                          "VALUES (?, ?, ?, ?) RETURNING id"),
        params);
    if (!rows)
        co_return rows.failure();
    if (rows->isEmpty())
        co_return Failure{QString::fromUtf8("insert returned no id")};
    co_return rows->first().value(QString::fromUtf8("id")).toLongLong();
}

Status inTransaction(Connection &connection, const std::function<Status(Connection &)> &work)
{
    if (const Status begun = connection.execute(QString::fromUtf8("BEGIN TRANSACTION")); !begun)
        return begun;
    const Status done = work(connection);
    if (!done) {
        // The first failure is the one to report: the engine may already have
        // rolled back on its own, which makes this ROLLBACK fail harmlessly.
        (void)connection.execute(QString::fromUtf8("ROLLBACK"));
        return done;
    }
    if (const Status committed = connection.execute(QString::fromUtf8("COMMIT")); !committed) {
        (void)connection.execute(QString::fromUtf8("ROLLBACK"));
        return committed;
    }
    return success();
}

QCoro::Task<Status> AppDatabase::runInTransaction(std::function<Status(Connection &)> work)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    const Status done = inTransaction(**db, work);
    if (!done)
        reportFailure(done.failure());
    co_return done;
}

} // namespace tavimo::db

#include "app_database.moc"
