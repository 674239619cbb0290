#include "database/worker_transaction.h"

#include "database/app_database.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFuture>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

namespace tavimo::db {
namespace {

class WorkerEnded : public QObject {
    Q_OBJECT
signals:
    void ended();
};

struct WorkerState {
    std::optional<QFuture<Status>> running;
    WorkerEnded signal;
};

WorkerState &workerState()
{
    static WorkerState s;
    return s;
}

} // namespace

bool workerTransactionRunning()
{
    return workerState().running.has_value();
}

QCoro::Task<void> waitForWorkerTransaction()
{
    // Several transactions may queue up; each waiter looks again after every end.
    while (workerTransactionRunning())
        co_await qCoro(&workerState().signal, &WorkerEnded::ended);
}

void finishWorkerTransaction()
{
    if (workerState().running)
        workerState().running->waitForFinished();
}

QCoro::Task<Status> runInTransactionOnWorker(std::function<Status(Connection &)> work)
{
    const auto db = co_await AppDatabase::getDatabase();
    if (!db)
        co_return db.failure();
    Connection *connection = *db;
    WorkerState &s = workerState();
    // getDatabase has just handed the connection out with nothing running;
    // it is taken before this coroutine gives the event loop another turn.
    const auto job = [connection, work = std::move(work)]() -> Status { return inTransaction(*connection, work); };
    s.running = QtConcurrent::run(job);
    const QFuture<Status> running = *s.running;
    const Status done = co_await running;
    s.running.reset();
    emit s.signal.ended();
    if (!done)
        AppDatabase::reportFailure(done.failure());
    co_return done;
}

} // namespace tavimo::db

#include "worker_transaction.moc"
