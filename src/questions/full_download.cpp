#include "questions/full_download.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "account/device_identity.h"
#include "account/http_client.h"
#include "database/app_database.h"
#include "database/worker_transaction.h"
#include "platform/clock.h"
#include "platform/image_files.h"
#include "platform/logging.h"
#include "questions/full_download_transfer.h"
#include "questions/image_backend.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace tavimo::questions {

const char *const kInsertSubjectSql =
    "INSERT INTO subjects (id, uuid, name, code, category, is_active, synced, sort_order, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char *const kInsertQuestionSql =
    "INSERT INTO likely_questions (id, uuid, subject_id, class_level, exam_category, exam_year, instruction, "
    "question_text, question_image, option_a, option_b, option_c, option_d, correct_option, explanation, "
    "explanation_image, difficulty, is_active, synced, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

namespace {

constexpr std::chrono::milliseconds kDownloadTimeout{120000};
// The whole bank comes as one body; the usual cap of an answer is far too small.
constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;
const QString kClosing = QStringLiteral("the download was stopped: the application is closing");
// How long a closing application waits for an aborted transfer to end.
constexpr std::chrono::milliseconds kQuitWait{2000};

// Where a running download stands, so that an application that closes can
// end it without cutting the replacement or losing the time of a download
// whose bank is already in.
enum class Stage { Starting, Transfer, Replacing, Pictures, Finishing, Ended };

class DownloadRun : public QObject {
    Q_OBJECT
public:
    Stage stage = Stage::Starting;
    // The application is closing: start nothing more.
    bool closing = false;
    // The closing application wrote the time itself while the pictures were
    // fetched: the download touches the store no more.
    bool abandoned = false;
    FullDownloadTransfer *transfer = nullptr;
    // The transfer's thread, until it has finished and gone.
    QPointer<QThread> transferThread;

    void moveTo(Stage next)
    {
        stage = next;
        emit moved();
    }

signals:
    void moved();
};

// What a closing application waits on: any change that may have ended the
// download, or the end of its patience.
class QuitWake : public QObject {
    Q_OBJECT
signals:
    void woken();
};

std::shared_ptr<DownloadRun> &runningDownload()
{
    static std::shared_ptr<DownloadRun> running;
    return running;
}

// Marks the download ended however its coroutine returns.
struct RunScope {
    std::shared_ptr<DownloadRun> run = std::make_shared<DownloadRun>();
    RunScope() { runningDownload() = run; }
    ~RunScope()
    {
        if (runningDownload() == run)
            runningDownload().reset();
        run->moveTo(Stage::Ended);
    }
};

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The payload's value as it arrived, or the fallback when it is absent or null.
QVariant valueOr(const QJsonObject &payload, const char *key, const QVariant &fallback)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    return isAbsent(value) ? fallback : value.toVariant();
}

QVariant valueAsSent(const QJsonObject &payload, const char *key)
{
    return payload.value(QLatin1String(key)).toVariant();
}

// A picture is kept under its one safe file name, the name the question
// views look it up by.
QString storedImageName(const QJsonObject &payload, const char *key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (isAbsent(value))
        return {};
    return imageFileName(value.isString() ? value.toString() : value.toVariant().toString());
}

QString idText(const QJsonObject &payload)
{
    return payload.value(QLatin1String("id")).toVariant().toString();
}

Result<FullDownloadBody> decode(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure{QStringLiteral("the answer is not JSON: ") + parseError.errorString()};
    if (!document.isObject())
        return Failure{QStringLiteral("the answer is not a JSON object")};
    const QJsonObject root = document.object();
    FullDownloadBody decoded;
    // Only the JSON value true counts; the text "true" does not.
    decoded.success = root.value(QLatin1String("success")) == QJsonValue(true);
    if (!decoded.success) {
        const QJsonValue error = root.value(QLatin1String("error"));
        decoded.serverError = error.isString() ? error.toString() : QString();
        return decoded;
    }
    const QJsonValue data = root.value(QLatin1String("data"));
    const QJsonValue stats = root.value(QLatin1String("stats"));
    if (!data.isObject() || !stats.isObject())
        return Failure{QStringLiteral("the answer has no data or stats object")};
    decoded.stats = stats.toObject();
    const QJsonObject lists = data.toObject();
    for (auto [key, list] : {std::pair{"subjects", &decoded.subjects}, std::pair{"questions", &decoded.questions}}) {
        const QJsonValue value = lists.value(QLatin1String(key));
        if (isAbsent(value))
            continue;
        if (!value.isArray())
            return Failure{QStringLiteral("the answer's %1 are not a list").arg(QLatin1String(key))};
        *list = value.toArray();
    }
    return decoded;
}

