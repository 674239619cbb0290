/*
 * Runs SQL on one engine handle and turns each engine result code into a Status, Result or Failure
 * for the caller. A Connection comes from open(), takes its key through setKey() before any
 * statement reads the file, and then serves execute() and select(). Both compile the text, bind
 * through bindAll() and step until the engine reports the end, while Statement releases the
 * compiled form on every way out. Failures keep the engine's code, which isUnreadableFile() later
 * sorts into damage or something else.
 */
#include "database/connection.h"

#include <sqlite3.h>

namespace tavimo::db {
namespace {

// Finalizes on every return path, since a statement left open would make close() fail as busy.
// Finalizing a null pointer does nothing, so a failed prepare needs no special case.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// SQLITE_MISUSE marks a caller's mistake, so isUnreadableFile() does not take it for a damaged
// file.
Failure bindError(QString message)
{
    return Failure{std::move(message), SQLITE_MISUSE};
}

// Binds params to the placeholders in order; the counts must match.
std::optional<Failure> bindAll(sqlite3_stmt *stmt, const QVariantList &params)
{
    // The engine would run an unbound placeholder as NULL without complaint, so a statement with 3
    // placeholders and 2 values is refused here, before it can write anything.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size())
        return bindError(QStringLiteral("statement has %1 parameters but %2 values were given")
                             .arg(expected)
                             .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        // Engine parameters count from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        // An invalid variant lands here too, which is how a key missing from an answer map becomes
        // NULL.
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                // The engine's integers are signed: 9223372036854775807 still fits, while one more
                // would wrap to a negative number.
                if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                    return bindError(QStringLiteral("value %1 does not fit a 64-bit integer").arg(index));
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            case QMetaType::QString: {
                const QByteArray utf8 = v.toString().toUtf8();
                // SQLITE_TRANSIENT has the engine take its own copy, because utf8 is gone at the
                // end of this case, before the statement is stepped.
                rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                return bindError(QStringLiteral("parameter %1 has an unsupported type %2")
                                     .arg(index)
                                     .arg(QString::fromLatin1(v.typeName())));
            }
        }
        if (rc != SQLITE_OK)
            return Failure{QString::fromUtf8(sqlite3_errstr(rc)), rc};
    }
    return std::nullopt;
}

QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    // NULL becomes an invalid variant, which bindAll() binds as NULL again.
    default:
        return QVariant();
    }
}

// True when the text holds nothing but blanks and comments.
bool onlyBlanksAndComments(sqlite3 *db, const char *tail)
{
    while (tail && *tail) {
        sqlite3_stmt *next = nullptr;
        const char *rest = nullptr;
        // Compiles the tail without running it. Blanks or a comment give SQLITE_OK and no
        // statement, so a tail of " -- done" passes; text that does not compile counts as a
        // further statement.
        if (sqlite3_prepare_v2(db, tail, -1, &next, &rest) != SQLITE_OK)
            return false;
        if (next) {
            sqlite3_finalize(next);
            return false;
        }
        // No progress would mean an endless loop.
        if (rest == tail)
            break;
        tail = rest;
    }
    return true;
}

} // namespace

Connection::~Connection()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

Result<std::unique_ptr<Connection>> Connection::open(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The engine usually hands back a handle even when opening fails; the message is read from
        // it before it is closed.
        Failure error{db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)), rc};
        sqlite3_close_v2(db);
        return error;
    }
    sqlite3_extended_result_codes(db, 1);
    // A save that meets a brief lock (a backup tool, a second connection)
    // waits for it rather than failing with "database is locked".
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db));
}

// The message belongs to the handle's latest call, so this must run before another engine call
// replaces it.
Failure Connection::lastError(int rc) const
{
    return Failure{m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc)), rc};
}

