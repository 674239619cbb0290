#pragma once

#include "database/connection.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tavimo::db {

// What screens hear from the store.
class StoreEvents : public QObject {
    Q_OBJECT
signals:
    // A damaged file was set aside and the store opened afresh in its place,
    // with what could be saved of the learner's history and a notice waiting
    // in it. Screens that showed (or failed to show) rows of the old file
    // load again.
    void storeReplaced();
};

// The one process-wide connection to the encrypted local database and the
// operations through which every feature reads and writes it. The connection
// is opened on first use and after every close, and used from the GUI thread.
class AppDatabase {
public:
    static constexpr const char *kKeyEntry = "cbt_db_encryption_key_v1";
    static constexpr const char *kFileName = "cbt_app.db";

    // The open connection; opens the database when it is closed. Callers that
    // arrive while an opening runs wait for it and share its outcome.
    static QCoro::Task<Result<Connection *>> getDatabase();
    static void closeDatabase();
    static bool isOpen();
    // The application ends: the database is closed, and nothing may open it
    // again (a late reply would otherwise reopen it after the window closed it).
    static void shutDown();
    static bool isQuitting();
    // Tests only: the store's life starts over with nothing remembered (an
    // open connection stays open).
    static void resetForTests();
    // Why the latest opening failed, while the database is still closed.
    static std::optional<Failure> lastOpeningFailure();

    // The application's data folder (created when missing) and the file in it.
    static QString dataFolder();
    static QString getDatabasePath();
    static QString generateDatabaseKey();

    static QCoro::Task<Result<Rows>> rawQuery(QString sql, QVariantList params = {});
    static QCoro::Task<Status> rawExecute(QString sql, QVariantList params = {});
    static QCoro::Task<Result<qint64>> insert(QString table, ColumnValues values);
    // Keys session_id, question_id, selected_option, is_correct; a missing key binds NULL.
    static QCoro::Task<Result<qint64>> insertPracticeAnswer(QVariantMap answer);

    // Reads every page of the open file and of its history copy on a worker
    // thread. A damaged page in the file has it set aside, what can be read
    // of it and of the copy saved into a fresh one and the notice stored; the
    // answer is then true. A damaged copy is made anew from the file. Start-up
    // runs it once the window is shown; a statement that meets a damaged page
    // has the same done soon after (reportFailure). The copies of the file
    // taken before it was opened are kept until this check has passed.
    static QCoro::Task<Result<bool>> checkForDamage();
    // For code that runs statements on the connection itself: a failure that
    // shows a damaged file has it checked, and set aside once the caller
    // lets go.
    static void reportFailure(const Failure &error);
    static StoreEvents &events();

    // Whether the store takes a write, tried with a row that is rolled back.
    // A refusal carries the cause the user can act on (a full disk, a file or
    // folder that takes no writes).
    static QCoro::Task<Status> checkWritable();

    // Runs `work` between BEGIN and COMMIT on the open connection, all in one
    // go with no event-loop turn in between, so no other caller's statement
    // can fall inside the transaction. A failed `work` rolls everything back.
    // A failure met while the history copy takes part has `work` run once
    // more on the store alone (so `work` must start from nothing each time);
    // what failed only with the copy is the copy's, and the work is saved.
    static QCoro::Task<Status> runInTransaction(std::function<Status(Connection &)> work);
};

// The same transaction rule for code that already holds the connection.
Status inTransaction(Connection &connection, const std::function<Status(Connection &)> &work);

} // namespace tavimo::db
