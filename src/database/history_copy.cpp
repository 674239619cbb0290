#include "database/history_copy.h"

#include "database/app_database.h"
#include "database/recovery.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A table of the history and its copy. The copy's tables have names of their
// own: a trigger names the tables it writes without their database, and the
// engine finds the copy's under a name the store does not use.
struct Mirrored {
    const char *table;
    const char *copy;
    const char *columns; // id first
};

const Mirrored kSetups{"practice_setups", "copy_setups",
                       "id, user_id, class_level, exam_category, exam_year, num_questions, hours, minutes, "
                       "practice_mode, created_at"};
const Mirrored kSetupSubjects{"practice_setup_subjects", "copy_setup_subjects", "id, setup_id, subject_id"};
const Mirrored kSessions{"practice_sessions", "copy_sessions",
                         "id, user_id, setup_id, started_at, submitted_at, score, total_questions, status"};
const Mirrored kAnswers{"practice_answers", "copy_answers", "id, session_id, question_id, selected_option, is_correct"};
const Mirrored kMirrored[] = {kSetups, kSetupSubjects, kSessions, kAnswers};

// Which bank the history's question ids name: the time of the download that
// brought it, none for the starter questions.
const QString kBankKey = text("last_full_sync");

QStringList columnsOf(const Mirrored &m)
{
    return text(m.columns).split(text(", "));
}

QString prefixed(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &column : columns)
        out << prefix + column;
    return out.join(text(", "));
}

// The copy's tables carry no types or references: they keep each value as
// the store holds it, and follow it in whatever order it changes.
QStringList copyTables()
{
    QStringList statements;
    for (const Mirrored &m : kMirrored) {
        QStringList columns = columnsOf(m);
        columns.first() = text("id INTEGER PRIMARY KEY");
        if (&m == &kMirrored[3])
            columns << text("subject_id");
        statements << text("CREATE TABLE IF NOT EXISTS history_copy.%1 (%2)").arg(text(m.copy), columns.join(text(", ")));
    }
    statements << text("CREATE TABLE IF NOT EXISTS history_copy.copy_subjects (id INTEGER PRIMARY KEY, name)")
               << text("CREATE TABLE IF NOT EXISTS history_copy.copy_bank (key TEXT PRIMARY KEY, value)")
               << text("CREATE TABLE IF NOT EXISTS history_copy.copy_sequence (name TEXT PRIMARY KEY, seq)");
    return statements;
}

// The subject an answer's question belongs to, and that subject's name.
const QString kAnswerSubject = text("(SELECT subject_id FROM main.likely_questions WHERE id = NEW.question_id)");
const QString kKeepAnswerSubjectName = text(
    "INSERT INTO copy_subjects (id, name) SELECT s.id, s.name FROM main.likely_questions q "
    "JOIN main.subjects s ON s.id = q.subject_id WHERE q.id = NEW.question_id "
    "AND NOT EXISTS (SELECT 1 FROM copy_subjects c WHERE c.id = s.id);");
const QString kKeepSetupSubjectName = text(
    "INSERT INTO copy_subjects (id, name) SELECT id, name FROM main.subjects WHERE id = NEW.subject_id "
    "AND NOT EXISTS (SELECT 1 FROM copy_subjects c WHERE c.id = NEW.subject_id);");

// The change counter: every trigger raises it in the store and in the copy
// alike, inside the statement that makes the change, so the two agree
// exactly when the copy saw every change the store saw. The store keeps it
// beside its record of handed-out ids, on the page a submission writes
// anyway (a row of no table, which the engine leaves alone).
const QString kChangesKey = text("history_changes");
const QString kCountChange = text(
    "INSERT INTO sqlite_sequence (name, seq) SELECT 'history_changes', 0 "
    "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'history_changes'); "
    "UPDATE sqlite_sequence SET seq = seq + 1 WHERE name = 'history_changes'; "
    "INSERT INTO copy_sequence (name, seq) VALUES ('history_changes', 1) "
    "ON CONFLICT(name) DO UPDATE SET seq = seq + 1;");

struct Trigger {
    QString name;
    QString sql;
};