QString refusalMessage(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonValue error = document.object().value(QLatin1String("error"));
        if (isAbsent(error))
            return download_text::kRefused;
        if (error.isString())
            return error.toString();
    }
    return body.isEmpty() ? download_text::kRefused : QString::fromUtf8(body);
}

DownloadResult failed(const QString &error, const QString &message)
{
    DownloadResult result;
    result.error = error;
    result.message = message;
    return result;
}

DownloadResult exceptionResult(const QString &error)
{
    logLine(QStringLiteral("Error downloading database: ") + error);
    return failed(error, QStringLiteral("Connection error"));
}

// A transfer that failed: the learner is told when it was the answer's size
// rather than the connection that ended it.
DownloadResult transferFailure(const account::HttpResponse &response)
{
    DownloadResult result = exceptionResult(response.error);
    if (response.tooLarge)
        result.message = QStringLiteral("Connection error: the answer was too large");
    return result;
}

// A replacement that did not commit; a full disk is named, for it is the
// one cause the learner can do something about.
DownloadResult replacementFailure(const Failure &why)
{
    DownloadResult result = failed(QStringLiteral("Failed to save data to local database"),
                                   QStringLiteral("Database transaction failed"));
    if (why.cause == FailureCause::DiskFull || (why.code & 0xff) == SQLITE_FULL)
        result.message = QStringLiteral("Database transaction failed: the disk is full");
    return result;
}

QString successMessage(const PictureCounts &pictures)
{
    if (pictures.failed == 0)
        return download_text::kSuccess;
    return QStringLiteral("Database downloaded; %1 of %2 images could not be downloaded")
        .arg(pictures.failed)
        .arg(pictures.failed + pictures.fetched);
}

struct BankCounts {
    qint64 subjects = 0;
    qint64 questions = 0;
};

// Counting a freshly filled bank of tens of megabytes reads much of it: on a
// worker, like the replacement.
QCoro::Task<BankCounts> countBank()
{
    auto counts = std::make_shared<BankCounts>();
    std::function<Status(db::Connection &)> work = [counts](db::Connection &connection) -> Status {
        const std::pair<const char *, qint64 *> queries[] = {
            {"SELECT COUNT(*) as count FROM subjects", &counts->subjects},
            {"SELECT COUNT(*) as count FROM likely_questions", &counts->questions}};
        for (const auto &[sql, target] : queries) {
            const auto rows = connection.select(QString::fromUtf8(sql));
            if (!rows)
                return rows.failure();
            *target = rows->isEmpty() ? 0 : rows->first().value(QStringLiteral("count")).toLongLong();
        }
        return success();
    };
    const Status counted = co_await db::runInTransactionOnWorker(std::move(work));
    if (!counted)
        logLine(QStringLiteral("Error counting the downloaded bank: ") + counted.error());
    co_return *counts;
}

