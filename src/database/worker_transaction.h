#pragma once

#include "database/connection.h"

#include <QCoroTask>

#include <functional>

namespace tavimo::db {

// A transaction too long to run on the window's thread (thousands of rows)
// runs on a worker instead. While it runs, the connection is its alone: every
// other caller of getDatabase waits until it has ended, so no statement of the
// application can fall inside it, and closing the database waits for it.
// `work` runs between BEGIN and COMMIT; a failed `work` rolls everything back.
QCoro::Task<Status> runInTransactionOnWorker(std::function<Status(Connection &)> work);

// True while a worker transaction holds the connection.
bool workerTransactionRunning();

// getDatabase waits here before handing out the connection.
QCoro::Task<void> waitForWorkerTransaction();

// For an application that is closing: ends the running worker transaction
// early. The statement running is interrupted and every later one of it
// refused (see workerTransactionInterrupted), so the transaction rolls back
// and the store keeps what it held before it. A transaction asked for that
// still waits for the connection is ended as soon as it begins; one asked for
// after the interrupt runs in full, also when the interrupt came while none
// was asked for.
void interruptWorkerTransaction();

// True inside a worker transaction that was asked to end: a long `work`
// looks at it between its statements and gives up.
bool workerTransactionInterrupted();

// Tests hold a transaction at a point of their choosing: called by `work`
// functions that offer such a point (the replacement of the question bank,
// after each row), on the worker thread; none by default.
void setWorkerTransactionPause(std::function<void()> pause);
void workerTransactionPausePoint();

// Blocks until a running worker transaction has ended; closeDatabase calls
// it so that the connection is never closed under the worker.
void finishWorkerTransaction();

} // namespace tavimo::db
