#include "database/damage_watch.h"

#include "database/app_database.h"
#include "database/history_notice.h"
#include "database/recovery.h"
#include "database/set_aside.h"
#include "database/worker_transaction.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

// A file whose key is right may still hold damaged pages; the engine finds
// them only when a statement reads one, and from then on every statement on
// the connection fails. Checking every page turns that into an unreadable
// file, which is set aside while its readable rows are saved. The check
// reads the whole file, a quarter of a second for a large one, so it runs
// on a worker once the window is shown, never on the way to it. Any failure
// of the check counts, except the ones that say nothing about the file (a
// lock, a read error of the disk, memory).
Status checkPages(Connection &connection)
{
    const auto checked = connection.select(QString::fromUtf8("PRAGMA quick_check"));
    if (!checked) {
        const int primary = checked.failure().code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR || primary == SQLITE_NOMEM)
            return checked.failure();
        return Failure{QString::fromUtf8("database disk image is malformed (") + checked.error() + QLatin1Char(')'),
                       SQLITE_CORRUPT};
    }
    const QString first = checked->isEmpty() ? QString() : checked->first().values().value(0).toString();
    if (first != QLatin1String("ok"))
        return Failure{QString::fromUtf8("database disk image is malformed (") + first + QLatin1Char(')'), SQLITE_CORRUPT};
    return success();
}

const QString kKeptSuffix = QString::fromUtf8(".kept");

Failure quittingFailure()
{
    return Failure{QString::fromUtf8("the application is quitting; the damaged file is set aside at the next start")};
}

} // namespace

bool isUnreadableFile(const Failure &error)
{
    const int primary = error.code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

DamageWatch &DamageWatch::instance()
{
    static DamageWatch watch;
    return watch;
}

void DamageWatch::keepCompanions(const QString &path)
{
    for (const QString &suffix : companionSuffixes()) {
        const QString live = path + suffix;
        const QString kept = live + kKeptSuffix;
        // A kept copy still there is from a try that could not set the file
        // aside: it holds the bytes from before the engine touched them,
        // which what is there now may no longer be.
        if (!QFileInfo::exists(live) || QFileInfo::exists(kept))
            continue;
        if (!QFile::copy(live, kept))
            logLine(QString::fromUtf8("Could not keep a copy of ") + live);
    }
}

void DamageWatch::dropKeptCompanions(const QString &path)
{
    for (const QString &suffix : companionSuffixes())
        QFile::remove(path + suffix + kKeptSuffix);
}

Result<QString> DamageWatch::setAside(const QString &path)
{
    const auto keptAt = setAsideDatabaseFile(path, kKeptSuffix);
    if (!keptAt) {
        logLine(QString::fromUtf8("Failed to move unreadable DB aside: ") + keptAt.error());
        return keptAt;
    }
    m_damage.reset();
    ++m_filesSetAside;
    return keptAt;
}

QCoro::Task<void> DamageWatch::saveReadableRows(Connection *target, QString keptAt, Failure why, QString key)
{
    // A file that the key opens but that has damaged pages still holds the
    // learner's rows on its sound pages; a file the key does not open holds
    // nothing that can be read.
    std::optional<RecoveredRows> recovered;
    if ((why.code & 0xff) == SQLITE_CORRUPT && !key.isEmpty()) {
        // A named future: g++ 12 destroys a lambda's captures twice when the
        // lambda is a temporary inside the awaited expression.
        QFuture<RecoveredRows> copying =
            QtConcurrent::run([keptAt, key, target] { return recoverRows(keptAt, key, *target); });
        recovered = co_await copying;
    }
    if (const Status noted = storeHistoryNotice(*target, historyNoticeText(keptAt, recovered)); !noted)
        logLine(QString::fromUtf8("Could not store the history notice: ") + noted.error());
}

// Closes the file in which damage was found and opens it again, which sets
// it aside, saves its readable rows into a fresh one and stores the notice.
QCoro::Task<Status> DamageWatch::reopenForDamage(Failure damage, int setAsideBefore)
{
    co_await waitForWorkerTransaction();
    Status done = success();
    if (AppDatabase::isQuitting()) {
        done = quittingFailure();
    } else if (m_filesSetAside == setAsideBefore) {
        logLine(QString::fromUtf8("Damaged database found while in use: ") + damage.message);
        m_damage = damage;
        // An opening that was already under way when the damage was found
        // ends without looking at it: the second round sets the file aside.
        for (int round = 0; round < 2 && m_damage; ++round) {
            AppDatabase::closeDatabase();
            const auto reopened = co_await AppDatabase::getDatabase();
            done = reopened ? success() : Status(reopened.failure());
        }
        // A connection that comes back is not enough: the damaged file may
        // not have closed, and then it is still the one in use.
        if (done && m_filesSetAside == setAsideBefore)
            done = Failure{QString::fromUtf8("the damaged database is still in use; it is set aside at the next opening")};
    }
    m_reopenPending = false;
    co_return done;
}

void DamageWatch::noteFailure(const Failure &error)
{
    if (!isUnreadableFile(error) || m_reopenPending || AppDatabase::isQuitting())
        return;
    m_reopenPending = true;
    const int setAsideBefore = m_filesSetAside;
    QTimer::singleShot(0, this, [this, error, setAsideBefore] { reopenForDamage(error, setAsideBefore); });
}

QCoro::Task<Result<bool>> DamageWatch::checkForDamage()
{
    const int setAsideBefore = m_filesSetAside;
    auto found = std::make_shared<std::optional<Failure>>();
    std::function<Status(Connection &)> work = [found](Connection &connection) -> Status {
        // Damage is this check's finding, not its failure: it is handled
        // below, once the worker has let go of the connection.
        const Status checked = checkPages(connection);
        if (!checked && isUnreadableFile(checked.failure())) {
            *found = checked.failure();
            return success();
        }
        return checked;
    };
    const Status done = co_await runInTransactionOnWorker(std::move(work));
    if (*found) {
        if (const Status reopened = co_await reopenForDamage(**found, setAsideBefore); !reopened)
            co_return reopened.failure();
        co_return true;
    }
    if (!done)
        co_return done.failure();
    co_return false;
}

} // namespace tavimo::db
