#pragma once

#include "database/connection.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace tavimo::db {

// Rows copied per table out of a damaged file.
struct RecoveredRows {
    bool readable = false; // the damaged file could be opened at all
    QMap<QString, int> copied;
    // Why what was read could not be saved (nothing was); none when it was.
    std::optional<Failure> failure;
    int total() const;
};

// A file read as a damaged one is read: table by table and row by row, so
// that a damaged page loses only its own rows. The key is derived once, from
// the file's own salt. Synchronous and slow: off the GUI thread.
class DamagedFile {
public:
    DamagedFile(const QString &path, const QString &passphrase);
    ~DamagedFile();
    DamagedFile(const DamagedFile &) = delete;
    DamagedFile &operator=(const DamagedFile &) = delete;

    // Whether the key opens the file at all.
    bool readable() const { return m_reader != nullptr; }
    // Every row of `table` that can be read, in those of `columns` that the
    // table has, walked by its id (by its row number when `columns` name no id).
    Rows readableRows(const QString &table, const QStringList &columns);

private:
    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

// The tables whose rows are the learner's own: the account and the practice
// history, in the order their references need.
const QStringList &recoverableTables();

// Copies every row of the recoverable tables that can still be read from the
// damaged file at `damagedPath` (encrypted with `passphrase`) into `target`,
// table by table and row by row, so that a damaged page loses only its own
// rows. A bank that is the seed stays whole in `target` (which holds the
// seed under the same ids), its readable rows taking back their own uuids;
// a downloaded bank (subjects, questions, metadata) replaces the seed of
// `target` when any of its questions can be read, so that the history keeps
// its own questions. References are enforced: a row whose subject, question
// or setup was lost keeps its place under a plain stand-in for it (inactive,
// under a stand-in's uuid), while a row whose session was lost stays behind;
// `copied` counts only the rows kept from the file. Synchronous and slow:
// run it off the GUI thread, on a connection that nobody else uses meanwhile.
RecoveredRows recoverRows(const QString &damagedPath, const QString &passphrase, Connection &target);

// The name of a subject that cannot be found.
inline const QString kUnknownSubject = QStringLiteral("Unknown Subject");

// A stand-in's uuid: one reserved form, by which the real row, when it turns
// up, is known to take the stand-in's place.
inline const QString kStandInUuidPrefix = QStringLiteral("00000000-0000-4000-8000-");
QString standInUuid(const QVariant &id);
bool isStandInUuid(const QString &uuid);

// Stores a plain stand-in for the subject `id` whose row was lost, so that
// the rows naming it keep their place until the next download brings the
// real one. It is called `name` when that is known and free, else "Unknown
// Subject" (numbered from 2 when that is taken). It is stored inactive, so
// that no list to choose from offers it. False when a subject `id` exists.
Result<bool> insertStandInSubject(Connection &connection, const QVariant &id, const QString &name = {});

// Stores a plain stand-in for the question `id` whose row was lost (of the
// subject `subjectId` when that is known), under a stand-in's uuid, without
// text and inactive, so that neither practice nor the question bank offers
// it; a submission holding the question itself stores it in its place.
// False when a question `id` exists.
Result<bool> insertStandInQuestion(Connection &connection, const QVariant &id, const QVariant &subjectId = {});

// Stores an empty stand-in for the setup `id` whose row was lost, so that
// the sessions naming it keep their place. False when a setup `id` exists.
Result<bool> insertStandInSetup(Connection &connection, const QVariant &id);

} // namespace tavimo::db
