#include "database/recovery.h"

#include "database/row_restorer.h"
#include "platform/logging.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <optional>

namespace tavimo::db {
namespace {

constexpr int kBatch = 200;
// More than the rows of one damaged page.
constexpr int kOneByOne = 512;
// How far past a damaged stretch to look for readable rows when the file no
// longer says how many rows a table had.
constexpr qint64 kProbeWithoutBound = 5000;

// A page that fails its check leaves the engine's connection unusable for
// good, so the reader opens a new connection after every failure. Deriving
// the key from the passphrase anew each time would take a good part of a
// second; the key is derived once here (the engine's own derivation for
// this file format) and handed to every connection in its raw form.
QByteArray rawKeyFor(const QString &path, const QString &passphrase)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(16);
    if (salt.size() != 16)
        return {};
    const QByteArray pass = passphrase.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), 256000, EVP_sha512(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return "x'" + key.toHex() + salt.toHex() + "'";
}

class DamagedReader {
public:
    DamagedReader(QString path, QByteArray key) : m_path(std::move(path)), m_key(std::move(key)) {}

    Result<Rows> select(const QString &sql, const QVariantList &params = {})
    {
        if (!m_connection) {
            auto opened = Connection::open(m_path);
            if (!opened)
                return opened.failure();
            m_connection = std::move(opened).value();
            if (const Status keyed = m_connection->setKey(m_key); !keyed) {
                m_connection.reset();
                return keyed.failure();
            }
            // Lets the engine read a file shorter than its header says (a
            // truncated copy) instead of refusing it whole. Nothing is
            // written through this connection.
            (void)m_connection->execute(QString::fromUtf8("PRAGMA writable_schema = ON"));
        }
        auto rows = m_connection->select(sql, params);
        if (!rows)
            m_connection.reset();
        return rows;
    }

private:
    QString m_path;
    QByteArray m_key;
    std::unique_ptr<Connection> m_connection;
};

QStringList columnsOf(const Result<Rows> &info)
{
    QStringList names;
    if (info) {
        for (const Row &row : *info)
            names << row.value(QString::fromUtf8("name")).toString();
    }
    return names;
}

std::optional<qint64> highestId(DamagedReader &reader, const QString &table, const QString &key)
{
    const auto seq = reader.select(QString::fromUtf8("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table});
    if (seq && !seq->isEmpty())
        return seq->first().values().value(0).toLongLong();
    const auto max = reader.select(QString::fromUtf8("SELECT max(%1) FROM %2").arg(key, table));
    if (max && !max->isEmpty() && !max->first().values().value(0).isNull())
        return max->first().values().value(0).toLongLong();
    return std::nullopt;
}

// The rows of one table that can still be read, in the columns both files have.
struct TableRows {
    QString table;
    QStringList columns;
    Rows rows;
};

// `wanted` names the columns to read, of those the table has.
TableRows readableRows(DamagedReader &reader, const QString &table, const QStringList &wanted)
{
    TableRows out{table, {}, {}};
    const QString infoSql = QString::fromUtf8("PRAGMA table_info(%1)").arg(table);
    // Rows are walked in the order of their id; a table without one (the
    // key-value table) is walked by its row number, which it keeps as well.
    const QString key = wanted.contains(QString::fromUtf8("id")) ? QString::fromUtf8("id") : QString::fromUtf8("rowid");
    const QStringList found = columnsOf(reader.select(infoSql));
    if (key == QLatin1String("id") && !found.contains(key))
        return out;
    QStringList columns{key};
    for (const QString &name : found) {
        if (name != key && wanted.contains(name))
            columns << name;
    }
    out.columns = columns;
    const std::optional<qint64> bound = highestId(reader, table, key);
    const QString list = columns.join(QString::fromUtf8(", "));
    const QString batchSql = QString::fromUtf8("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT %4")
                                 .arg(list, table, key)
                                 .arg(kBatch);
    const QString oneSql = QString::fromUtf8("SELECT %1 FROM %2 WHERE %3 = ?").arg(list, table, key);
    auto keep = [&out](const Rows &rows) { out.rows << rows; };

    // The first id past `after` whose lookup reads again, its row kept;
    // none when every lookup up to `limit` fails. The ids just past the
    // damage are tried one by one, which covers a damaged page of rows;
    // further on the search leaps and halves, so that a table with far-apart
    // ids does not cost a new connection per id.
    auto firstReadableAfter = [&](qint64 after, qint64 limit) -> std::optional<qint64> {
        auto readable = [&](qint64 id) { return bool(reader.select(oneSql, {id})); };
        qint64 id = after + 1;
        // An id that holds no row tells nothing of where the damage ends:
        // going on from it would meet the same damaged page again.
        for (int i = 0; i < kOneByOne && id <= limit; ++i, ++id) {
            if (const auto one = reader.select(oneSql, {id}); one && !one->isEmpty()) {
                keep(*one);
                return id;
            }
        }
        qint64 failed = id - 1;
        qint64 hit = 0;
        for (qint64 step = 1;; step *= 2) {
            if (failed >= limit)
                return std::nullopt;
            const qint64 probe = qMin(failed + step, limit);
            if (readable(probe)) {
                hit = probe;
                break;
            }
            failed = probe;
        }
        while (hit - failed > 1) {
            const qint64 middle = failed + (hit - failed) / 2;
            (readable(middle) ? hit : failed) = middle;
        }
        if (const auto one = reader.select(oneSql, {hit}))
            keep(*one);
        return hit;
    };

    qint64 after = 0;
    for (;;) {
        const auto batch = reader.select(batchSql, {after});
        if (batch) {
            keep(*batch);
            if (batch->size() < kBatch)
                return out;
            after = batch->last().values().value(0).toLongLong();
            continue;
        }
        const auto next = firstReadableAfter(after, bound ? *bound : after + kProbeWithoutBound);
        if (!next)
            return out;
        after = *next;
    }
}

TableRows readableRows(DamagedReader &reader, Connection &target, const QString &table)
{
    return readableRows(reader, table, RowRestorer(target, table).columns());
}

// The key the engine derives for the file at `path` from `passphrase`, or
// the passphrase itself where that derivation does not open it; empty when
// neither does.
QByteArray keyThatOpens(const QString &path, const QString &passphrase)
{
    const QByteArray key = rawKeyFor(path, passphrase);
    if (!key.isEmpty() && DamagedReader(path, key).select(QString::fromUtf8("SELECT count(*) FROM sqlite_master")))
        return key;
    // Not the usual key derivation: every new connection derives it again.
    if (DamagedReader(path, passphrase.toUtf8()).select(QString::fromUtf8("SELECT count(*) FROM sqlite_master")))
        return passphrase.toUtf8();
    return {};
}

} // namespace

struct DamagedFile::Reader {
    DamagedReader reader;
};

DamagedFile::DamagedFile(const QString &path, const QString &passphrase)
{
    if (!QFileInfo(path).isFile())
        return;
    const QByteArray key = keyThatOpens(path, passphrase);
    if (!key.isEmpty())
        m_reader = std::make_unique<Reader>(Reader{DamagedReader(path, key)});
}

DamagedFile::~DamagedFile() = default;

Rows DamagedFile::readableRows(const QString &table, const QStringList &columns)
{
    if (!m_reader)
        return {};
    return tavimo::db::readableRows(m_reader->reader, table, columns).rows;
}

int RecoveredRows::total() const
{
    int sum = 0;
    for (int n : copied)
        sum += n;
    return sum;
}

const QStringList &recoverableTables()
{
    static const QStringList tables = {
        QString::fromUtf8("users"),
        QString::fromUtf8("practice_setups"),
        QString::fromUtf8("practice_setup_subjects"),
        QString::fromUtf8("practice_sessions"),
        QString::fromUtf8("practice_answers"),
    };
    return tables;
}

namespace {

// The references a recovered row may name, and the table each one names.
struct Reference {
    const char *table;
    const char *column;
    const char *parent;
};

const Reference kReferences[] = {
    {"likely_questions", "subject_id", "subjects"},
    {"practice_setup_subjects", "setup_id", "practice_setups"},
    {"practice_setup_subjects", "subject_id", "subjects"},
    {"practice_sessions", "setup_id", "practice_setups"},
    {"practice_answers", "session_id", "practice_sessions"},
    {"practice_answers", "question_id", "likely_questions"},
};

// A row whose parent was on a damaged page keeps its place under a plain
// stand-in for that parent, until the next download brings the real one
// (it replaces the bank and clears the history). A session has no stand-in:
// its time and score cannot be told, and its answers mean nothing without them.
class StandIns {
public:
    explicit StandIns(Connection &target) : m_target(target) {}

    // Makes the missing parents of `row` of `table`; false when one is
    // missing that has no stand-in, or none is missing (the row fails for
    // another reason).
    bool supplyParents(const QString &table, const Row &row)
    {
        bool made = false;
        for (const Reference &ref : kReferences) {
            if (table != QLatin1String(ref.table))
                continue;
            const QVariant id = row.value(QString::fromUtf8(ref.column));
            if (id.isNull() || exists(QString::fromUtf8(ref.parent), id))
                continue;
            if (!make(QString::fromUtf8(ref.parent), id))
                return false;
            made = true;
        }
        return made;
    }

    const QMap<QString, int> &made() const { return m_made; }

private:
    bool exists(const QString &table, const QVariant &id)
    {
        const auto found = m_target.select(QString::fromUtf8("SELECT 1 FROM %1 WHERE id = ?").arg(table), {id});
        return found && !found->isEmpty();
    }

    bool make(const QString &table, const QVariant &id)
    {
        bool made = false;
        if (table == QLatin1String("subjects")) {
            const Result<bool> inserted = insertStandInSubject(m_target, id);
            made = inserted && *inserted;
        } else if (table == QLatin1String("likely_questions")) {
            const Result<bool> inserted = insertStandInQuestion(m_target, id);
            made = inserted && *inserted;
        } else if (table == QLatin1String("practice_setups")) {
            const Result<bool> inserted = insertStandInSetup(m_target, id);
            made = inserted && *inserted;
        }
        if (made)
            ++m_made[table];
        return made;
    }

    Connection &m_target;
    QMap<QString, int> m_made;
};

// Inserts the rows into `target`; answers how many it took. The references
// are enforced: a row whose parent is missing gets a stand-in for it where
// there is one, or stays behind.
int insertRows(Connection &target, const TableRows &rows, StandIns &standIns,
               RowRestorer::Existing existing = RowRestorer::Existing::Kept)
{
    if (rows.columns.isEmpty())
        return 0;
    RowRestorer restorer(target, rows.table);
    int copied = 0;
    for (const Row &row : rows.rows) {
        Result<bool> taken = restorer.restore(row, existing);
        if (!taken && standIns.supplyParents(rows.table, row))
            taken = restorer.restore(row, existing);
        if (taken && *taken)
            ++copied;
    }
    return copied;
}

int copyTable(DamagedReader &reader, Connection &target, const QString &table, StandIns &standIns)
{
    return insertRows(target, readableRows(reader, target, table), standIns);
}

// Whether the damaged file's bank is the seed, which the fresh file holds
// whole: no download has left its time, and every row of the bank that can
// still be read is the seed's row of the same id. A bank of which nothing
// can be read tells nothing, and is not taken for the seed.
bool bankIsSeed(DamagedReader &reader, Connection &target, const TableRows &subjects, const TableRows &questions)
{
    const auto synced = reader.select(QString::fromUtf8("SELECT 1 FROM metadata WHERE key = 'last_full_sync'"));
    if (synced && !synced->isEmpty())
        return false;
    if (subjects.rows.isEmpty() && questions.rows.isEmpty())
        return false;
    auto sameAsSeed = [&target](const TableRows &rows, const QStringList &columns) {
        const QString sql = QString::fromUtf8("SELECT %1 FROM %2 WHERE id = ?")
                                .arg(columns.join(QString::fromUtf8(", ")), rows.table);
        for (const Row &row : rows.rows) {
            const auto seed = target.select(sql, {row.value(QString::fromUtf8("id"))});
            if (!seed || seed->isEmpty())
                return false;
            for (const QString &column : columns) {
                if (seed->first().value(column) != row.value(column))
                    return false;
            }
        }
        return true;
    };
    return sameAsSeed(subjects, {QString::fromUtf8("name"), QString::fromUtf8("code")})
        && sameAsSeed(questions, {QString::fromUtf8("subject_id"), QString::fromUtf8("question_text"),
                                  QString::fromUtf8("correct_option")});
}

// The history's answers and setup subjects name questions and subjects by
// their ids. A bank that is the seed stays whole in the fresh file, which
// has the same seed under the same ids. A downloaded bank comes back in place
// of the seed, as far as it can be read, so that the history names the same
// questions as before. When not one of its questions can be read, the seed
// stays and nothing of the history is attached to it.
bool copyContent(DamagedReader &reader, Connection &target, RecoveredRows &result, StandIns &standIns)
{
    const QString subjectsTable = QString::fromUtf8("subjects");
    const QString questionsTable = QString::fromUtf8("likely_questions");
    const QString metadataTable = QString::fromUtf8("metadata");
    const TableRows subjects = readableRows(reader, target, subjectsTable);
    const TableRows questions = readableRows(reader, target, questionsTable);
    if (bankIsSeed(reader, target, subjects, questions)) {
        // The fresh seed gave its rows new uuids; the rows that can be read
        // take back their own, so that a question a running session holds
        // is the same question in the new file.
        result.copied.insert(subjectsTable, insertRows(target, subjects, standIns, RowRestorer::Existing::Overwritten));
        result.copied.insert(questionsTable, insertRows(target, questions, standIns, RowRestorer::Existing::Overwritten));
        result.copied.insert(metadataTable, copyTable(reader, target, metadataTable, standIns));
        logLine(QString::fromUtf8("The earlier question bank is the starter questions - they stay whole"));
        return true;
    }
    if (!target.execute(QString::fromUtf8("SAVEPOINT content")))
        return false;
    // Nothing refers to the seed yet; its questions go with its subjects.
    if (!target.execute(QString::fromUtf8("DELETE FROM subjects"))
        || !target.execute(QString::fromUtf8("DELETE FROM likely_questions"))) {
        (void)target.execute(QString::fromUtf8("ROLLBACK TO content; RELEASE content"));
        return false;
    }
    result.copied.insert(subjectsTable, insertRows(target, subjects, standIns));
    result.copied.insert(questionsTable, insertRows(target, questions, standIns));
    if (result.copied.value(questionsTable) == 0) {
        (void)target.execute(QString::fromUtf8("ROLLBACK TO content; RELEASE content"));
        result.copied.insert(subjectsTable, 0);
        result.copied.insert(questionsTable, 0);
        logLine(QString::fromUtf8("No questions could be recovered - the starter questions stay"));
        return false;
    }
    result.copied.insert(metadataTable, copyTable(reader, target, metadataTable, standIns));
    (void)target.execute(QString::fromUtf8("RELEASE content"));
    for (const QString &table : {subjectsTable, questionsTable, metadataTable})
        logLine(QString::fromUtf8("Recovered %1 rows of %2").arg(result.copied.value(table)).arg(table));
    return true;
}

bool refersToContent(const QString &table)
{
    return table == QLatin1String("practice_setup_subjects") || table == QLatin1String("practice_answers");
}

} // namespace

QString standInUuid(const QVariant &id)
{
    return kStandInUuidPrefix + QString::fromUtf8("%1").arg(id.toLongLong(), 12, 16, QLatin1Char('0'));
}

bool isStandInUuid(const QString &uuid)
{
    return uuid.startsWith(kStandInUuidPrefix);
}

namespace {

Result<bool> holdsId(Connection &connection, const char *table, const QVariant &id)
{
    const auto present = connection.select(QString::fromUtf8("SELECT 1 FROM %1 WHERE id = ?").arg(QLatin1String(table)), {id});
    if (!present)
        return present.failure();
    return !present->isEmpty();
}

} // namespace

Result<bool> insertStandInSubject(Connection &connection, const QVariant &id, const QString &name)
{
    const Result<bool> present = holdsId(connection, "subjects", id);
    if (!present || *present)
        return present ? Result<bool>(false) : Result<bool>(present.failure());
    // Names are unique: a name another subject holds gives way to the one
    // for a subject that cannot be found, numbered when that is taken too.
    QStringList names;
    if (!name.isEmpty())
        names << name;
    names << kUnknownSubject;
    for (int number = 1;;) {
        const QString candidate =
            names.isEmpty() ? QString::fromUtf8("%1 %2").arg(kUnknownSubject).arg(++number) : names.takeFirst();
        const auto taken = connection.select(QString::fromUtf8("SELECT 1 FROM subjects WHERE name = ?"), {candidate});
        if (!taken)
            return taken.failure();
        if (!taken->isEmpty())
            continue;
        // Inactive: no list to choose from offers it, as it has nothing of
        // its own to practise.
        const Status added = connection.execute(
            QString::fromUtf8("INSERT INTO subjects (id, uuid, name, is_active, synced) VALUES (?, ?, ?, 0, 0)"),
            {id, standInUuid(id), candidate});
        if (!added)
            return added.failure();
        return true;
    }
}

Result<bool> insertStandInQuestion(Connection &connection, const QVariant &id, const QVariant &subjectId)
{
    const Result<bool> present = holdsId(connection, "likely_questions", id);
    if (!present || *present)
        return present ? Result<bool>(false) : Result<bool>(present.failure());
    // Inactive and without text: never drawn for practice nor offered in
    // the question bank.
    const Status added = connection.execute(
        QString::fromUtf8("INSERT INTO likely_questions (id, uuid, subject_id, class_level, exam_category, "
                          "question_text, option_a, option_b, option_c, option_d, correct_option, is_active, synced) "
                          "VALUES (?, ?, ?, '', '', '', '', '', '', '', '', 0, 0)"),
        {id, standInUuid(id), subjectId});
    if (!added)
        return added.failure();
    return true;
}

Result<bool> insertStandInSetup(Connection &connection, const QVariant &id)
{
    const Result<bool> present = holdsId(connection, "practice_setups", id);
    if (!present || *present)
        return present ? Result<bool>(false) : Result<bool>(present.failure());
    const Status added = connection.execute(QString::fromUtf8("INSERT INTO practice_setups (id) VALUES (?)"), {id});
    if (!added)
        return added.failure();
    return true;
}

RecoveredRows recoverRows(const QString &damagedPath, const QString &passphrase, Connection &target)
{
    RecoveredRows result;
    const QByteArray key = keyThatOpens(damagedPath, passphrase);
    if (key.isEmpty()) {
        logLine(QString::fromUtf8("Nothing could be recovered from ") + damagedPath);
        return result;
    }
    result.readable = true;
    DamagedReader reader(damagedPath, key);
    // Set before the transaction, where the engine would ignore it: an answer
    // is kept only with its session and question, a setup subject only with
    // its setup and subject.
    (void)target.execute(QString::fromUtf8("PRAGMA foreign_keys = ON"));
    (void)target.execute(QString::fromUtf8("BEGIN TRANSACTION"));
    StandIns standIns(target);
    const bool ownContent = copyContent(reader, target, result, standIns);
    for (const QString &table : recoverableTables()) {
        const int copied = ownContent || !refersToContent(table) ? copyTable(reader, target, table, standIns) : 0;
        result.copied.insert(table, copied);
        logLine(QString::fromUtf8("Recovered %1 rows of %2").arg(copied).arg(table));
    }
    for (auto it = standIns.made().cbegin(); it != standIns.made().cend(); ++it)
        logLine(QString::fromUtf8("Kept %1 stand-in rows of %2 for readable rows that name them").arg(it.value()).arg(it.key()));
    if (const Status committed = target.execute(QString::fromUtf8("COMMIT")); !committed) {
        (void)target.execute(QString::fromUtf8("ROLLBACK"));
        logLine(QString::fromUtf8("What was recovered could not be saved: ") + committed.error());
        result.failure = committed.failure();
        result.copied.clear();
    }
    return result;
}

} // namespace tavimo::db