// Everything after a 200 answer that decoded as a success.
QCoro::Task<DownloadResult> storeDownload(FullDownloadBody body, std::shared_ptr<DownloadRun> run)
{
    logLine(QStringLiteral("Server data: %1 subjects, %2 questions")
                .arg(body.stats.value(QLatin1String("subjects")).toVariant().toString(),
                     body.stats.value(QLatin1String("questions")).toVariant().toString()));
    // An empty answer is a fault on the server's side, not an empty bank:
    // taking it would wipe the learner's questions and history for nothing.
    if (body.subjects.isEmpty() || body.questions.isEmpty()) {
        logLine(QStringLiteral("Error downloading database: ") + download_text::kNothingSent);
        co_return failed(download_text::kNothingSent, download_text::kNothingSent);
    }
    if (run->closing)
        co_return exceptionResult(kClosing);
    run->moveTo(Stage::Replacing);
    if (const Status replaced = co_await replaceBank(body.questions, body.subjects); !replaced)
        co_return replacementFailure(replaced.failure());
    DownloadResult result;
    result.success = true;
    // A closing application gets the new bank's time written at once; the
    // pictures are fetched by the next download.
    if (!run->closing) {
        run->moveTo(Stage::Pictures);
        result.pictures = co_await downloadQuestionImages(body.questions);
        if (run->abandoned) {
            result.message = successMessage(result.pictures);
            co_return result;
        }
    }
    run->moveTo(Stage::Finishing);
    co_await saveLastSyncTime();
    result.message = successMessage(result.pictures);
    const BankCounts counts = co_await countBank();
    result.subjects = counts.subjects;
    result.questions = counts.questions;
    result.serverStats = body.stats;
    result.lastUpdated = nowIsoLocal();
    // Freeing a decoded bank of tens of thousands of objects takes a good
    // part of a second: the last reference is dropped on a worker.
    const auto release = [lists = std::move(body)]() mutable { lists = FullDownloadBody(); };
    (void)QtConcurrent::run(std::move(release));
    co_return result;
}

} // namespace

QVariantList subjectRowValues(const QJsonObject &subject, const QString &now)
{
    QVariantList values;
    values.reserve(10);
    values << valueAsSent(subject, "id") << valueOr(subject, "uuid", QString()) << valueOr(subject, "name", QString())
           << valueOr(subject, "code", QString()) << valueOr(subject, "category", QStringLiteral("both")) << 1 << 1
           << valueOr(subject, "sort_order", 0) << valueOr(subject, "created_at", now)
           << valueOr(subject, "updated_at", now);
    return values;
}

QVariantList questionRowValues(const QJsonObject &question, const QString &now)
{
    QVariantList values;
    values.reserve(21);
    values << valueAsSent(question, "id") << valueOr(question, "uuid", QString())
           << valueAsSent(question, "subject_id") << valueOr(question, "class_level", QStringLiteral("jss3"))
           << valueOr(question, "exam_category", QStringLiteral("junior_certificate"))
           << valueAsSent(question, "exam_year") << valueOr(question, "instruction", QString())
           << valueOr(question, "question_text", QString()) << storedImageName(question, "question_image");
    for (const char *key : {"option_a", "option_b", "option_c", "option_d"})
        values << valueOr(question, key, QString());
    values << valueOr(question, "correct_option", QStringLiteral("A")) << valueOr(question, "explanation", QString())
           << storedImageName(question, "explanation_image") << valueOr(question, "difficulty", QStringLiteral("medium"))
           << 1 << 1 << valueOr(question, "created_at", now) << valueOr(question, "updated_at", now);
    return values;
}

QCoro::Task<Result<FullDownloadBody>> decodeFullDownload(QByteArray body)
{
    co_return co_await QtConcurrent::run(decode, body);
}