// Temporary triggers: only those may write into an attached database. They
// live as long as the connection, and every opening makes them again. Each
// row is deleted before it is written, so no conflict rule of the statement
// that fired the trigger can turn the copy's write into a failure.
QList<Trigger> triggers()
{
    QList<Trigger> out;
    for (const Mirrored &m : kMirrored) {
        const QString table = text(m.table);
        const QString copy = text(m.copy);
        const bool answers = &m == &kMirrored[3];
        const QStringList columns = columnsOf(m);
        const QString into = text("INSERT INTO %1 (%2%3) VALUES (%4%5);")
                                 .arg(copy, columns.join(text(", ")), answers ? text(", subject_id") : QString(),
                                      prefixed(columns, text("NEW.")), answers ? text(", ") + kAnswerSubject : QString());
        // The highest id the store has handed out, as it keeps it for its
        // AUTOINCREMENT tables: the copy's record of it tells whether the
        // store was written without it.
        const QString names = (answers ? kKeepAnswerSubjectName
                                : &m == &kMirrored[1] ? kKeepSetupSubjectName
                                                      : QString())
            + text(" UPDATE copy_sequence SET seq = NEW.id WHERE name = '%1' AND seq < NEW.id;").arg(table);
        out << Trigger{text("copy_%1_insert").arg(table),
                       text("CREATE TEMP TRIGGER IF NOT EXISTS copy_%1_insert AFTER INSERT ON main.%1 BEGIN "
                            "DELETE FROM %2 WHERE id = NEW.id; %3 %4 %5 END")
                           .arg(table, copy, into, names, kCountChange)};
        out << Trigger{text("copy_%1_update").arg(table),
                       text("CREATE TEMP TRIGGER IF NOT EXISTS copy_%1_update AFTER UPDATE ON main.%1 BEGIN "
                            "DELETE FROM %2 WHERE id = OLD.id; DELETE FROM %2 WHERE id = NEW.id; %3 %4 %5 END")
                           .arg(table, copy, into, names, kCountChange)};
        out << Trigger{text("copy_%1_delete").arg(table),
                       text("CREATE TEMP TRIGGER IF NOT EXISTS copy_%1_delete AFTER DELETE ON main.%1 BEGIN "
                            "DELETE FROM %2 WHERE id = OLD.id; %3 END")
                           .arg(table, copy, kCountChange)};
    }
    // A subject deleted takes the history that names it with it (its
    // questions, their answers, its setup rows); a renamed one keeps it.
    out << Trigger{text("copy_subjects_update"),
                   text("CREATE TEMP TRIGGER IF NOT EXISTS copy_subjects_update AFTER UPDATE OF id, name ON main.subjects "
                        "BEGIN UPDATE copy_subjects SET name = NEW.name WHERE id = OLD.id AND OLD.id = NEW.id; "
                        "DELETE FROM copy_subjects WHERE id = OLD.id AND OLD.id <> NEW.id; %1 END").arg(kCountChange)};
    out << Trigger{text("copy_subjects_delete"),
                   text("CREATE TEMP TRIGGER IF NOT EXISTS copy_subjects_delete AFTER DELETE ON main.subjects "
                        "BEGIN DELETE FROM copy_subjects WHERE id = OLD.id; %1 END").arg(kCountChange)};
    for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
        const QString name = text("copy_bank_%1").arg(text(event).toLower());
        const QString when = text(event) == u"INSERT" ? text("NEW.key = 'last_full_sync'")
            : text(event) == u"DELETE"                 ? text("OLD.key = 'last_full_sync'")
                                                       : text("OLD.key = 'last_full_sync' OR NEW.key = 'last_full_sync'");
        const QString write = text(event) == u"DELETE"
            ? QString()
            : text("INSERT INTO copy_bank (key, value) SELECT NEW.key, NEW.value WHERE NEW.key = 'last_full_sync';");
        out << Trigger{name, text("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.metadata WHEN %3 BEGIN "
                                  "DELETE FROM copy_bank WHERE key = 'last_full_sync'; %4 %5 END")
                                 .arg(name, text(event), when, write, kCountChange)};
    }
    return out;
}

void dropTriggers(Connection &connection)
{
    for (const Trigger &trigger : triggers())
        (void)connection.execute(text("DROP TRIGGER IF EXISTS temp.") + trigger.name);
}

