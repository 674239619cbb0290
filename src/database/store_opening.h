#pragma once

#include "database/connection.h"

#include <QCoroTask>

#include <memory>

namespace tavimo::db {

// A failure to write that the user can act on: a full disk, or a file or
// folder that does not take writes. A lock held by someone else is neither.
Failure withWriteCause(Failure error);

QCoro::Task<Result<QString>> getOrCreateDatabaseKey();
QCoro::Task<Result<std::unique_ptr<Connection>>> createFreshDatabase(QString path);

// Makes sure of the schema, the seed and the users table on an open file,
// and gives it its history copy. A failure that shows the file damaged comes
// back with the engine's code.
Status prepareStore(Connection &connection, const QString &path);

// Opens the store (Closed to Opening to Open), or waits for the opening
// that runs and shares its outcome.
QCoro::Task<Result<Connection *>> initDatabase();

// Waits until no opening and no worker transaction runs, so that the
// connection is this caller's between its next two waits.
QCoro::Task<void> waitUntilIdle();

// Closes the open store so that it is opened again from the beginning.
void closeForReopening();

} // namespace tavimo::db
