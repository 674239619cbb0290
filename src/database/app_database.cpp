#include "database/app_database.h"

#include "database/damage_watch.h"
#include "database/free_space.h"
#include "database/schema.h"
#include "database/seed.h"
#include "database/worker_transaction.h"
#include "platform/clock.h"
#include "platform/key_store.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

namespace tavimo::db {
namespace {

// Tells the callers that wait for a running opening that it has ended.
class OpeningSignal : public QObject {
    Q_OBJECT
signals:
    void ended();
};

struct State {
    std::unique_ptr<Connection> connection;
    bool isInitializing = false;
    bool cipherOverrideApplied = false;
    Failure lastOpeningError;
    bool lastOpeningFailed = false;
    bool quitting = false;
    OpeningSignal opening;
};

State &state()
{
    static State s;
    return s;
}

const QString kNoTrace = QString::fromUtf8("not available");

// A failure to write that the user can act on: a full disk, or a file or
// folder that does not take writes. A lock held by someone else is neither.
Failure withWriteCause(Failure error)
{
    if (error.cause != FailureCause::Unspecified)
        return error;
    const int primary = error.code & 0xff;
    if (primary == SQLITE_FULL)
        error.cause = FailureCause::DiskFull;
    else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
        error.cause = FailureCause::DataNotWritable;
    return error;
}

void setupCipherLibrary()
{
    // The engine is linked into the program, so there is no library to load;
    // the line keeps the start-up log in its usual order.
    if (state().cipherOverrideApplied)
        return;
    logLine(QString::fromUtf8("SQLCipher library override applied"));
    state().cipherOverrideApplied = true;
}

QCoro::Task<Result<QString>> getOrCreateDatabaseKey()
{
    const QString entry = QString::fromLatin1(AppDatabase::kKeyEntry);
    const KeyStoreRead read = co_await keyStore().read(entry);
    if (read.failed())
        co_return Failure{QString::fromUtf8("could not read the database key from the key store: ") + read.error, 0,
                          failureCause(read.trouble)};
    if (read.found() && !read.value.isEmpty()) {
        logLine(QString::fromUtf8("DB key loaded from secure storage"));
        co_return read.value;
    }
    const QString key = AppDatabase::generateDatabaseKey();
    const KeyStoreWrite written = co_await keyStore().write(entry, key);
    if (!written.ok)
        co_return Failure{QString::fromUtf8("could not store the database key in the key store: ") + written.error, 0,
                          failureCause(written.trouble)};
    logLine(QString::fromUtf8("DB key generated and stored"));
    co_return key;
}

QCoro::Task<Status> applyDatabaseKey(Connection *connection, QString *usedKey = nullptr)
{
    const auto version = connection->select(QString::fromUtf8("PRAGMA cipher_version;"));
    if (!version)
        co_return version.failure();
    if (version->isEmpty())
        co_return Failure{QString::fromUtf8(
                                 "SQLCipher library is not available. The cipher-capable database engine must be "
                                 "part of the build, and _setupCipherLibrary() must be called before the database "
                                 "is opened.")};
    logLine(QString::fromUtf8("SQLCipher version: ") + version->first().value(QString::fromUtf8("cipher_version")).toString());

    const auto key = co_await getOrCreateDatabaseKey();
    if (!key)
        co_return key.failure();
    if (auto keyed = connection->setKey(key->toUtf8()); !keyed)
        co_return keyed.failure();
    if (usedKey)
        *usedKey = *key;

    // Deriving the key from the passphrase takes a noticeable fraction of a
    // second: keep it off the GUI thread. The first read of a file derives
    // it, but an empty file (a fresh database) is never read, and its first
    // write would derive the key on the GUI thread instead; the cipher's
    // integrity check derives it without touching the file, and has no page
    // to check there.
    const Status check = co_await QtConcurrent::run([connection]() -> Status {
        const auto counted = connection->select(QString::fromUtf8("SELECT count(*) FROM sqlite_master;"));
        if (!counted)
            return counted.failure();
        const auto pages = connection->select(QString::fromUtf8("PRAGMA page_count;"));
        if (!pages)
            return pages.failure();
        if (!pages->isEmpty() && pages->first().values().value(0).toLongLong() == 0) {
            const auto derived = connection->select(QString::fromUtf8("PRAGMA cipher_integrity_check;"));
            if (!derived)
                return derived.failure();
            if (!derived->isEmpty())
                return Failure{derived->first().values().value(0).toString()};
        }
        return success();
    });
    if (!check)
        co_return check;
    logLine(QString::fromUtf8("Database key accepted"));
    co_return success();
}

QCoro::Task<Result<std::unique_ptr<Connection>>> openExistingDatabase(QString path, QString *usedKey)
{
    auto opened = Connection::open(path);
    if (!opened)
        co_return opened.failure();
    std::unique_ptr<Connection> connection = std::move(opened).value();
    const Status keyed = co_await applyDatabaseKey(connection.get(), usedKey);
    if (!keyed)
        co_return keyed.failure();
    co_return std::move(connection);
}

QCoro::Task<Result<std::unique_ptr<Connection>>> createFreshDatabase(QString path)
{
    logLine(QString::fromUtf8("Creating fresh encrypted database..."));
    auto opened = Connection::open(path);
    if (!opened)
        co_return opened.failure();
    std::unique_ptr<Connection> connection = std::move(opened).value();
    if (const Status keyed = co_await applyDatabaseKey(connection.get()); !keyed)
        co_return keyed.failure();
    if (const Status s = createSchema(*connection); !s)
        co_return s.failure();
    if (const Status s = migrateColumns(*connection); !s)
        co_return s.failure();
    if (const Status s = seedDatabase(*connection); !s)
        co_return s.failure();
    logLine(QString::fromUtf8("Fresh encrypted database created and seeded"));
    co_return std::move(connection);
}

void runSeedStep(Connection &connection)
{
    const auto counted = connection.select(QString::fromUtf8("SELECT COUNT(*) AS c FROM subjects"));
    if (!counted || counted->isEmpty()) {
        logLine(QString::fromUtf8("Seed step failed: ") + (counted ? QString::fromUtf8("no count") : counted.error()));
        logLine(QString::fromUtf8("Stack: ") + kNoTrace);
        return;
    }
    const qint64 c = counted->first().value(QString::fromUtf8("c")).toLongLong();
    logLine(QString::fromUtf8("Subjects in DB before seed check: %1").arg(c));
    if (c != 0) {
        logLine(QString::fromUtf8("Subjects already present (%1) - skipping seed").arg(c));
        return;
    }
    logLine(QString::fromUtf8("Subjects table empty - running seed"));
    if (const Status seeded = seedDatabase(connection); !seeded) {
        logLine(QString::fromUtf8("Seed step failed: ") + seeded.error());
        logLine(QString::fromUtf8("Stack: ") + kNoTrace);
        return;
    }
    logLine(QString::fromUtf8("Seed completed"));
}

QCoro::Task<Result<std::unique_ptr<Connection>>> openOrCreate(QString path)
{
    DamageWatch &watch = DamageWatch::instance();
    if (!QFileInfo::exists(path)) {
        watch.forgetPendingDamage();
        co_return co_await createFreshDatabase(path);
    }
    QString key;
    watch.keepCompanions(path);
    auto existing = co_await openExistingDatabase(path, &key);
    if (existing && watch.pendingDamage()) {
        // Damage found while the file was in use: it goes aside like a file
        // that cannot be opened, and its readable rows are saved.
        (void)(*existing)->close();
        existing = Result<std::unique_ptr<Connection>>(*watch.pendingDamage());
    }
    if (existing) {
        watch.dropKeptCompanions(path);
        logLine(QString::fromUtf8("Existing encrypted DB opened successfully"));
        co_return existing;
    }
    if (!isUnreadableFile(existing.failure())) {
        watch.dropKeptCompanions(path);
        co_return existing.failure();
    }
    logLine(QString::fromUtf8("Failed to open existing DB (") + existing.error()
            + QString::fromUtf8(") - setting aside and recreating"));
    const auto keptAt = watch.setAside(path);
    if (!keptAt)
        co_return keptAt.failure();
    auto fresh = co_await createFreshDatabase(path);
    if (!fresh)
        co_return fresh;
    co_await watch.saveReadableRows(fresh->get(), *keptAt, existing.failure(), key);
    co_return fresh;
}

QCoro::Task<Result<std::unique_ptr<Connection>>> openAndPrepare()
{
    setupCipherLibrary();
    const QString path = AppDatabase::getDatabasePath();
    logLine(QString::fromUtf8("Database path: ") + path);

    auto opened = co_await openOrCreate(path);
    if (!opened)
        co_return opened.failure();
    std::unique_ptr<Connection> connection = std::move(opened).value();

    if (const Status fk = connection->execute(QString::fromUtf8("PRAGMA foreign_keys = ON")); !fk)
        co_return fk.failure();

    Status schema = createSchema(*connection);
    if (schema) {
        logLine(QString::fromUtf8("Schema ensured - all tables exist"));
        schema = migrateColumns(*connection);
        if (schema)
            logLine(QString::fromUtf8("Migrations applied"));
    }
    if (!schema) {
        logLine(QString::fromUtf8("Schema ensure failed: ") + schema.error());
        logLine(QString::fromUtf8("Stack: ") + kNoTrace);
        co_return schema.failure();
    }

    runSeedStep(*connection);

    const auto users = connection->select(
        QString::fromUtf8("SELECT name FROM sqlite_master WHERE type='table' AND name='users'"));
    if (!users || users->isEmpty()) {
        const Failure error = users ? Failure{QString::fromUtf8("Schema ensure ran but \"users\" table is still missing")}
                                    : users.failure();
        logLine(QString::fromUtf8("Users table verification failed: ") + error.message);
        co_return error;
    }
    logLine(QString::fromUtf8("users table confirmed present"));
    co_return std::move(connection);
}

Failure quittingFailure()
{
    return Failure{QString::fromUtf8("the application is quitting; the database stays closed")};
}

QCoro::Task<Result<Connection *>> initDatabase()
{
    State &s = state();
    if (s.isInitializing) {
        co_await qCoro(&s.opening, &OpeningSignal::ended);
        if (s.connection)
            co_return s.connection.get();
        if (s.lastOpeningFailed)
            co_return s.lastOpeningError;
        // The opening succeeded but the database was closed again before
        // this caller woke up: open it anew, as any later query would.
        co_return co_await initDatabase();
    }
    s.isInitializing = true;
    const int setAsideBefore = DamageWatch::instance().filesSetAside();
    auto opened = co_await openAndPrepare();
    if (!opened && isUnreadableFile(opened.failure()) && !DamageWatch::instance().pendingDamage()) {
        // The key opened the file but the schema or users step met a
        // damaged page: the file is set aside as any damaged one.
        DamageWatch::instance().setPendingDamage(opened.failure());
        opened = co_await openAndPrepare();
    }
    if (opened && s.quitting) {
        // The application began to quit while the file was being opened.
        (void)(*opened)->close();
        opened = Result<std::unique_ptr<Connection>>(quittingFailure());
    }
    if (!opened) {
        logLine(QString::fromUtf8("Error initializing database: ") + opened.error());
        logLine(QString::fromUtf8("Stack trace: ") + kNoTrace);
        s.lastOpeningError = withWriteCause(opened.failure());
        s.lastOpeningFailed = true;
        s.isInitializing = false;
        emit s.opening.ended();
        co_return opened.failure();
    }
    s.connection = std::move(opened).value();
    s.lastOpeningFailed = false;
    logLine(QString::fromUtf8("Database ready for use"));
    s.isInitializing = false;
    emit s.opening.ended();
    if (DamageWatch::instance().filesSetAside() != setAsideBefore)
        DamageWatch::instance().announceReplacement();
    co_return s.connection.get();
}

} // namespace

void AppDatabase::reportFailure(const Failure &error)
{
    DamageWatch::instance().noteFailure(error);
}

QCoro::Task<Result<bool>> AppDatabase::checkForDamage()
{
    co_return co_await DamageWatch::instance().checkForDamage();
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
    if (state().connection)
        co_return state().connection.get();
    if (state().quitting)
        co_return quittingFailure();
    co_return co_await initDatabase();
}

void AppDatabase::closeDatabase()
{
    finishWorkerTransaction();
    State &s = state();
    if (!s.connection)
        return;
    if (const Status closed = s.connection->close(); !closed) {
        logLine(QString::fromUtf8("Error closing database: ") + closed.error());
        return;
    }
    s.connection.reset();
    logLine(QString::fromUtf8("Database closed"));
}

void AppDatabase::setQuitting(bool quitting)
{
    state().quitting = quitting;
}

bool AppDatabase::isQuitting()
{
    return state().quitting;
}

bool AppDatabase::isOpen()
{
    return state().connection != nullptr;
}

std::optional<Failure> AppDatabase::lastOpeningFailure()
{
    const State &s = state();
    if (s.connection || !s.lastOpeningFailed)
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

QCoro::Task<Result<Rows>> AppDatabase::rawQuery(QString sql, QVariantList params)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
    auto rows = (*db)->select(sql, params);
    if (!rows) {
        logLine(QString::fromUtf8("rawQuery error: ") + rows.error());
        logLine(QString::fromUtf8("SQL: ") + sql);
        reportFailure(rows.failure());
    }
    co_return rows;
}

QCoro::Task<Status> AppDatabase::rawExecute(QString sql, QVariantList params)
{
    const auto db = co_await getDatabase();
    if (!db)
        co_return db.failure();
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
    const Status done = (*db)->execute(sql, params);
    if (!done) {
        logLine(QString::fromUtf8("insert error: ") + done.error());
        reportFailure(done.failure());
        co_return done.failure();
    }
    co_return (*db)->lastInsertRowId();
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
    const Status done = inTransaction(**db, work);
    if (!done)
        reportFailure(done.failure());
    co_return done;
}

} // namespace tavimo::db

#include "app_database.moc"
