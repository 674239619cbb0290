#pragma once

#include "platform/result.h"

#include <QString>

namespace tavimo::db {

// Moves a database file that cannot be used out of the way, together with its
// "-journal", "-wal" and "-shm" companions, to "<file>.unreadable-<time>"
// beside it, and answers the new path. Earlier set-aside copies are kept: a
// name already taken gets a counter. Nothing is deleted; when any move fails
// the moves already made are undone and the file stays where it was.
Result<QString> setAsideDatabaseFile(const QString &path);

} // namespace tavimo::db