QCoro::Task<DownloadResult> downloadFullDatabase()
{
    const RunScope scope;
    const std::shared_ptr<DownloadRun> run = scope.run;
    const QString baseUrl = account::apiBaseUrl();
    const auto token = co_await account::AuthService::getAccessToken();
    if (!token)
        co_return exceptionResult(token.error());
    if (!token->has_value() || (*token)->isEmpty())
        co_return failed(QStringLiteral("Not authenticated"), QStringLiteral("Please login again"));

    logLine(QStringLiteral("Downloading full database from server..."));
    const auto deviceId = co_await account::getDeviceId();
    if (!deviceId)
        co_return exceptionResult(deviceId.error());

    account::HttpRequest request;
    request.method = "POST";
    request.url = account::endpointUrl(baseUrl, QStringLiteral("/v1/sync/download-full"));
    // The token and the device id work as the learner's password: never in
    // clear over the network.
    if (!mayCarryToken(request.url.toString(), baseUrl))
        co_return exceptionResult(QStringLiteral("the backend address is not secure (https is required)"));
    request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + **token},
                       {QStringLiteral("X-Device-Id"), *deviceId},
                       {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    request.timeout = kDownloadTimeout;
    request.maxBodyBytes = kMaxDownloadBytes;
    logLine(QStringLiteral("Request headers:"));
    logLine(QStringLiteral("   X-Device-Id: ") + account::maskedDeviceId(*deviceId));

    if (run->closing)
        co_return exceptionResult(kClosing);
    account::HttpResponse response;
    {
        // Its thread ends with the transfer, not with the whole download:
        // an application closed while the pictures come must find no
        // thread of it left.
        FullDownloadTransfer transfer;
        run->transfer = &transfer;
        run->transferThread = transfer.thread();
        run->moveTo(Stage::Transfer);
        response = co_await transfer.send(std::move(request));
        run->transfer = nullptr;
    }
    if (run->closing)
        co_return exceptionResult(kClosing);
    if (!response.answered())
        co_return transferFailure(response);
    logLine(QStringLiteral("Full download response status: %1").arg(response.status));
    // Only the head of a body of many megabytes is turned into text.
    logLine(QStringLiteral("Response body: ") + QString::fromUtf8(response.body.left(800)).left(200)
            + QStringLiteral("..."));

    if (response.status == 200) {
        auto decoded = co_await decodeFullDownload(response.body);
        if (!decoded)
            co_return exceptionResult(decoded.error());
        if (run->closing)
            co_return exceptionResult(kClosing);
        if (!decoded->success) {
            const QString error = decoded->serverError.isEmpty() ? QStringLiteral("Server returned error")
                                                                 : decoded->serverError;
            co_return failed(error, QStringLiteral("Server error"));
        }
        co_return co_await storeDownload(std::move(decoded).value(), run);
    }
    if (response.status == 403) {
        DownloadResult result = failed(QStringLiteral("Access denied"), refusalMessage(response.body));
        result.code = 403;
        co_return result;
    }
    co_return failed(QStringLiteral("Server returned status %1").arg(response.status),
                     QStringLiteral("Failed to connect to server"));
}

QCoro::Task<bool> replaceLocalContent(QJsonArray questions, QJsonArray subjects)
{
    co_return (co_await replaceBank(std::move(questions), std::move(subjects))).ok();
}

QCoro::Task<Status> replaceBank(QJsonArray questions, QJsonArray subjects)
{
    logLine(QStringLiteral("Starting database transaction..."));
    logLine(QStringLiteral("   Subjects: %1").arg(subjects.size()));
    logLine(QStringLiteral("   Questions: %1").arg(questions.size()));
    const QString now = nowIsoLocal();
    auto begun = std::make_shared<bool>(false);
    auto inserted = std::make_shared<qsizetype>(0);

    // Tens of thousands of rows: on a worker, with the connection held for the
    // whole transaction so nothing else of the application can join it.
    std::function<Status(db::Connection &)> work =
        [questions, subjects, now, begun, inserted](db::Connection &connection) -> Status {
            *begun = true;
            // The work may run a second time (see AppDatabase::runInTransaction).
            *inserted = 0;
            // A closing application ends the replacement: every step looks
            // whether it was asked to, and the engine rolls back what was done.
            const auto stopped = [] { return db::workerTransactionInterrupted(); };
            const Failure interrupted{QStringLiteral("interrupted: the application is closing"), SQLITE_INTERRUPT};
            for (const char *table : {"practice_answers", "practice_sessions", "practice_setup_subjects",
                                      "practice_setups"}) {
                logLine(QStringLiteral("Deleting %1...").arg(QLatin1String(table)));
                if (Status s = connection.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)); !s)
                    return s;
            }
            for (const char *table : {"likely_questions", "subjects"}) {
                if (stopped())
                    return interrupted;
                logLine(QStringLiteral("Deleting existing %1...").arg(QLatin1String(table)));
                if (Status s = connection.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)); !s)
                    return s;
            }
            logLine(QStringLiteral("Inserting %1 subjects...").arg(subjects.size()));
            const QString subjectSql = QString::fromUtf8(kInsertSubjectSql);
            for (const QJsonValue &subject : subjects) {
                if (Status s = connection.execute(subjectSql, subjectRowValues(subject.toObject(), now)); !s)
                    return s;
            }
            logLine(QStringLiteral("Inserting %1 questions...").arg(questions.size()));
            const QString questionSql = QString::fromUtf8(kInsertQuestionSql);
            for (const QJsonValue &entry : questions) {
                db::workerTransactionPausePoint();
                if (stopped())
                    return interrupted;
                const QJsonObject question = entry.toObject();
                if (Status s = connection.execute(questionSql, questionRowValues(question, now)); !s) {
                    logLine(QStringLiteral("Error saving question %1: %2").arg(idText(question), s.error()));
                    // The engine's code goes along: it tells a full disk.
                    Failure failure = s.failure();
                    failure.message = QStringLiteral("Failed to insert question %1: %2").arg(idText(question), s.error());
                    return failure;
                }
                ++*inserted;
            }
            return success();
        };
    // Handed over by name: g++ 12 destroys a temporary of a co_await
    // expression twice.
    const Status done = co_await db::runInTransactionOnWorker(std::move(work));
    if (!done) {
        logLine((*begun ? QStringLiteral("Transaction failed, rolling back: ") : QStringLiteral("Transaction error: "))
                + done.error());
        co_return done;
    }
    logLine(QStringLiteral("Transaction COMMITTED successfully"));
    logLine(QStringLiteral("   Final counts - Subjects: %1, Questions: %2").arg(subjects.size()).arg(*inserted));
    logLine(QStringLiteral("   All practice data cleared successfully"));
    co_return success();
}