// The shape the program gives each table of the copy: its columns in order,
// and which of them is its key. A table of another shape (a column or its
// key missing, made by another program or an older one) would fail every
// write of the history inside the store's own statement.
QList<std::pair<QString, QStringList>> copyShape()
{
    QList<std::pair<QString, QStringList>> shape;
    for (const Mirrored &m : kMirrored) {
        QStringList columns = columnsOf(m);
        if (&m == &kMirrored[3])
            columns << text("subject_id");
        columns.first() += text(" key");
        shape << std::pair(text(m.copy), columns);
    }
    shape << std::pair(text("copy_subjects"), QStringList{text("id key"), text("name")})
          << std::pair(text("copy_bank"), QStringList{text("key key"), text("value")})
          << std::pair(text("copy_sequence"), QStringList{text("name key"), text("seq")});
    return shape;
}

// Why the attached copy's tables are not of the program's shape; none when they are.
Result<std::optional<QString>> otherShape(Connection &connection)
{
    for (const auto &[table, expected] : copyShape()) {
        const auto info = connection.select(text("PRAGMA history_copy.table_info(%1)").arg(table));
        if (!info)
            return info.failure();
        QStringList found;
        for (const Row &column : *info)
            found << column.value(text("name")).toString()
                    + (column.value(text("pk")).toInt() != 0 ? text(" key") : QString());
        if (found != expected)
            return std::optional<QString>(text("table %1 has columns (%2), not (%3)")
                                              .arg(table, found.join(text(", ")), expected.join(text(", "))));
    }
    return std::optional<QString>();
}

// Attaching reads nothing; making the tables is the first read of the copy,
// where one the store's key does not open fails. No key: the copy takes the
// store's own, as derived for it, so that attaching costs no second
// derivation. The copy then also carries the store's salt, and the store's
// passphrase alone opens it when the store is lost.
Status attach(Connection &connection, const QString &copyPath)
{
    if (const Status attached = connection.execute(text("ATTACH DATABASE ? AS history_copy"), {copyPath}); !attached)
        return attached;
    for (const QString &statement : copyTables()) {
        if (const Status made = connection.execute(statement); !made)
            return made;
    }
    return success();
}

// A history's record: the highest id handed out in each table (what a
// writer that passed the copy by leaves), the bank its question ids name,
// and the count of its changes (what any other difference leaves).
struct Record {
    QList<qint64> sequences;
    QVariant bank;
    qint64 changes = 0;

    bool operator==(const Record &other) const
    {
        return sequences == other.sequences && changes == other.changes && bank.isNull() == other.bank.isNull()
            && bank.toString() == other.bank.toString();
    }
};

Result<Record> readRecord(Connection &connection, bool copy)
{
    QStringList parts;
    for (const Mirrored &m : kMirrored)
        parts << (copy ? text("(SELECT seq FROM history_copy.copy_sequence WHERE name = '%1')")
                       : text("(SELECT seq FROM main.sqlite_sequence WHERE name = '%1')"))
                         .arg(text(m.table));
    parts << (copy ? text("(SELECT value FROM history_copy.copy_bank WHERE key = 'last_full_sync')")
                   : text("(SELECT value FROM main.metadata WHERE key = 'last_full_sync')"));
    parts << (copy ? text("(SELECT seq FROM history_copy.copy_sequence WHERE name = '%1')")
                   : text("(SELECT seq FROM main.sqlite_sequence WHERE name = '%1')"))
                 .arg(kChangesKey);
    const auto rows = connection.select(text("SELECT ") + parts.join(text(", ")));
    if (!rows)
        return rows.failure();
    if (rows->isEmpty())
        return Failure{text("no record")};
    const QVariantList values = rows->first().values();
    Record record;
    for (qsizetype i = 0; i < qsizetype(std::size(kMirrored)); ++i)
        record.sequences << values.value(i).toLongLong();
    record.bank = values.value(std::size(kMirrored));
    record.changes = values.value(std::size(kMirrored) + 1).toLongLong();
    return record;
}

CopyExamination found(Connection &connection, CopyFinding finding, Failure why = {})
{
    detachHistoryCopy(connection);
    return CopyExamination{finding, std::move(why)};
}

} // namespace

