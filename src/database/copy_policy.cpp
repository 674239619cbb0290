#include "database/copy_policy.h"

#include "database/app_database.h"
#include "database/damage_check.h"
#include "database/history_copy.h"
#include "database/set_aside.h"
#include "database/store_life.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <sqlite3.h>

namespace tavimo::db {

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

namespace {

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
    case CopyFinding::OtherShape:
        return QString::fromUtf8("has tables of another shape");
    case CopyFinding::Unusable:
    case CopyFinding::InStep:
        break;
    }
    return QString::fromUtf8("cannot be read");
}

const QString kWorkSuffix = QString::fromUtf8(".new");

// Removes what earlier refills left (work files under the copy's name and
// ".new", with whatever follows it, and their companions) where that can be
// done. What cannot be removed stays; no refill depends on it, as each one
// writes a file of a name of its own.
void removeLeftoverWorkFiles(const QString &copyPath)
{
    const QFileInfo copy(copyPath);
    const QDir folder = copy.absoluteDir();
    const QStringList leftovers = folder.entryList({copy.fileName() + kWorkSuffix + QLatin1Char('*')},
                                                   QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : leftovers) {
        if (!QFile::remove(folder.filePath(name)))
            logLine(QString::fromUtf8("Could not remove a file an earlier copy left: ") + folder.filePath(name));
    }
}

// A name for the new copy that no file holds: nothing another program or an
// earlier run left in the folder can stand in the refill's way.
QString newWorkPath(const QString &copyPath)
{
    for (;;) {
        const QString candidate = copyPath + kWorkSuffix + QLatin1Char('-')
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        bool taken = false;
        for (const QString &suffix : QStringList{QString()} + companionSuffixes())
            taken = taken || QFileInfo::exists(candidate + suffix) || QFileInfo(candidate + suffix).isSymLink();
        if (!taken)
            return candidate;
    }
}

} // namespace

Status attachCopy(Connection &connection, const QString &path)
{
    const QString copyPath = historyCopyPath(path);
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
    removeLeftoverWorkFiles(copyPath);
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

    const QString newPath = newWorkPath(copyPath);
    if (const Status written = writeHistoryCopy(connection, newPath); !written) {
        (void)removeDatabaseFiles(newPath);
        // Only what the store alone fails to read again is the store's.
        if (const Status alone = readHistoryAlone(connection); !alone && isUnreadableFile(alone.failure())) {
            logLine(QString::fromUtf8("The store's history could not be read: ") + alone.error());
            return alone;
        }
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

namespace {

// Failures that a statement can meet in the copy: any the engine answers,
// but an interrupt (the application ends the work on purpose).
bool mayBeTheCopys(const Failure &failure)
{
    return failure.code != 0 && (failure.code & 0xff) != SQLITE_INTERRUPT;
}

} // namespace

StoreWork runOnStore(Connection &connection, const std::function<Status(Connection &)> &work, bool ownTransaction)
{
    const Status first = ownTransaction ? inTransaction(connection, work) : work(connection);
    if (first || !mayBeTheCopys(first.failure()) || !historyCopyAttached(connection))
        return {first};
    logLine(QString::fromUtf8("A statement failed with the history copy attached (") + first.error()
            + QString::fromUtf8(") - trying it on the store alone"));
    detachHistoryCopy(connection);
    // A copy that stays behind must not pass for the store's history later:
    // the store counts the change as one the copy missed, in the same
    // transaction.
    const Status alone = inTransaction(connection, [&work](Connection &c) -> Status {
        const qint64 before = c.totalChanges();
        if (const Status done = work(c); !done)
            return done;
        return c.totalChanges() == before ? success() : countChangeWithoutCopy(c);
    });
    if (alone) {
        logLine(QString::fromUtf8("The failure was the history copy's; the work is saved in the store"));
        return {alone, true};
    }
    // The store's own failure: the copy had no part in it, and follows the
    // store again. One that does not is made anew. Damage met with the copy
    // but not alone (a statement that names the copy) is the page check's
    // to place.
    const Status failed = isUnreadableFile(first.failure()) && !isUnreadableFile(alone.failure()) ? first : alone;
    const auto again = examineHistoryCopy(connection, historyCopyPath(life().path));
    if (again && again->finding == CopyFinding::InStep)
        return {failed};
    // The store is in no state to take the copy back (its record or its
    // tables fail): the copy stays detached until the next opening, and the
    // store counts a change the copy missed, so that the copy is not taken
    // for one in step with it after a kill.
    logLine(QString::fromUtf8("The history copy stays detached until the next opening"));
    if (const Status marked = markHistoryChangedWithoutCopy(connection); !marked)
        logLine(QString::fromUtf8("Could not mark the history as changed: ") + marked.error());
    return {failed, false, true};
}

void settleCopyAfter(const StoreWork &work)
{
    StoreLife &s = life();
    if (s.phase() == Phase::Quitting || (!work.copyFailed && !work.copyDetached))
        return;
    // The next opening sets the copy aside and makes it anew.
    s.copyDamaged = true;
    if (!work.copyFailed)
        return;
    const int generationBefore = s.generation;
    // Once the caller has let go of the connection.
    QTimer::singleShot(0, &s.signal, [generationBefore] { remakeHistoryCopy(generationBefore); });
}

} // namespace tavimo::db