QCoro::Task<void> saveLastSyncTime()
{
    const QString now = nowIsoLocal();
    // The write waits for the disk: on a worker, so that the window goes on
    // drawing meanwhile.
    std::function<Status(db::Connection &)> work = [now](db::Connection &connection) -> Status {
        if (Status s = connection.execute(
                QStringLiteral("CREATE TABLE IF NOT EXISTS metadata (key TEXT PRIMARY KEY, value TEXT)"));
            !s)
            return s;
        return connection.execute(QStringLiteral("INSERT OR REPLACE INTO metadata (key, value) VALUES (?, ?)"),
                                  QVariantList{QStringLiteral("last_full_sync"), now});
    };
    const Status s = co_await db::runInTransactionOnWorker(std::move(work));
    if (!s)
        logLine(QStringLiteral("Error saving last sync time: ") + s.error());
}

QCoro::Task<void> endFullDownloadForQuit()
{
    const std::shared_ptr<DownloadRun> run = runningDownload();
    if (!run)
        co_return;
    run->closing = true;
    logLine(QStringLiteral("Ending the running download of study materials before exit"));
    // A replacement of a large bank runs for seconds: it is interrupted, and
    // the engine's rollback leaves the old bank whole. A bank just replaced
    // gets its time: that is waited for.
    if (run->stage == Stage::Replacing) {
        logLine(QStringLiteral("Stopping the replacement of the study materials; the old ones stay"));
        db::interruptWorkerTransaction();
    }
    while (run->stage == Stage::Replacing || run->stage == Stage::Finishing)
        co_await qCoro(run.get(), &DownloadRun::moved);
    if (run->stage == Stage::Pictures) {
        run->abandoned = true;
        co_await saveLastSyncTime();
        co_return;
    }
    if (run->stage == Stage::Ended)
        co_return;
    // Still before the replacement: nothing has changed, and nothing will.
    // The download is waited for all the same, within a bound: its thread
    // and network manager must not outlive the application.
    if (run->transfer)
        run->transfer->abort();
    const auto gone = [&run] {
        return run->stage == Stage::Ended && (!run->transferThread || run->transferThread->isFinished());
    };
    // Woken by every step of the download, by the end of its thread and by
    // the deadline; the state is looked at anew each time.
    QuitWake wake;
    QObject::connect(run.get(), &DownloadRun::moved, &wake, &QuitWake::woken);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &wake, &QuitWake::woken);
    deadline.start(kQuitWait);
    QPointer<QThread> watched;
    while (!gone() && deadline.isActive()) {
        if (run->transferThread && run->transferThread != watched) {
            watched = run->transferThread;
            QObject::connect(watched, &QThread::finished, &wake, &QuitWake::woken);
        }
        co_await qCoro(&wake, &QuitWake::woken);
    }
    if (!gone())
        logLine(QStringLiteral("The download of study materials did not end in time; exiting anyway"));
}

} // namespace tavimo::questions

#include "full_download.moc"