QString historyCopyPath(const QString &storePath)
{
    return QFileInfo(storePath).absoluteDir().filePath(text(kHistoryCopyFileName));
}

void detachHistoryCopy(Connection &connection)
{
    dropTriggers(connection);
    if (historyCopyAttached(connection))
        (void)connection.execute(text("DETACH DATABASE history_copy"));
}

Result<CopyExamination> examineHistoryCopy(Connection &connection, const QString &copyPath)
{
    // The store's side first: what fails there is the store's.
    const Result<Record> store = readRecord(connection, false);
    if (!store)
        return store.failure();
    detachHistoryCopy(connection);
    if (!QFileInfo::exists(copyPath) && !QFileInfo(copyPath).isSymLink())
        return CopyExamination{CopyFinding::Missing, {}};
    if (const Status attached = attach(connection, copyPath); !attached)
        return found(connection, CopyFinding::Unusable, attached.failure());
    // The engine opens a file it may not write for reading, without a word;
    // every write of the history would then fail in the copy.
    if (connection.isReadOnly(text("history_copy")))
        return found(connection, CopyFinding::NotWritable,
                     Failure{text("attempt to write a readonly database"), SQLITE_READONLY});
    const auto shape = otherShape(connection);
    if (!shape)
        return found(connection, CopyFinding::Unusable, shape.failure());
    if (*shape)
        return found(connection, CopyFinding::OtherShape, Failure{**shape});
    const Result<Record> copy = readRecord(connection, true);
    if (!copy)
        return found(connection, CopyFinding::Unusable, copy.failure());
    if (!(*copy == *store))
        return found(connection, CopyFinding::Differs);
    for (const Trigger &trigger : triggers()) {
        if (const Status made = connection.execute(trigger.sql); !made)
            return found(connection, CopyFinding::Unusable, made.failure());
    }
    return CopyExamination{CopyFinding::InStep, {}};
}

Status writeHistoryCopy(Connection &connection, const QString &newPath)
{
    detachHistoryCopy(connection);
    if (const Status attached = attach(connection, newPath); !attached) {
        detachHistoryCopy(connection);
        return attached;
    }
    const Status filled = inTransaction(connection, [](Connection &c) -> Status {
        for (const Mirrored &m : kMirrored) {
            const QStringList columns = columnsOf(m);
            const bool answers = &m == &kMirrored[3];
            const QString sql = answers
                ? text("INSERT INTO history_copy.copy_answers (%1, subject_id) SELECT %2, q.subject_id "
                       "FROM main.practice_answers a LEFT JOIN main.likely_questions q ON q.id = a.question_id")
                      .arg(columns.join(text(", ")), prefixed(columns, text("a.")))
                : text("INSERT INTO history_copy.%1 (%2) SELECT %2 FROM main.%3")
                      .arg(text(m.copy), columns.join(text(", ")), text(m.table));
            if (const Status s = c.execute(sql); !s)
                return s;
        }
        if (const Status s = c.execute(text(
                "INSERT INTO history_copy.copy_subjects (id, name) SELECT id, name FROM main.subjects WHERE id IN "
                "(SELECT subject_id FROM history_copy.copy_answers UNION SELECT subject_id FROM history_copy.copy_setup_subjects)"));
            !s)
            return s;
        for (const Mirrored &m : kMirrored) {
            if (const Status s = c.execute(text("INSERT INTO history_copy.copy_sequence (name, seq) VALUES (?, "
                                                "coalesce((SELECT seq FROM main.sqlite_sequence WHERE name = ?), 0))"),
                                           {text(m.table), text(m.table)});
                !s)
                return s;
        }
        if (const Status s = c.execute(text("INSERT INTO history_copy.copy_sequence (name, seq) VALUES (?, "
                                            "coalesce((SELECT seq FROM main.sqlite_sequence WHERE name = ?), 0))"),
                                       {kChangesKey, kChangesKey});
            !s)
            return s;
        return c.execute(text("INSERT INTO history_copy.copy_bank (key, value) "
                              "SELECT key, value FROM main.metadata WHERE key = 'last_full_sync'"));
    });
    detachHistoryCopy(connection);
    return filled;
}

