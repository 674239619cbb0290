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

// The store's life. It is in one phase at a time, and moves from one to
// another only through moveTo, which refuses a move its phase does not allow:
//   Closed    no connection; the next caller opens the store.
//   Opening   an opening runs; callers that arrive wait for its outcome.
//   Replacing the opening found the store damaged or gone, set it aside and
//             fills a new one with what can be saved; callers wait alike.
//   Open      the connection is published.
//   Quitting  the application ends: nothing opens the store again (the
//             connection may still be open until closeDatabase).
enum class Phase { Closed, Opening, Replacing, Open, Quitting };

class StoreLife {
public:
    Phase phase() const { return m_phase; }
    bool opening() const { return m_phase == Phase::Opening || m_phase == Phase::Replacing; }

    bool moveTo(Phase next)
    {
        if (!allowed(m_phase, next)) {
            logLine(QString::fromUtf8("Database: no move from %1 to %2").arg(name(m_phase), name(next)));
            return false;
        }
        const Phase from = m_phase;
        m_phase = next;
        if (next == Phase::Replacing)
            ++generation;
        if (next == Phase::Open)
            lastOpeningError.reset();
        // Whoever waits for an opening hears how it ended.
        if ((from == Phase::Opening || from == Phase::Replacing) && next != Phase::Replacing)
            emit signal.ended();
        return true;
    }

    std::unique_ptr<Connection> connection; // set while Open, and in Quitting until closed
    std::optional<Failure> lastOpeningError; // why the latest opening ended in Closed
    QString path;
    bool cipherOverrideApplied = false;
    // Damage found in a store that is still in its place: the next opening
    // sets it aside instead of opening it.
    std::optional<Failure> knownDamage;
    // The copy's pages failed the page check: the next opening makes it anew.
    bool copyDamaged = false;
    // Counts the stores replaced: damage reported about an earlier store
    // does not set the one in its place aside too.
    int generation = 0;
    // A page check asked for by a failing statement is on its way.
    bool checkScheduled = false;
    OpeningSignal signal;

private:
    static bool allowed(Phase from, Phase to)
    {
        if (to == Phase::Quitting)
            return true;
        switch (from) {
        case Phase::Closed:
            return to == Phase::Opening;
        case Phase::Opening:
            return to == Phase::Open || to == Phase::Closed || to == Phase::Replacing;
        case Phase::Replacing:
            return to == Phase::Open || to == Phase::Closed;
        case Phase::Open:
            return to == Phase::Closed;
        case Phase::Quitting:
            return to == Phase::Closed || to == Phase::Open;
        }
        return false;
    }

    static QString name(Phase phase)
    {
        static const char *const names[] = {"closed", "opening", "replacing", "open", "quitting"};
        return QString::fromUtf8(names[int(phase)]);
    }

    Phase m_phase = Phase::Closed;
};

