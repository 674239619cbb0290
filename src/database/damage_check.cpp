#include "database/damage_check.h"

#include "database/app_database.h"
#include "database/history_copy.h"
#include "database/set_aside.h"
#include "database/store_life.h"
#include "database/store_opening.h"
#include "database/worker_transaction.h"
#include "platform/logging.h"

#include <QTimer>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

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

} // namespace tavimo::db