Status countChangeWithoutCopy(Connection &connection)
{
    if (const Status s = connection.execute(text("UPDATE main.sqlite_sequence SET seq = seq + 1 WHERE name = ?"), {kChangesKey});
        !s || connection.changes() > 0)
        return s;
    return connection.execute(text("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, 1)"), {kChangesKey});
}

Status markHistoryChangedWithoutCopy(Connection &connection)
{
    return inTransaction(connection, countChangeWithoutCopy);
}

Status readHistoryAlone(Connection &connection)
{
    for (const Mirrored &m : kMirrored) {
        QStringList lengths;
        for (const QString &column : columnsOf(m))
            lengths << text("length(quote(%1))").arg(column);
        // Every value of every row, summed so that nothing is kept.
        const auto read = connection.select(
            text("SELECT total(%1) FROM main.%2").arg(lengths.join(text(" + ")), text(m.table)));
        if (!read)
            return read.failure();
    }
    const auto names = connection.select(text("SELECT total(length(name)) FROM main.subjects"));
    return names ? success() : Status(names.failure());
}

bool historyCopyAttached(Connection &connection)
{
    const auto databases = connection.select(text("PRAGMA database_list"));
    if (!databases)
        return false;
    for (const Row &row : *databases) {
        if (row.value(text("name")).toString() == u"history_copy")
            return true;
    }
    return false;
}

namespace {

// The rows of the copy that can be read.
struct CopyRows {
    Rows setups, setupSubjects, sessions, answers;
    QHash<qint64, QString> subjectNames;
    QVariant bank;
};

std::optional<CopyRows> readCopy(const QString &copyPath, const QString &passphrase)
{
    DamagedFile copy(copyPath, passphrase);
    if (!copy.readable())
        return std::nullopt;
    CopyRows out;
    out.setups = copy.readableRows(text(kSetups.copy), columnsOf(kSetups));
    out.setupSubjects = copy.readableRows(text(kSetupSubjects.copy), columnsOf(kSetupSubjects));
    out.sessions = copy.readableRows(text(kSessions.copy), columnsOf(kSessions));
    out.answers = copy.readableRows(text(kAnswers.copy), columnsOf(kAnswers) << text("subject_id"));
    for (const Row &row : copy.readableRows(text("copy_subjects"), {text("id"), text("name")}))
        out.subjectNames.insert(row.value(text("id")).toLongLong(), row.value(text("name")).toString());
    for (const Row &row : copy.readableRows(text("copy_bank"), {text("key"), text("value")})) {
        if (row.value(text("key")).toString() == kBankKey)
            out.bank = row.value(text("value"));
    }
    return out;
}

// Puts the copy's rows into a store, naming its questions and subjects as
// that store can.
class Restorer {
public:
    Restorer(Connection &target, const CopyRows &copy) : m_target(target), m_copy(copy) {}

