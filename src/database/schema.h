#pragma once

#include "database/connection.h"

namespace tavimo::db {

// Creates every missing table and index; harmless when all exist.
Status createSchema(Connection &connection);
// Adds the columns that databases made by earlier versions lack.
Status migrateColumns(Connection &connection);
// Adds one column when the table lacks it. Names and type come from code only.
Status addColumnIfMissing(Connection &connection, const QString &table, const QString &column, const QString &type);

} // namespace tavimo::db
