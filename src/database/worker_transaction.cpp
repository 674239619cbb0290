#include "database/worker_transaction.h"

#include "database/app_database.h"
#include "database/copy_policy.h"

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
    // The connection the running transaction works on; read from the worker
    // and the closing thread.
    std::atomic<Connection *> connection{nullptr};
    // Every transaction asked for gets the next number, and an interrupt
    // ends those numbered up to the last one handed out when it was asked:
    // one still waiting for the connection then, but none asked for later.
    // A number, not a flag: nothing is left over for the next transaction
    // when an interrupt comes while none is asked for, or when one asked for
    // never gets the connection.
    std::atomic<quint64> asked{0};
    std::atomic<quint64> runningNumber{0};
    std::atomic<quint64> interruptedUpTo{0};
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
    s.interruptedUpTo = s.asked.load();
    if (Connection *connection = s.connection.load())
        connection->interrupt();
}

bool workerTransactionInterrupted()
{
    const WorkerState &s = workerState();
    const quint64 running = s.runningNumber.load();
    return running != 0 && running <= s.interruptedUpTo.load();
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
    WorkerState &s = workerState();
    const quint64 number = ++s.asked;
    const auto db = co_await AppDatabase::getDatabase();
    if (!db)
        co_return db.failure();
    Connection *connection = *db;
    // getDatabase has just handed the connection out with nothing running;
    // it is taken before this coroutine gives the event loop another turn.
    auto copy = std::make_shared<StoreWork>();
    const auto job = [connection, copy, work = std::move(work)]() -> Status {
        *copy = runOnStore(*connection, work, true);
        return copy->done;
    };
    s.runningNumber = number;
    s.connection = connection;
    s.running = QtConcurrent::run(job);
    const QFuture<Status> running = *s.running;
    const Status done = co_await running;
    s.connection = nullptr;
    s.runningNumber = 0;
    s.running.reset();
    emit s.signal.ended();
    settleCopyAfter(*copy);
    if (!done)
        AppDatabase::reportFailure(done.failure());
    co_return done;
}

} // namespace tavimo::db

#include "worker_transaction.moc"
