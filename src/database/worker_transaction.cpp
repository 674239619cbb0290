#include "database/worker_transaction.h"

#include "database/app_database.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFuture>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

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
    // The connection the running transaction works on, and whether it was
    // asked to end; both read from the worker and the closing thread.
    std::atomic<Connection *> connection{nullptr};
    std::atomic<bool> interrupted{false};
    std::function<void()> pause;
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

void interruptWorkerTransaction()
{
    // Also asked before the transaction has taken the connection (it waits
    // for the store to open): it is then ended as soon as it begins.
    WorkerState &s = workerState();
    s.interrupted = true;
    if (Connection *connection = s.connection.load())
        connection->interrupt();
}

bool workerTransactionInterrupted()
{
    return workerState().interrupted.load();
}

void setWorkerTransactionPause(std::function<void()> pause)
{
    workerState().pause = std::move(pause);
}

void workerTransactionPausePoint()
{
    if (workerState().pause)
        workerState().pause();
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
    s.connection = connection;
    s.running = QtConcurrent::run(job);
    const QFuture<Status> running = *s.running;
    const Status done = co_await running;
    s.connection = nullptr;
    s.interrupted = false;
    s.running.reset();
    emit s.signal.ended();
    if (!done)
        AppDatabase::reportFailure(done.failure());
    co_return done;
}

} // namespace tavimo::db

#include "worker_transaction.moc"
