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

// Blocks until a running worker transaction has ended; closeDatabase calls
// it so that the connection is never closed under the worker.
void finishWorkerTransaction();

} // namespace tavimo::db
