#pragma once

#include "database/connection.h"

namespace tavimo::db {

// Creates every missing table and index; harmless when all exist.
DbStatus createSchema(Connection &connection);
// Adds the columns that databases made by earlier versions lack.
DbStatus migrateColumns(Connection &connection);
// Adds one column when the table lacks it. Names and type come from code only.
DbStatus addColumnIfMissing(Connection &connection, const QString &table, const QString &column, const QString &type);

} // namespace tavimo::db
