#pragma once

#include "database/connection.h"
#include "database/set_aside.h"

#include <QCoroTask>

#include <memory>

namespace tavimo::db {

// Sets the store at `path` aside (damaged as `pending.why` says) with its
// companions and its history copy, or, for a replacement cut short
// (`redo`), the unfinished new store, and makes a new store holding what
// could be saved. Nothing is made over a file that could not be moved away.
// Until what the note names is saved the note stays, and no one else has
// the new file.
QCoro::Task<Result<std::unique_ptr<Connection>>> replaceStore(QString path, PendingSalvage pending, bool redo,
                                                              QString key);

// A copy an earlier replacement could not take over yet goes into the store
// in use; the note goes once it has.
QCoro::Task<void> takeOverLeftCopies(Connection *connection, QString path, PendingSalvage pending, QString key);

} // namespace tavimo::db
