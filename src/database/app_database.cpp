#include "database/app_database.h"

#include "database/copy_policy.h"
#include "database/free_space.h"
#include "database/store_life.h"
#include "database/store_opening.h"
#include "database/worker_transaction.h"
#include "platform/clock.h"
#include "platform/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace tavimo::db {

StoreEvents &AppDatabase::events()
{
    static StoreEvents events;
    return events;
}

QCoro::Task<Status> AppDatabase::checkWritable()
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    Connection &connection = **db;
    // One row in a transaction that is rolled back: the engine must reach the
    // file and make its journal beside it, so a read-only file, a folder that
    // takes no new file and a full disk all refuse it, and nothing stays.
    Status written = connection.execute(QString::fromUtf8("BEGIN TRANSACTION"));
    if (written) {
        written = connection.execute(QString::fromUtf8("INSERT OR REPLACE INTO metadata (key, value) VALUES (?, ?)"),
                                     {QString::fromUtf8("write_check"), nowIsoLocal()});
        (void)connection.execute(QString::fromUtf8("ROLLBACK"));
    }
    // A row fits where a session's answers or a download would not: the
    // disk must also keep a margin free.
    if (written)
        written = checkFreeSpace(QFileInfo(getDatabasePath()).absolutePath());
    if (!written) {
        Failure error = withWriteCause(written.failure());
        error.message = QString::fromUtf8("the database cannot be written: ") + error.message;
        co_return error;
    }
    co_return success();
}

QCoro::Task<Result<Connection *>> AppDatabase::getDatabase()
{
    co_await waitForWorkerTransaction();
    StoreLife &s = life();
    if (s.connection && !s.opening())
        co_return s.connection.get();
    if (s.phase() == Phase::Quitting)
        co_return quittingFailure();
    co_return co_await initDatabase();
}

void AppDatabase::closeDatabase()
{
    StoreLife &s = life();
    if (s.connection && s.closeConnection())
        logLine(QString::fromUtf8("Database closed"));
}

void AppDatabase::shutDown()
{
    life().shutDown();
}

void AppDatabase::resetForTests()
{
    life().resetForTests();
}

bool AppDatabase::isQuitting()
{
    return life().phase() == Phase::Quitting;
}

bool AppDatabase::isOpen()
{
    return life().connection != nullptr;
}

std::optional<Failure> AppDatabase::lastOpeningFailure()
{
    const StoreLife &s = life();
    if (s.phase() != Phase::Closed)
        return std::nullopt;
    return s.lastOpeningError;
}

QString AppDatabase::dataFolder()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("APPDATA");
    // Windows always names LOCALAPPDATA. Elsewhere the user's data folder
    // stands in, so that the learner's history does not depend on the folder
    // the program happened to be started from.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::currentPath();
    const QString folder = QDir(base).filePath(QString::fromUtf8("tavimo"));
    QDir().mkpath(folder);
    return folder;
}

QString AppDatabase::getDatabasePath()
{
    const QString folder = dataFolder();
    logLine(QString::fromUtf8("Windows app folder: ") + QDir::toNativeSeparators(folder));
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

QString AppDatabase::generateDatabaseKey()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

namespace {

// One statement of the application's, run by runOnStore: a failure met
// with the copy attached is tried again on the store alone, and one that
// remains is logged and reported as the store's.
Status runStatement(Connection &connection, const std::function<Status(Connection &)> &statement, const char *what,
                    const QString &sql, bool logSql)
{
    const StoreWork work = runOnStore(connection, statement, false);
    settleCopyAfter(work);
    if (!work.done) {
        logLine(QString::fromUtf8(what) + QString::fromUtf8(" error: ") + work.done.error());
        if (logSql)
            logLine(QString::fromUtf8("SQL: ") + sql);
        AppDatabase::reportFailure(work.done.failure());
    }
    return work.done;
}

// Whether `sql` is one statement: a script of several cannot be done again
// as a whole once its first statements were committed on their own.
bool oneStatement(const QString &sql)
{
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return !text.contains(QLatin1Char(';'));
}

} // namespace

QCoro::Task<Result<Rows>> AppDatabase::rawQuery(QString sql, QVariantList params)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    Result<Rows> rows;
    const Status done = runStatement(
        **db,
        [&](Connection &c) -> Status {
            rows = c.select(sql, params);
            return rows ? success() : Status(rows.failure());
        },
        "rawQuery", sql, true);
    if (!done)
        co_return done.failure();
    co_return rows;
}

QCoro::Task<Status> AppDatabase::rawExecute(QString sql, QVariantList params)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    if (!params.isEmpty() || oneStatement(sql))
        co_return runStatement(**db, [&](Connection &c) { return c.execute(sql, params); }, "rawExecute", sql, false);
    const Status done = (*db)->execute(sql, params);
    if (!done) {
        logLine(QString::fromUtf8("rawExecute error: ") + done.error());
        reportFailure(done.failure());
    }
    co_return done;
}

QCoro::Task<Result<qint64>> AppDatabase::insert(QString table, ColumnValues values)
{
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (const auto &[column, value] : values) {
        columns << column;
        marks << QString::fromUtf8("?");
        params << value;
    }
    const QString sql = QString::fromUtf8("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QString::fromUtf8(", ")), marks.join(QString::fromUtf8(", ")));
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    qint64 id = 0;
    const Status done = runStatement(
        **db,
        [&](Connection &c) -> Status {
            const Status inserted = c.execute(sql, params);
            id = c.lastInsertRowId();
            return inserted;
        },
        "insert", sql, false);
    if (!done)
        co_return done.failure();
    co_return id;
}

QCoro::Task<Result<qint64>> AppDatabase::insertPracticeAnswer(QVariantMap answer)
{
    // Built with << rather than braces: g++ 12 cannot keep a braced list
    // alive across a coroutine's suspension.
    QVariantList params;
    for (const char *key : {"session_id", "question_id", "selected_option", "is_correct"})
        params << answer.value(QString::fromUtf8(key));
    const auto rows = co_await rawQuery(
        QString::fromUtf8("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                          "VALUES (?, ?, ?, ?) RETURNING id"),
        params);
    if (!rows)
        co_return rows.failure();
    if (rows->isEmpty())
        co_return Failure{QString::fromUtf8("insert returned no id")};
    co_return rows->first().value(QString::fromUtf8("id")).toLongLong();
}

Status inTransaction(Connection &connection, const std::function<Status(Connection &)> &work)
{
    if (const Status begun = connection.execute(QString::fromUtf8("BEGIN TRANSACTION")); !begun)
        return begun;
    const Status done = work(connection);
    if (!done) {
        // The first failure is the one to report: the engine may already have
        // rolled back on its own, which makes this ROLLBACK fail harmlessly.
        (void)connection.execute(QString::fromUtf8("ROLLBACK"));
        return done;
    }
    if (const Status committed = connection.execute(QString::fromUtf8("COMMIT")); !committed) {
        (void)connection.execute(QString::fromUtf8("ROLLBACK"));
        return committed;
    }
    return success();
}

QCoro::Task<Status> AppDatabase::runInTransaction(std::function<Status(Connection &)> work)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    const StoreWork done = runOnStore(**db, work, true);
    settleCopyAfter(done);
    if (!done.done)
        reportFailure(done.done.failure());
    co_return done.done;
}

} // namespace tavimo::db
