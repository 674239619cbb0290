#pragma once

#include "platform/result.h"

#include <QString>

namespace tavimo::db {

// The companions of a database file, as the engine names them.
const QStringList &companionSuffixes();

// Moves a database file that cannot be used out of the way, together with its
// "-journal", "-wal" and "-shm" companions, to "<file>.unreadable-<time>"
// beside it, and answers the new path. Earlier set-aside copies are kept: a
// name already taken gets a counter. When any move fails the moves already
// made are undone and the file stays where it was.
//
// A companion copied before the file was opened ("<companion><keptSuffix>")
// is the one set aside: the engine may have consumed or rewritten the
// original meanwhile. What the engine left under the original name goes
// aside too ("<kept companion>-after-open"), unless it is the same bytes.
Result<QString> setAsideDatabaseFile(const QString &path, const QString &keptSuffix = {});

} // namespace tavimo::db