StoreLife &life()
{
    static StoreLife s;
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
    if (life().cipherOverrideApplied)
        return;
    logLine(QString::fromUtf8("SQLCipher library override applied"));
    life().cipherOverrideApplied = true;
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

// Removes a database file and its companions; false when any stays.
bool removeDatabaseFiles(const QString &path)
{
    bool removed = true;
    for (const QString &suffix : QStringList{QString()} + companionSuffixes()) {
        const QString file = path + suffix;
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
            removed = QFile::remove(file) && removed;
    }
    return removed;
}

// The store runs without a history copy: logged once, and nothing is
// announced. What is left at the copy's place must not pass for the store's
// history later: a copy that differs goes, one that cannot be used is set
// aside; one that stays anyway is told apart by the store's change count.
Status runWithoutCopy(Connection &connection, const QString &copyPath, CopyFinding finding, const Failure &why,
                      bool moveTried = false)
{
    detachHistoryCopy(connection);
    logLine(QString::fromUtf8("History copy not available (") + why.message
            + QString::fromUtf8(") - the history is kept in the store only"));
    if (!QFileInfo::exists(copyPath))
        return success();
    if (!moveTried && finding == CopyFinding::Differs) {
        (void)removeDatabaseFiles(copyPath);
    } else if (!moveTried) {
        if (const auto aside = setAsideDatabaseFile(copyPath); !aside)
            logLine(QString::fromUtf8("Could not move the history copy aside: ") + aside.error());
    }
    if (QFileInfo::exists(copyPath)) {
        if (const Status marked = markHistoryChangedWithoutCopy(connection); !marked)
            logLine(QString::fromUtf8("Could not mark the history as changed: ") + marked.error());
    }
    return success();
}

QString describe(CopyFinding finding)
{
    switch (finding) {
    case CopyFinding::Missing:
        return QString::fromUtf8("missing");
    case CopyFinding::Differs:
        return QString::fromUtf8("differs from the store");
    case CopyFinding::NotWritable:
        return QString::fromUtf8("cannot be written");
    case CopyFinding::Unusable:
    case CopyFinding::InStep:
        break;
    }
    return QString::fromUtf8("cannot be read");
}

// Gives the store a history copy that holds its history. The copy serves
// the store and never takes it down: whatever fails in the copy (it cannot
// be attached, read or written, a damaged page, a full disk while it is
// written) has it set aside and made anew, or the store runs without one.
// Only a failure met in the store's own pages comes back. A new copy is
// written beside the old one and put in its place only once whole, so the
// old one is still there to save from if the store proves damaged meanwhile.
Status attachCopy(Connection &connection, const QString &path)
{
    const QString copyPath = historyCopyPath(path);
    const QString newPath = copyPath + QString::fromUtf8(".new");
    // The copy is a file of this program's own. A link standing in its
    // place (to nothing, or to the store itself) would have the copy written
    // wherever it points, or never put in place: the link goes, and the
    // copy is made anew.
    if (QFileInfo(copyPath).isSymLink()) {
        logLine(QString::fromUtf8("History copy path is a link - removing the link and making the copy anew"));
        if (!QFile::remove(copyPath))
            return runWithoutCopy(connection, copyPath, CopyFinding::Unusable,
                                  Failure{QString::fromUtf8("could not remove the link at ") + copyPath}, true);
    }
    // What a refill cut short left.
    (void)removeDatabaseFiles(newPath);
    const auto examined = examineHistoryCopy(connection, copyPath);
    if (!examined)
        return examined.failure();
    CopyExamination copy = *examined;
    if (copy.finding == CopyFinding::InStep && !life().copyDamaged)
        return success();
    if (copy.finding == CopyFinding::InStep) {
        detachHistoryCopy(connection);
        copy = CopyExamination{CopyFinding::Unusable,
                               Failure{QString::fromUtf8("damaged pages found by the page check"), SQLITE_CORRUPT}};
    }
    life().copyDamaged = false;
    if (copy.finding == CopyFinding::Differs)
        logLine(QString::fromUtf8("History copy differs from the store - filling it again"));
    else if (copy.finding != CopyFinding::Missing)
        logLine(QString::fromUtf8("History copy %1 (%2) - making it anew").arg(describe(copy.finding), copy.why.message));

    if (const Status written = writeHistoryCopy(connection, newPath); !written) {
        (void)removeDatabaseFiles(newPath);
        // The new file has no damaged page: one met here is the store's.
        if (isUnreadableFile(written.failure()))
            return written;
        return runWithoutCopy(connection, copyPath, copy.finding, written.failure());
    }
    if (QFileInfo::exists(copyPath) || QFileInfo(copyPath).isSymLink()) {
        if (copy.finding == CopyFinding::Differs) {
            (void)removeDatabaseFiles(copyPath);
        } else if (const auto aside = setAsideDatabaseFile(copyPath); !aside) {
            logLine(QString::fromUtf8("Could not move the history copy aside: ") + aside.error());
        }
    }
    if (QFileInfo::exists(copyPath) || !QFile::rename(newPath, copyPath)) {
        (void)removeDatabaseFiles(newPath);
        return runWithoutCopy(connection, copyPath, copy.finding,
                              Failure{QString::fromUtf8("could not put a new copy in place of ") + copyPath}, true);
    }
    const auto placed = examineHistoryCopy(connection, copyPath);
    if (!placed)
        return placed.failure();
    if (placed->finding != CopyFinding::InStep)
        return runWithoutCopy(connection, copyPath, placed->finding,
                              Failure{QString::fromUtf8("the new copy ") + describe(placed->finding)
                                      + QString::fromUtf8(": ") + placed->why.message});
    return success();
}

// Makes sure of the schema, the seed and the users table on an open file,
// and gives it its history copy. A failure that shows the file damaged comes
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
    if (const Status copied = attachCopy(connection, path); !copied)
        return copied;
    // Both files' journals have been played back by now (or went aside).
    (void)removeOrphanSuperJournals(path);
    return success();
}