    Status run(RestoredHistory &restored)
    {
        const auto bank = m_target.select(text("SELECT value FROM metadata WHERE key = ?"), {kBankKey});
        if (!bank)
            return bank.failure();
        const QVariant targetBank = bank->isEmpty() ? QVariant() : bank->first().value(text("value"));
        // The same bank holds the same questions under the same ids; the
        // starter questions are the same under their ids in every store.
        m_sameBank = targetBank.isNull() == m_copy.bank.isNull()
            && (targetBank.isNull() || targetBank.toString() == m_copy.bank.toString());

        // A row of the store under a copy's row's id that is another row
        // (the learner's own, made after an earlier try) keeps its id; the
        // copy's row comes in under a new one, its rows following it.
        for (const Row &setup : m_copy.setups) {
            if (const Status s = restoreSetup(setup); !s)
                return s;
        }
        for (const Row &link : m_copy.setupSubjects) {
            const auto setup = parentFor(m_setupIds, text("practice_setups"), text("created_at"), m_copy.setups,
                                         link.value(text("setup_id")));
            if (!setup)
                return setup.failure();
            if (setup->isNull())
                continue;
            const auto subject = subjectFor(link.value(text("subject_id")));
            if (!subject)
                return subject.failure();
            if (subject->isNull())
                continue;
            const auto id = childId(text("practice_setup_subjects"), text("setup_id"), link.value(text("id")), *setup,
                                    m_copy.setupSubjects);
            if (!id)
                return id.failure();
            if (id->isNull())
                continue;
            if (const Status s = insert(kSetupSubjects, link,
                                        {{text("id"), *id}, {text("setup_id"), *setup}, {text("subject_id"), *subject}});
                !s)
                return s;
        }
        for (const Row &session : m_copy.sessions) {
            const QVariant copyId = session.value(text("id"));
            QVariant setup = session.value(text("setup_id"));
            if (m_setupIds.contains(setup.toLongLong()))
                setup = m_setupIds.value(setup.toLongLong());
            else if (!setup.isNull()) {
                if (const Result<bool> made = insertStandInSetup(m_target, setup); !made)
                    return made.failure();
            }
            QVariant id = copyId;
            if (exists(text("practice_sessions"), copyId)) {
                const auto same = sameRow(text("practice_sessions"), text("started_at"), m_copy.sessions, copyId);
                if (!same)
                    return same.failure();
                if (*same) {
                    m_sessionIds.insert(copyId.toLongLong(), copyId);
                    continue;
                }
                id = newId(text("practice_sessions"), m_copy.sessions);
            }
            if (const Status s = insert(kSessions, session, {{text("id"), id}, {text("setup_id"), setup}}); !s)
                return s;
            m_sessionIds.insert(copyId.toLongLong(), id);
            ++restored.sessions;
        }
        for (const Row &answer : m_copy.answers) {
            const auto session = parentFor(m_sessionIds, text("practice_sessions"), text("started_at"), m_copy.sessions,
                                           answer.value(text("session_id")));
            if (!session)
                return session.failure();
            if (session->isNull())
                continue;
            const auto id = childId(text("practice_answers"), text("session_id"), answer.value(text("id")), *session,
                                    m_copy.answers);
            if (!id)
                return id.failure();
            if (id->isNull())
                continue;
            const auto question = questionFor(answer.value(text("question_id")), answer.value(text("subject_id")));
            if (!question)
                return question.failure();
            if (const Status s = insert(kAnswers, answer,
                                        {{text("id"), *id}, {text("session_id"), *session}, {text("question_id"), *question}});
                !s)
                return s;
            ++restored.answers;
        }
        return success();
    }

private:
    bool exists(const QString &table, const QVariant &id)
    {
        if (id.isNull())
            return false;
        const auto found = m_target.select(text("SELECT 1 FROM %1 WHERE id = ?").arg(table), {id});
        return found && !found->isEmpty();
    }

    // Whether the row `id` of `table` in the store is the copy's row of that
    // id: made at the same time (`stamp`), or a stand-in for it. A row the
    // learner made under that id after a failed try is another one. A row
    // the copy lost is taken to be the store's row of its id.
    Result<bool> sameRow(const QString &table, const QString &stamp, const Rows &copyRows, const QVariant &id)
    {
        if (id.isNull())
            return false;
        QHash<qint64, bool> &known = m_same[table];
        const qint64 key = id.toLongLong();
        if (const auto it = known.constFind(key); it != known.cend())
            return *it;
        QHash<qint64, QVariant> &stamps = m_stamps[table];
        if (stamps.isEmpty()) {
            for (const Row &row : copyRows)
                stamps.insert(row.value(text("id")).toLongLong(), row.value(stamp));
        }
        const auto stored = m_target.select(text("SELECT %1 FROM %2 WHERE id = ?").arg(stamp, table), {id});
        if (!stored)
            return stored.failure();
        bool same = false;
        if (!stored->isEmpty()) {
            const QVariant mine = stored->first().value(stamp);
            same = !stamps.contains(key) || mine.isNull() || mine == stamps.value(key);
        }
        known.insert(key, same);
        return same;
    }

