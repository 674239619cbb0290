#include "database/store_replacement.h"

#include "database/history_copy.h"
#include "database/history_notice.h"
#include "database/recovery.h"
#include "database/store_life.h"
#include "database/store_opening.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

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

// What taking over the history copies came to.
struct CopiesTaken {
    QStringList taken;      // read and stored
    QStringList unreadable; // could not be read at all (gone, damaged at its start, another key)
    QStringList failed;     // read, but what was read could not be stored
    RecoveredRows rows;     // what the taken ones gave
    QStringList left() const { return unreadable + failed; }
};

// Takes over every copy in `copies` into `target`. A copy counts as taken
// over only once its rows were read and stored; the others stay to be
// taken over.
CopiesTaken takeCopies(Connection &target, const QStringList &copies, const QString &key)
{
    CopiesTaken out;
    for (const QString &copy : copies) {
        const RestoredHistory restored = restoreHistoryFromCopy(target, copy, key);
        if (!restored.readable) {
            out.unreadable << copy;
            continue;
        }
        if (restored.failure) {
            out.failed << copy;
            continue;
        }
        out.taken << copy;
        out.rows.copied[QString::fromUtf8("practice_sessions")] += restored.sessions;
        out.rows.copied[QString::fromUtf8("practice_answers")] += restored.answers;
    }
    return out;
}

// The notice's words for the copies that stay to be taken over.
QString copiesLeftText(const CopiesTaken &copies)
{
    QStringList parts;
    for (const QString &copy : copies.unreadable)
        parts << historyCopyUnreadableText(copy);
    for (const QString &copy : copies.failed)
        parts << historyCopyLeftText(copy);
    return parts.join(QLatin1Char(' '));
}

void notePending(const QString &path, const PendingSalvage &pending)
{
    if (const Status noted = notePendingSalvage(path, pending); !noted)
        logLine(QString::fromUtf8("Could not note the replacement in progress: ") + noted.error());
}

// What saving into a new store left to do.
struct Saved {
    bool storeSaved = true; // what was read of the store set aside is in the new one
    CopiesTaken copies;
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
    // A copy the store had not (yet) when it went aside left nothing to take.
    QStringList copies;
    for (const QString &copy : copiesToTake(pending)) {
        if (QFileInfo::exists(copy) || QFileInfo(copy).fileName() != QLatin1String(kHistoryCopyFileName))
            copies << copy;
    }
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
        out.saved.copies = takeCopies(*target, copies, key);
        if (!out.saved.copies.taken.isEmpty()) {
            if (!out.recovered)
                out.recovered = RecoveredRows{};
            const QMap<QString, int> &fromCopies = out.saved.copies.rows.copied;
            for (auto it = fromCopies.cbegin(); it != fromCopies.cend(); ++it)
                out.recovered->copied[it.key()] += it.value();
        }
        return out;
    });
    const Outcome outcome = co_await saving;
    if (!outcome.saved.storeSaved)
        co_return outcome.saved;
    const QString kept = pending.keptAt.isEmpty() ? pending.copyAt : pending.keptAt;
    QString notice = historyNoticeText(kept, outcome.recovered);
    if (!outcome.saved.copies.left().isEmpty())
        notice += QLatin1Char(' ') + copiesLeftText(outcome.saved.copies);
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

} // namespace

namespace {

QCoro::Task<Result<std::unique_ptr<Connection>>> replaceStoreOnce(QString path, PendingSalvage pending, bool redo,
                                                                  QString key)
{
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
    settleNote(path, pending, saved.copies.left());
    if (const Status prepared = prepareStore(**fresh, path); !prepared)
        co_return prepared.failure();
    co_return fresh;
}

} // namespace

QCoro::Task<Result<std::unique_ptr<Connection>>> replaceStore(QString path, PendingSalvage pending, bool redo, QString key)
{
    StoreLife &s = life();
    if (s.unfinishedReplacement) {
        if (!redo)
            s.knownDamage = pending.why;
        co_return *s.unfinishedReplacement;
    }
    if (!s.moveTo(Phase::Replacing))
        co_return quittingFailure();
    auto replaced = co_await replaceStoreOnce(path, pending, redo, key);
    if (replaced || s.phase() == Phase::Quitting)
        co_return replaced;
    // Tried again at once, it would set one more store aside each time and
    // fail the same way: once per start is enough.
    Failure unfinished = replaced.failure();
    unfinished.message = QString::fromUtf8("the damaged database could not be replaced (") + unfinished.message
        + QString::fromUtf8("); this will be tried again at the next start");
    logLine(QString::fromUtf8("Replacement not completed: ") + unfinished.message);
    s.unfinishedReplacement = unfinished;
    co_return unfinished;
}

QCoro::Task<void> takeOverLeftCopies(Connection *connection, QString path, PendingSalvage pending, QString key)
{
    const QStringList copies = copiesToTake(pending);
    logLine(QString::fromUtf8("Taking over the history copy left by an earlier replacement: ")
            + copies.join(QString::fromUtf8(", ")));
    QFuture<CopiesTaken> taking = QtConcurrent::run([=]() -> CopiesTaken { return takeCopies(*connection, copies, key); });
    const CopiesTaken outcome = co_await taking;
    settleNote(path, pending, outcome.left());
    QStringList notice;
    if (!outcome.taken.isEmpty())
        notice << historyCopyTakenText(outcome.taken.join(QString::fromUtf8(", ")), outcome.rows);
    if (!outcome.left().isEmpty())
        notice << copiesLeftText(outcome);
    if (const Status noted = storeHistoryNotice(*connection, notice.join(QLatin1Char(' '))); !noted)
        logLine(QString::fromUtf8("Could not store the history notice: ") + noted.error());
}

} // namespace tavimo::db
