#pragma once

#include "database/connection.h"

#include <QString>

#include <optional>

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
// writes (a submission, the purge, the download's clearing, a cascade). The
// same triggers count the changes in both files, so that an opening tells a
// copy that missed any change, a deletion as much as a new row.
//
// The copy only serves the store: the functions here say what they found
// and leave every file where it is; what to do about a copy that cannot
// serve is the store's decision.
constexpr const char *kHistoryCopyFileName = "cbt_app_history.db";
QString historyCopyPath(const QString &storePath);

// What an opening found of the copy beside the store.
enum class CopyFinding {
    InStep,      // it holds the store's history, and follows it from now on
    Missing,     // there is none
    Differs,     // it holds another history (behind, ahead, written apart)
    NotWritable, // the engine could open it for reading only
    OtherShape,  // its tables are not of the shape the program makes them
    Unusable,    // it could not be attached or read (damaged, another key, not a file)
};

struct CopyExamination {
    CopyFinding finding = CopyFinding::Missing;
    Failure why; // for NotWritable, OtherShape and Unusable
};

// Reads the store's own record of its history (a failure there is the
// store's, and comes back as a failure), then attaches the copy at
// `copyPath` and compares its record with it: a few small tables, no page of
// the history itself. A copy found InStep stays attached with its triggers
// made; any other is detached again.
Result<CopyExamination> examineHistoryCopy(Connection &connection, const QString &copyPath);

// Writes the store's whole history into a new copy at `newPath` (a file no
// one has yet), in one transaction, and detaches it. The file is the
// caller's to put in place or remove. Whose a failure is, the store's or
// the new file's, readHistoryAlone tells.
Status writeHistoryCopy(Connection &connection, const QString &newPath);

// Marks the store's history as changed apart from any copy: a copy the
// store could not replace is then found to differ at the next opening.
Status markHistoryChangedWithoutCopy(Connection &connection);
// The same inside a transaction the caller runs.
Status countChangeWithoutCopy(Connection &connection);

// Reads on the store alone every row that filling a copy reads: a failure
// to fill a copy that this does not meet again was the copy's.
Status readHistoryAlone(Connection &connection);

// Whether the connection writes the history into a copy (it runs without
// one when none could be made).
bool historyCopyAttached(Connection &connection);
void detachHistoryCopy(Connection &connection);

// What a copy gave back to a store.
struct RestoredHistory {
    bool readable = false; // the copy could be opened with the key
    int sessions = 0;
    int answers = 0;
    // Why what was read could not be stored (nothing was); none when it was.
    std::optional<Failure> failure;
};

// Adds to `target` every row of the history that the copy at `copyPath`
// holds and `target` lacks: sessions with their answers, setups and setup
// subjects, and a setup kept only as a stand-in. The copy is read as a
// damaged store is, table by table and row by row, so that a damaged page of
// it loses only its own rows; rows `target` holds take precedence, and a row
// of `target` under the same id that is not the same row (started or made at
// another time) keeps its id and the copy's row stays out. A question or
// subject `target` lacks, or holds as another one (its bank is not the one
// the history was made on), is named by a plain stand-in carrying the
// subject's name. A row of `target` under a copy's row's id that is another
// row keeps its id, and the copy's row comes in under a new one. The copy's
// ids are reserved in `target` first, so that a later try finds them free;
// the rows are then stored in one transaction. A failure of either is the
// answer's failure.
// Synchronous and slow (the key is derived anew): off the GUI thread.
RestoredHistory restoreHistoryFromCopy(Connection &target, const QString &copyPath, const QString &passphrase);

} // namespace tavimo::db
