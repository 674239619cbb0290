#pragma once

#include "database/connection.h"

#include <QString>

namespace tavimo::db {

// The learner's history (setups, their subjects, sessions and answers, and the
// names of the subjects they name) lives a second time in a small store of its
// own beside the main one, encrypted with the same key. The engine refuses a
// whole file whose first page is damaged, and every table whose schema page
// is; the copy keeps the history out of reach of damage to the main file's
// structure.
//
// The copy is attached to the store's connection, and the connection's
// triggers write every change of the history into it inside the statement
// that makes the change: both files commit or roll back together, whoever
// writes (a submission, the purge, the download's clearing, a cascade).
constexpr const char *kHistoryCopyFileName = "cbt_app_history.db";
QString historyCopyPath(const QString &storePath);

// Attaches the copy to the store's open connection, makes its tables and the
// triggers, and fills it from the store when it does not hold the store's
// history (new, or it missed changes). A copy that cannot be read is set
// aside and made anew. A failure that shows the store itself damaged comes
// back (the store is then set aside); any other leaves the store running
// without a copy, and logged.
Status attachHistoryCopy(Connection &connection, const QString &storePath);

// Whether the connection writes the history into a copy (it runs without
// one when the copy could not be made).
bool historyCopyAttached(Connection &connection);

// Moves the copy of a store that is being set aside (with its companions)
// out of the way, so that the new store starts a copy of its own. Answers
// where it went, or where it still is when it could not be moved.
QString setHistoryCopyAside(const QString &storePath);

// What a copy gave back to a new store.
struct RestoredHistory {
    bool readable = false; // the copy could be read
    int sessions = 0;
    int answers = 0;
};

// Adds to `target` (a new store, after the salvage of the old one) every row
// of the history that the copy at `copyPath` holds and the salvage could not
// read: sessions with their answers, setups and setup subjects, and a setup
// the salvage kept only as a stand-in. A question or subject the new store
// lacks, or holds as another one (its bank is not the one the history was
// made on), is named by a plain stand-in carrying the subject's name. All or
// nothing, in one transaction. Synchronous and slow (the key is derived
// anew): run it off the GUI thread.
RestoredHistory restoreHistoryFromCopy(Connection &target, const QString &copyPath, const QString &passphrase);

} // namespace tavimo::db