// The copies a replacement's note says are still to be taken over.
QStringList copiesToTake(const PendingSalvage &pending)
{
    QStringList copies;
    for (const QString &copy : {pending.copyAt, pending.earlierCopyAt}) {
        if (!copy.isEmpty() && !copies.contains(copy))
            copies << copy;
    }
    return copies;
}

// Takes over every copy in `copies` into `target`; answers those that could
// not be taken over yet, and adds what came back to `recovered`.
QStringList takeCopies(Connection &target, const QStringList &copies, const QString &key, RecoveredRows &recovered,
                       bool &anyReadable)
{
    QStringList left;
    for (const QString &copy : copies) {
        const RestoredHistory restored = restoreHistoryFromCopy(target, copy, key);
        if (restored.failure) {
            left << copy;
            continue;
        }
        anyReadable = anyReadable || restored.readable;
        recovered.copied[QString::fromUtf8("practice_sessions")] += restored.sessions;
        recovered.copied[QString::fromUtf8("practice_answers")] += restored.answers;
    }
    return left;
}

void notePending(const QString &path, const PendingSalvage &pending)
{
    if (const Status noted = notePendingSalvage(path, pending); !noted)
        logLine(QString::fromUtf8("Could not note the replacement in progress: ") + noted.error());
}

// What saving into a new store left to do.
struct Saved {
    bool storeSaved = true; // what was read of the store set aside is in the new one
    QStringList copiesLeft; // copies that could not be taken over yet
};

