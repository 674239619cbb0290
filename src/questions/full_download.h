#pragma once

#include "platform/result.h"
#include "questions/picture_store.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavimo::questions {

// What the full download of study materials answers. On success `message`
// says whether every picture arrived; on failure `error` says why and
// `message` is the short text the learner is shown.
struct DownloadResult {
    bool success = false;
    QString message;
    QString error;
    // 403 when the backend refused this device.
    std::optional<int> code;
    // The local row counts after the replacement.
    qint64 subjects = 0;
    qint64 questions = 0;
    // The response's `stats` object as the backend sent it.
    QJsonObject serverStats;
    // When the download finished, as stored local ISO time.
    QString lastUpdated;
    PictureCounts pictures;
};

namespace download_text {
inline const QString kSuccess = QStringLiteral("Database and images downloaded successfully");
inline const QString kNothingSent = QStringLiteral("The server sent no study materials");
inline const QString kRefused = QStringLiteral("Access denied: this device may not download study materials");
} // namespace download_text

// The lists of a successful answer of the full download, decoded.
struct FullDownloadBody {
    bool success = false;
    // The server's reason when `success` is not true (may be empty).
    QString serverError;
    QJsonArray subjects;
    QJsonArray questions;
    QJsonObject stats;
};

// Decodes the body of a status-200 answer on a worker thread: a real bank is
// tens of megabytes, and the window keeps drawing meanwhile. Fails for a body
// that is no JSON object, or a successful one without `data` or `stats`.
QCoro::Task<Result<FullDownloadBody>> decodeFullDownload(QByteArray body);

// Asks the backend for every subject and question, replaces the local bank
// with them, fetches their pictures and records the time. Never fails: every
// failure is a result with `success` false, and leaves the local bank as it was.
QCoro::Task<DownloadResult> downloadFullDatabase();

// Replaces subjects and questions and clears the practice history, all in one
// transaction: true when it was committed, false when nothing changed.
QCoro::Task<bool> replaceLocalContent(QJsonArray questions, QJsonArray subjects);

// The same, answering why a replacement did not commit (a full disk, an
// application that closed meanwhile, a row the store refused).
QCoro::Task<Status> replaceBank(QJsonArray questions, QJsonArray subjects);

// Writes `last_full_sync`; a failure is logged and swallowed.
QCoro::Task<void> saveLastSyncTime();

// For an application that is closing: ends a running full download and
// returns once the database may be closed. A transfer still under way is
// aborted (nothing has changed yet) and waited for, with its thread, for two
// seconds at most; a replacement under way is interrupted and rolled back,
// leaving the old bank; once the new bank is in, `last_full_sync` is written
// before this returns, and the pictures not fetched yet are left to the next
// download.
// Returns at once when no download runs.
QCoro::Task<void> endFullDownloadForQuit();

// The two insert statements, one row each (the benchmark uses them too).
extern const char *const kInsertSubjectSql;
extern const char *const kInsertQuestionSql;
QVariantList subjectRowValues(const QJsonObject &subject, const QString &now);
QVariantList questionRowValues(const QJsonObject &question, const QString &now);

} // namespace tavimo::questions
