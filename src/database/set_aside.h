#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace tavimo::db {

// The companions of a database file, as the engine names them.
const QStringList &companionSuffixes();

// Opening a file lets the engine play a journal left by a power cut back into
// it and delete the journal, before anything shows whether the file is
// damaged. So when companions lie beside the file, the file and each of them
// are copied first ("<name>.kept"); the copies stay until the file has passed
// the page check, and a file found damaged meanwhile is set aside as they show
// it. Copies already there are kept: they are from before an earlier opening
// that has not been checked yet, and what is on disk now may no longer be that.
void keepBeforeOpening(const QString &path);
void dropKeptCopies(const QString &path);

// The engine writes a file's companions itself, and a folder or a link in
// the place of one (another program's doing) makes every write of the file
// fail. These are moved aside ("<companion>.unreadable-<time>") before the
// file is opened; what cannot be moved is logged, and the writes' failure
// then tells the learner that the data cannot be written.
void moveAsideOddCompanions(const QString &path);

// Moves a database file that cannot be used out of the way, together with its
// "-journal", "-wal" and "-shm" companions, to "<file>.unreadable-<time>"
// beside it, and answers the new path. Earlier set-aside copies are kept: a
// name already taken gets a counter. When any move fails the moves already
// made are undone and the file stays where it was.
//
// Kept copies (see keepBeforeOpening) are what goes aside under that name;
// what the engine left under the original names goes beside them with
// "-after-open" appended: the file always, a companion unless it is the same
// bytes as its kept copy.
Result<QString> setAsideDatabaseFile(const QString &path);

// The name setAsideDatabaseFile would give `path` now, and the move to a name
// chosen so beforehand: a note can say where a file is going before it goes.
// A move cut short left the companions at `target` and the file in its
// place; moving to the same `target` again finishes it.
QString asideTarget(const QString &path);
Result<QString> setAsideDatabaseFile(const QString &path, const QString &target);

// The file to read the rows of a set-aside store from: the file as the engine
// left it, which has no journal beside it to be played back into it.
QString salvageSource(const QString &keptAt);

// Saving what can be read of a store set aside takes seconds, after the store
// and its history copy were moved away and a new file made in their place. A
// note beside the store says where they went until what was saved is in the
// new file, so that a replacement cut short (the power, a kill) is done again
// at the next opening rather than leaving a new, empty history behind.
struct PendingSalvage {
    QString keptAt; // the store set aside; empty when there was none to move
    // Where the history copy goes aside, noted before it is moved (the copy's
    // own path when there was none to move); empty while it is untouched.
    QString copyAt;
    Failure why;
    // Saving: the new store holds nothing of the learner's yet, and is made
    // again. CopyLeft: the new store is in use and holds all but what the
    // copy at `copyAt` could not give it yet; that is taken over again.
    enum class Stage { Saving, CopyLeft };
    Stage stage = Stage::Saving;
    // A copy an earlier replacement could not take over yet.
    QString earlierCopyAt;
};
Status notePendingSalvage(const QString &path, const PendingSalvage &pending);
std::optional<PendingSalvage> pendingSalvage(const QString &path);
void dropPendingSalvage(const QString &path);

// A note that is there but cannot be acted on (not a file, unreadable, not
// a note, naming no file): what it promised cannot be done without it, and
// the learner is to be told. It is moved aside, so that it is told once,
// and nothing it may name is touched; answers where it lies now. None when
// there is no note, or one that can be read.
std::optional<QString> setAsideUnreadableNote(const QString &path);

// A transaction that writes the store and its history copy together commits
// through a super-journal ("<store>-mj..."), which names the journals of both
// files. A crash at the wrong moment leaves one that no journal names, and
// the engine never removes it. Once the journals beside the store have been
// played back or set aside, those are removed; answers how many.
int removeOrphanSuperJournals(const QString &path);

} // namespace tavimo::db