// Saves into the fresh `target` what can still be read of the file set aside
// at `pending.keptAt` (damaged as `pending.why` says; empty when the store
// itself was gone) and of the history copies the note names, and stores the
// learner's notice. A file that the key opens but that has damaged pages
// still holds rows on its sound pages; the copy holds the whole history
// unless the key that made it is lost.
QCoro::Task<Saved> salvage(Connection *target, PendingSalvage pending, QString key)
{
    const bool readable = (pending.why.code & 0xff) == SQLITE_CORRUPT && !pending.keptAt.isEmpty()
        && QFileInfo::exists(salvageSource(pending.keptAt));
    const QStringList copies = copiesToTake(pending);
    struct Outcome {
        std::optional<RecoveredRows> recovered;
        Saved saved;
    };
    // A named future: g++ 12 destroys a lambda's captures twice when the
    // lambda is a temporary inside the awaited expression.
    QFuture<Outcome> saving = QtConcurrent::run([=]() -> Outcome {
        Outcome out;
        if (key.isEmpty())
            return out;
        if (readable) {
            out.recovered = recoverRows(salvageSource(pending.keptAt), key, *target);
            if (out.recovered->failure) {
                out.saved.storeSaved = false;
                return out;
            }
        }
        RecoveredRows fromCopies;
        bool anyReadable = false;
        out.saved.copiesLeft = takeCopies(*target, copies, key, fromCopies, anyReadable);
        if (anyReadable) {
            if (!out.recovered)
                out.recovered = RecoveredRows{};
            for (auto it = fromCopies.copied.cbegin(); it != fromCopies.copied.cend(); ++it)
                out.recovered->copied[it.key()] += it.value();
        }
        return out;
    });
    const Outcome outcome = co_await saving;
    if (!outcome.saved.storeSaved)
        co_return outcome.saved;
    const QString kept = pending.keptAt.isEmpty() ? pending.copyAt : pending.keptAt;
    QString notice = historyNoticeText(kept, outcome.recovered);
    for (const QString &copy : outcome.saved.copiesLeft)
        notice += QLatin1Char(' ') + historyCopyLeftText(copy);
    if (const Status noted = storeHistoryNotice(*target, notice); !noted)
        logLine(QString::fromUtf8("Could not store the history notice: ") + noted.error());
    co_return outcome.saved;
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

// After the new store holds what was saved: the note goes, or, when a copy
// could not be taken over yet, says so, so that the next opening takes it
// over into the store in use instead of making the store again. A note that
// cannot be rewritten goes too: kept as it was, it would have the store in
// use set aside.
void settleNote(const QString &path, PendingSalvage pending, const QStringList &copiesLeft)
{
    if (copiesLeft.isEmpty()) {
        dropPendingSalvage(path);
        return;
    }
    pending.stage = PendingSalvage::Stage::CopyLeft;
    pending.copyAt = copiesLeft.value(0);
    pending.earlierCopyAt = copiesLeft.value(1);
    if (const Status noted = notePendingSalvage(path, pending); !noted) {
        logLine(QString::fromUtf8("Could not note the history copy still to be taken over (") + noted.error()
                + QString::fromUtf8(") - it stays at ") + copiesLeft.join(QString::fromUtf8(", ")));
        dropPendingSalvage(path);
        return;
    }
    logLine(QString::fromUtf8("The history copy will be taken over again at the next start: ")
            + copiesLeft.join(QString::fromUtf8(", ")));
}

// Sets the store at `path` aside (damaged as `pending.why` says) with its
// companions and its history copy, or, for a replacement cut short
// (`redo`), the unfinished new store, and makes a new store holding what
// could be saved. Nothing is made over a file that could not be moved away.
// Until what the note names is saved the note stays, and no one else has
// the new file.
QCoro::Task<Result<std::unique_ptr<Connection>>> replaceStore(QString path, PendingSalvage pending, bool redo, QString key)
{
    life().moveTo(Phase::Replacing);
    if (redo) {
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
    } else {
        logLine(QString::fromUtf8("Failed to open existing DB (") + pending.why.message
                + QString::fromUtf8(") - setting aside and recreating"));
        if (QFileInfo::exists(path)) {
            const auto keptAt = setAsideDatabaseFile(path);
            if (!keptAt) {
                logLine(QString::fromUtf8("Failed to move unreadable DB aside: ") + keptAt.error());
                life().knownDamage = pending.why;
                co_return keptAt.failure();
            }
            pending.keptAt = *keptAt;
        }
        setCopyAsideAsNoted(path, pending);
    }
    auto fresh = co_await createFreshDatabase(path);
    if (!fresh)
        co_return fresh;
    const Saved saved = co_await salvage(fresh->get(), pending, key);
    if (!saved.storeSaved) {
        // The note stays as it is: the next opening makes the store again.
        (void)(*fresh)->close();
        co_return Failure{QString::fromUtf8("what was read of the damaged database could not be saved")};
    }
    settleNote(path, pending, saved.copiesLeft);
    if (const Status prepared = prepareStore(**fresh, path); !prepared)
        co_return prepared.failure();
    co_return fresh;
}

// A copy an earlier replacement could not take over yet goes into the store
// in use; the note goes once it has.
QCoro::Task<void> takeOverLeftCopies(Connection *connection, QString path, PendingSalvage pending, QString key)
{
    const QStringList copies = copiesToTake(pending);
    logLine(QString::fromUtf8("Taking over the history copy left by an earlier replacement: ")
            + copies.join(QString::fromUtf8(", ")));
    struct Outcome {
        QStringList left;
        RecoveredRows taken;
    };
    QFuture<Outcome> taking = QtConcurrent::run([=]() -> Outcome {
        Outcome out;
        bool anyReadable = false;
        out.left = takeCopies(*connection, copies, key, out.taken, anyReadable);
        return out;
    });
    const Outcome outcome = co_await taking;
    settleNote(path, pending, outcome.left);
    QStringList taken = copies;
    for (const QString &copy : outcome.left)
        taken.removeAll(copy);
    if (!taken.isEmpty()) {
        const QString notice = historyCopyTakenText(taken.join(QString::fromUtf8(", ")), outcome.taken);
        if (const Status noted = storeHistoryNotice(*connection, notice); !noted)
            logLine(QString::fromUtf8("Could not store the history notice: ") + noted.error());
    }
}

// Opening: the file at the store's path, or a fresh one when there is none;
// a file that proves damaged, now or while it was in use, is replaced.
QCoro::Task<Result<std::unique_ptr<Connection>>> openStore()
{
    StoreLife &s = life();
    setupCipherLibrary();
    const QString path = AppDatabase::getDatabasePath();
    s.path = path;
    logLine(QString::fromUtf8("Database path: ") + path);

    std::optional<PendingSalvage> pending = pendingSalvage(path);
    if (pending && pending->stage == PendingSalvage::Stage::Saving) {
        const auto read = co_await getOrCreateDatabaseKey();
        if (!read)
            co_return read.failure();
        co_return co_await replaceStore(path, *pending, true, *read);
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
            if (prepared) {
                if (pending && !key.isEmpty())
                    co_await takeOverLeftCopies(connection.get(), path, *pending, key);
                co_return std::move(connection);
            }
            if (!isUnreadableFile(prepared.failure()))
                co_return prepared.failure();
            // The key opened the file but a later step met a damaged page.
            (void)connection->close();
            damage = prepared.failure();
        }
    }

    PendingSalvage replacement;
    replacement.why = *damage;
    // A copy an earlier replacement left is still to be taken over.
    if (pending)
        replacement.earlierCopyAt = pending->copyAt;
    co_return co_await replaceStore(path, replacement, false, key);
}