Status Connection::execute(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        return Failure{QStringLiteral("database connection is closed"), SQLITE_MISUSE};
    const QByteArray text = sql.toUtf8();
    if (params.isEmpty()) {
        char *message = nullptr;
        const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            // The text is copied into the Failure before sqlite3_free() releases it.
            Failure error{QString::fromUtf8(message ? message : sqlite3_errstr(rc)), sqlite3_extended_errcode(m_db)};
            sqlite3_free(message);
            return error;
        }
        return success();
    }
    Statement s;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, &tail);
    if (rc != SQLITE_OK)
        return lastError(rc);
    if (!s.stmt)
        return Failure{QStringLiteral("no statement to run"), SQLITE_MISUSE};
    if (!onlyBlanksAndComments(m_db, tail))
        return Failure{QStringLiteral("only one statement may run with parameters"), SQLITE_MISUSE};
    if (auto error = bindAll(s.stmt, params))
        return *error;
    // Rows, such as those of a RETURNING clause, are dropped, but stepping must go on to
    // SQLITE_DONE for the statement to finish.
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return lastError(sqlite3_extended_errcode(m_db));
    return success();
}

Result<Rows> Connection::select(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        return Failure{QStringLiteral("database connection is closed"), SQLITE_MISUSE};
    const QByteArray text = sql.toUtf8();
    Statement s;
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, nullptr);
    if (rc != SQLITE_OK)
        return lastError(rc);
    if (!s.stmt)
        return Failure{QStringLiteral("no statement to run"), SQLITE_MISUSE};
    if (auto error = bindAll(s.stmt, params))
        return *error;
    const int count = sqlite3_column_count(s.stmt);
    // One list of names is shared by all rows of the result; Row::set() replaces it rather than
    // changing it.
    auto columns = std::make_shared<QStringList>();
    columns->reserve(count);
    for (int i = 0; i < count; ++i)
        columns->append(QString::fromUtf8(sqlite3_column_name(s.stmt, i)));
    Rows rows;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(columnValue(s.stmt, i));
        rows.append(Row(columns, std::move(values)));
    }
    // A failure halfway discards the rows already read, so a caller does not mistake part of a
    // result for the whole.
    if (rc != SQLITE_DONE)
        return lastError(sqlite3_extended_errcode(m_db));
    return rows;
}

Status Connection::setKey(const QByteArray &passphrase)
{
    if (!m_db)
        return Failure{QStringLiteral("database connection is closed"), SQLITE_MISUSE};
    // A wrong key is not noticed here; it shows at the first read of the file, typically as
    // SQLITE_NOTADB.
    const int rc = sqlite3_key(m_db, passphrase.constData(), int(passphrase.size()));
    if (rc != SQLITE_OK)
        return lastError(rc);
    return success();
}

bool Connection::isReadOnly(const QString &name) const
{
    // The engine answers -1 for a name it does not know, so an unattached database gives false, as
    // a closed connection does.
    return m_db && sqlite3_db_readonly(m_db, name.toUtf8().constData()) == 1;
}

// A failed INSERT leaves the earlier id in place, so use this only after a success.
qint64 Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

// runOnStore() compares this before and after its work to tell whether anything was written.
qint64 Connection::totalChanges() const
{
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

Status Connection::close()
{
    if (!m_db)
        return success();
    // Refuses with SQLITE_BUSY while a statement is unfinalized. The handle is then kept, so
    // isOpen() stays true and close() can be tried again.
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK)
        return lastError(rc);
    m_db = nullptr;
    return success();
}

bool isUnreadableFile(const Failure &error)
{
    // The low byte holds the primary code: extended code 267 & 0xff gives 11, SQLITE_CORRUPT.
    const int primary = error.code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void Row::set(const QString &column, const QVariant &value)
{
    const qsizetype i = m_columns->indexOf(column);
    if (i >= 0) {
        m_values[i] = value;
        return;
    }
    // Other rows may share the old list, so a new column goes into a copy. Adding "c" to one row
    // of a, b gives that row three names and leaves its siblings with two.
    auto columns = std::make_shared<QStringList>(*m_columns);
    columns->append(column);
    m_columns = std::move(columns);
    m_values.append(value);
}

// The connection must stay open until this call returns, so a caller on another thread has to keep
// close() and destruction from overlapping it.
void Connection::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
}

} // namespace tavimo::db
