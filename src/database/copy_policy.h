#pragma once

#include "database/connection.h"

#include <functional>

namespace tavimo::db {

// Removes a database file and its companions; false when any stays.
bool removeDatabaseFiles(const QString &path);

// Gives the store a history copy that holds its history. The copy serves
// the store and never takes it down: whatever fails in the copy (it cannot
// be attached, read or written, a damaged page, a full disk while it is
// written, tables of another shape) has it set aside and made anew, or the
// store runs without one. Only a failure met in the store's own pages comes
// back.
Status attachCopy(Connection &connection, const QString &path);

// What a piece of the application's work on the store came to.
struct StoreWork {
    Status done;
    // It failed with the copy attached and succeeded on the store alone: the
    // copy is to be made anew now (see settleCopyAfter).
    bool copyFailed = false;
    // The copy was left detached: the next opening makes it anew.
    bool copyDetached = false;
};

// Runs `work` on the store (between BEGIN and COMMIT when `ownTransaction`).
// When it fails while the copy is attached, the same work is done again on
// the store alone, with the copy detached and its triggers gone: only a
// failure that remains is the store's. The learner's work is then saved the
// first time it is asked for. On the thread that holds the connection.
StoreWork runOnStore(Connection &connection, const std::function<Status(Connection &)> &work, bool ownTransaction);

// After a StoreWork whose copy failed: the copy is set aside and made anew
// once the caller has let go of the connection. On the GUI thread.
void settleCopyAfter(const StoreWork &work);

} // namespace tavimo::db