Failure quittingFailure()
{
    return Failure{QString::fromUtf8("the application is quitting; the database stays closed")};
}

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
    const int generationBefore = s.generation;
    auto opened = co_await openStore();
    if (s.phase() == Phase::Quitting) {
        // The application began to quit while the file was being opened.
        if (opened)
            (void)(*opened)->close();
        co_return quittingFailure();
    }
    if (!opened) {
        logLine(QString::fromUtf8("Error initializing database: ") + opened.error());
        logLine(QString::fromUtf8("Stack trace: ") + kNoTrace);
        s.lastOpeningError = withWriteCause(opened.failure());
        s.moveTo(Phase::Closed);
        co_return opened.failure();
    }
    if (!s.moveTo(Phase::Open)) {
        (void)(*opened)->close();
        co_return Failure{QString::fromUtf8("the database was closed while it was being opened")};
    }
    s.connection = std::move(opened).value();
    logLine(QString::fromUtf8("Database ready for use"));
    if (s.generation != generationBefore)
        emit AppDatabase::events().storeReplaced();
    co_return s.connection.get();
}

// Waits until no opening and no worker transaction runs, so that the
// connection is this caller's between its next two waits.
QCoro::Task<void> waitUntilIdle()
{
    StoreLife &s = life();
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

// Closes the open store so that it is opened again from the beginning.
void closeForReopening()
{
    StoreLife &s = life();
    if (s.connection) {
        if (const Status closed = s.connection->close(); !closed)
            logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        s.connection.reset();
    }
    if (s.phase() == Phase::Open)
        s.moveTo(Phase::Closed);
}

// Damage found in the open file: it is closed and opened again, which sets
// it aside. `generationBefore` names the store the damage was found in;
// one that has been replaced since is left alone.
QCoro::Task<Status> replaceOpenStore(Failure damage, int generationBefore)
{
    StoreLife &s = life();
    co_await waitUntilIdle();
    if (s.phase() == Phase::Quitting)
        co_return quittingFailure();
    if (s.generation != generationBefore)
        co_return success();
    logLine(QString::fromUtf8("Damaged database found while in use: ") + damage.message);
    closeForReopening();
    s.knownDamage = damage;
    const auto reopened = co_await initDatabase();
    co_return reopened ? success() : Status(reopened.failure());
}

// A damaged copy: the connection that met its damage may answer nothing
// more, so it is closed, and the reopening makes the copy anew from the
// store (the damaged one goes aside once the new one is whole).
QCoro::Task<void> remakeHistoryCopy(int generationBefore)
{
    StoreLife &s = life();
    co_await waitUntilIdle();
    if (s.phase() == Phase::Quitting || s.generation != generationBefore)
        co_return;
    logLine(QString::fromUtf8("History copy is damaged - making it anew from the store"));
    closeForReopening();
    s.copyDamaged = true;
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
QCoro::Task<Result<bool>> settle(PageFindings found, std::optional<Failure> reported, int generationBefore)
{
    if (!found.store && !found.copy && reported)
        found.store = reported;
    if (found.store) {
        if (const Status replaced = co_await replaceOpenStore(*found.store, generationBefore); !replaced)
            co_return replaced.failure();
        co_return true;
    }
    if (found.copy)
        co_await remakeHistoryCopy(generationBefore);
    if (!found.ran)
        co_return found.ran.failure();
    co_return false;
}

QCoro::Task<void> handleDamageReport(Failure error, int generationBefore)
{
    const PageFindings found = co_await readEveryPage();
    (void)co_await settle(found, error, generationBefore);
    life().checkScheduled = false;
}

} // namespace

StoreEvents &AppDatabase::events()
{
    static StoreEvents events;
    return events;
}

void AppDatabase::reportFailure(const Failure &error)
{
    StoreLife &s = life();
    if (!isUnreadableFile(error) || s.checkScheduled || s.phase() == Phase::Quitting)
        return;
    s.checkScheduled = true;
    const int generationBefore = s.generation;
    // Once the caller has let go of the connection.
    QTimer::singleShot(0, &s.signal, [error, generationBefore] { handleDamageReport(error, generationBefore); });
}

QCoro::Task<Result<bool>> AppDatabase::checkForDamage()
{
    StoreLife &s = life();
    const int generationBefore = s.generation;
    const PageFindings found = co_await readEveryPage();
    const Result<bool> settled = co_await settle(found, std::nullopt, generationBefore);
    // The file has passed: what it was before its opening need not be kept.
    if (found.ran && !found.store && s.generation == generationBefore)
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
    StoreLife &s = life();
    if (s.connection && !s.opening())
        co_return s.connection.get();
    if (s.phase() == Phase::Quitting)
        co_return quittingFailure();
    co_return co_await initDatabase();
}

void AppDatabase::closeDatabase()
{
    finishWorkerTransaction();
    StoreLife &s = life();
    if (!s.connection)
        return;
    if (const Status closed = s.connection->close(); !closed) {
        logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        return;
    }
    s.connection.reset();
    if (s.phase() == Phase::Open)
        s.moveTo(Phase::Closed);
    logLine(QString::fromUtf8("Database closed"));
}

void AppDatabase::setQuitting(bool quitting)
{
    StoreLife &s = life();
    if (quitting)
        s.moveTo(Phase::Quitting);
    else if (s.phase() == Phase::Quitting)
        s.moveTo(s.connection ? Phase::Open : Phase::Closed);
}

bool AppDatabase::isQuitting()
{
    return life().phase() == Phase::Quitting;
}

bool AppDatabase::isOpen()
{
    return life().connection != nullptr;
}

std::optional<Failure> AppDatabase::lastOpeningFailure()
{
    const StoreLife &s = life();
    if (s.phase() != Phase::Closed)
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