    Status insert(const Mirrored &m, const Row &row, const QHash<QString, QVariant> &replaced)
    {
        const QStringList columns = columnsOf(m);
        QVariantList values;
        QStringList marks;
        for (const QString &column : columns) {
            values << (replaced.contains(column) ? replaced.value(column) : row.value(column));
            marks << text("?");
        }
        return m_target.execute(text("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(text(m.table), columns.join(text(", ")), marks.join(text(", "))),
                                values);
    }

    // The store's id for the row `copyId` of a parent table: where the copy's
    // row went in (`moved`), or the store's row of that id when it is the
    // same row; none when the copy's row stays out.
    Result<QVariant> parentFor(const QHash<qint64, QVariant> &moved, const QString &table, const QString &stamp,
                               const Rows &copyRows, const QVariant &copyId)
    {
        if (copyId.isNull())
            return QVariant();
        if (const auto it = moved.constFind(copyId.toLongLong()); it != moved.cend())
            return *it;
        const auto same = sameRow(table, stamp, copyRows, copyId);
        if (!same)
            return same.failure();
        return *same ? copyId : QVariant();
    }

    // The id a copy's row of `table` goes in under, now that its parent is
    // the store's `parent`: its own, or a new one when another row holds
    // it; none when the store already holds this very row.
    Result<QVariant> childId(const QString &table, const QString &parentColumn, const QVariant &copyId,
                             const QVariant &parent, const Rows &copyRows)
    {
        const auto held = m_target.select(text("SELECT %1 FROM %2 WHERE id = ?").arg(parentColumn, table), {copyId});
        if (!held)
            return held.failure();
        if (held->isEmpty())
            return copyId;
        if (held->first().value(parentColumn) == parent)
            return QVariant();
        return QVariant(newId(table, copyRows));
    }

    // An id above every id of the store and of the copy in `table`, so that
    // a row moved there takes no place another copy's row needs.
    qint64 newId(const QString &table, const Rows &copyRows)
    {
        qint64 &next = m_next[table];
        if (next == 0) {
            for (const Row &row : copyRows)
                next = qMax(next, row.value(text("id")).toLongLong());
            const auto max = m_target.select(text("SELECT coalesce(max(id), 0) FROM %1").arg(table));
            if (max && !max->isEmpty())
                next = qMax(next, max->first().values().value(0).toLongLong());
        }
        return ++next;
    }

    // A setup the salvage kept only as a stand-in (its row was lost while a
    // session naming it was read) gets its own values back.
    Status restoreSetup(const Row &setup)
    {
        const QVariant id = setup.value(text("id"));
        const auto stored =
            m_target.select(text("SELECT num_questions, class_level FROM practice_setups WHERE id = ?"), {id});
        if (!stored)
            return stored.failure();
        if (stored->isEmpty()) {
            m_setupIds.insert(id.toLongLong(), id);
            return insert(kSetups, setup, {});
        }
        const Row &row = stored->first();
        if (!row.value(text("num_questions")).isNull() || !row.value(text("class_level")).isNull()) {
            const auto same = sameRow(text("practice_setups"), text("created_at"), m_copy.setups, id);
            if (!same)
                return same.failure();
            const QVariant to = *same ? id : QVariant(newId(text("practice_setups"), m_copy.setups));
            m_setupIds.insert(id.toLongLong(), to);
            return *same ? success() : insert(kSetups, setup, {{text("id"), to}});
        }
        m_setupIds.insert(id.toLongLong(), id);
        QStringList sets;
        QVariantList values;
        for (const QString &column : columnsOf(kSetups).mid(1)) {
            sets << column + text(" = ?");
            values << setup.value(column);
        }
        values << id;
        return m_target.execute(text("UPDATE practice_setups SET %1 WHERE id = ?").arg(sets.join(text(", "))), values);
    }

    qint64 freeId(const QString &table, const QVariant &wanted)
    {
        if (!wanted.isNull() && !exists(table, wanted))
            return wanted.toLongLong();
        const auto max = m_target.select(text("SELECT coalesce(max(id), 0) + 1 FROM %1").arg(table));
        return max && !max->isEmpty() ? max->first().values().value(0).toLongLong() : 0;
    }

    Result<QVariant> subjectFor(const QVariant &copyId)
    {
        if (copyId.isNull())
            return QVariant();
        const qint64 key = copyId.toLongLong();
        if (m_subjects.contains(key))
            return m_subjects.value(key);
        QVariant id;
        const QString name = m_copy.subjectNames.value(key);
        if (m_sameBank && exists(text("subjects"), copyId)) {
            id = copyId;
        } else if (const auto named = m_target.select(text("SELECT id FROM subjects WHERE name = ?"), {name});
                   named && !named->isEmpty() && !name.isEmpty()) {
            id = named->first().value(text("id"));
        } else {
            const qint64 standIn = freeId(text("subjects"), copyId);
            const Result<bool> made = insertStandInSubject(m_target, standIn, name);
            if (!made)
                return made.failure();
            if (*made)
                id = standIn;
        }
        m_subjects.insert(key, id);
        return id;
    }

    // A stand-in question has no text and is never drawn for practice: the
    // history names it until the next download brings the real one, or a
    // submission that holds the question itself stores it in its place.
    Result<QVariant> questionFor(const QVariant &copyId, const QVariant &copySubject)
    {
        const qint64 key = copyId.toLongLong();
        if (m_questions.contains(key))
            return m_questions.value(key);
        if (m_sameBank && exists(text("likely_questions"), copyId)) {
            m_questions.insert(key, copyId);
            return copyId;
        }
        const auto subject = subjectFor(copySubject);
        if (!subject)
            return subject.failure();
        const qint64 id = freeId(text("likely_questions"), copyId);
        if (const Result<bool> made = insertStandInQuestion(m_target, id, *subject); !made)
            return made.failure();
        m_questions.insert(key, id);
        return QVariant(id);
    }

    Connection &m_target;
    const CopyRows &m_copy;
    bool m_sameBank = false;
    QHash<qint64, QVariant> m_subjects;
    QHash<qint64, QVariant> m_questions;
    QHash<QString, QHash<qint64, bool>> m_same;
    QHash<qint64, QVariant> m_setupIds;   // the copy's setup id -> the store's
    QHash<qint64, QVariant> m_sessionIds; // the copy's session id -> the store's
    QHash<QString, qint64> m_next;
    QHash<QString, QHash<qint64, QVariant>> m_stamps;
};

// Raises the store's record of handed-out ids to the copy's highest, so
// that nothing the learner stores meanwhile takes an id of the copy's rows.
Status reserveIds(Connection &target, const CopyRows &copy)
{
    const std::pair<const Mirrored *, const Rows *> tables[] = {
        {&kSetups, &copy.setups}, {&kSetupSubjects, &copy.setupSubjects}, {&kSessions, &copy.sessions}, {&kAnswers, &copy.answers}};
    return inTransaction(target, [&tables](Connection &c) -> Status {
        for (const auto &[m, rows] : tables) {
            qint64 highest = 0;
            for (const Row &row : *rows)
                highest = qMax(highest, row.value(text("id")).toLongLong());
            if (highest == 0)
                continue;
            const QString table = text(m->table);
            if (const Status s = c.execute(text("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {highest, table});
                !s)
                return s;
            if (c.changes() > 0)
                continue;
            if (const Status s = c.execute(text("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, highest}); !s)
                return s;
        }
        return success();
    });
}

} // namespace

RestoredHistory restoreHistoryFromCopy(Connection &target, const QString &copyPath, const QString &passphrase)
{
    RestoredHistory restored;
    const std::optional<CopyRows> copy = readCopy(copyPath, passphrase);
    if (!copy) {
        logLine(text("Nothing could be taken from the history copy ") + copyPath);
        return restored;
    }
    restored.readable = true;
    (void)target.execute(text("PRAGMA foreign_keys = ON"));
    // The copy's ids are reserved first, in a transaction of their own that
    // stays when the rows cannot be stored, so that nothing the learner
    // stores meanwhile takes them. A reservation that fails is the restore's
    // failure: the copy stays to be taken over.
    if (const Status reserved = reserveIds(target, *copy); !reserved) {
        logLine(text("The history copy's ids could not be reserved: ") + reserved.error());
        restored.failure = reserved.failure();
        return restored;
    }
    const Status done = inTransaction(target, [&](Connection &c) { return Restorer(c, *copy).run(restored); });
    if (!done) {
        logLine(text("The history copy could not be taken over: ") + done.error());
        restored.sessions = 0;
        restored.answers = 0;
        restored.failure = done.failure();
        return restored;
    }
    logLine(text("Took %1 practice sessions and %2 answers from the history copy").arg(restored.sessions).arg(restored.answers));
    return restored;
}

} // namespace tavimo::db
