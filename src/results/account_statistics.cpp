/*
 * Computes the practice figures of the account page from the database. loadAccountStatistics()
 * runs its queries one after another and fills one result; the error string doubles as the stop
 * flag, so later steps are skipped once it is set. The session dates go through
 * countPracticeStreak(), which depends only on its records and the clock. The caller gets no
 * error, only the figures reached so far, with defaults for the rest.
 */
#include "results/account_statistics.h"

#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "results/progress_summary.h"

#include <QDate>

#include <algorithm>
#include <functional>

namespace tavimo::results {

using db::AppDatabase;

namespace {

// Each practised session once with its start, newest first; EXISTS stops at
// the first answer instead of joining every answer row.
const char *const kPractisedSessionDates = R"(SELECT
  ps.id as session_id,
  ps.started_at as session_date
FROM practice_sessions ps
WHERE EXISTS (SELECT 1 FROM practice_answers a WHERE a.session_id = ps.id)
ORDER BY ps.started_at DESC)";

// Covers sessions without answers too. On an empty table MIN() gives NULL, so the query still
// returns one row.
const char *const kFirstSessionDate = "SELECT date(MIN(started_at)) as first_date FROM practice_sessions";

// Tests the type the value arrived with, not whether it could be converted: a string "5" and a
// null are both refused.
bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong;
}

} // namespace

// Reduces the records to distinct days, newest first, and counts neighbours that lie exactly one
// day apart. Several sessions on one day count once.
int countPracticeStreak(const QList<SessionDateRecord> &records)
{
    QList<QDate> days;
    for (const SessionDateRecord &record : records) {
        if (!record.sessionDate)
            continue;
        const QDateTime time = parseIsoTime(*record.sessionDate);
        if (!time.isValid()) {
            logLine(QString::fromUtf8("Error parsing date: ") + *record.sessionDate);
            continue;
        }
        days.append(time.date());
    }
    if (days.isEmpty())
        return 0;
    std::sort(days.begin(), days.end(), std::greater<QDate>());
    // unique() drops only adjacent duplicates, so it relies on the sort above.
    days.erase(std::unique(days.begin(), days.end()), days.end());

    // Whole elapsed hours divided by 24 would break the streak on the short
    // day of a clock change and stretch it on the long one.
    const QDate today = clock().now().date();
    // With today the 10th, a newest day of the 9th keeps the streak alive and the 8th gives 2 and
    // ends it.
    if (days.first().daysTo(today) >= 2)
        return 0;
    int streak = 1;
    // For the 10th, 9th and 7th the first gap is 1 and the second 2, so the count stops at 2.
    for (qsizetype i = 1; i < days.size() && days.at(i).daysTo(days.at(i - 1)) == 1; ++i)
        ++streak;
    return streak;
}

QCoro::Task<AccountStatistics> loadAccountStatistics()
{
    AccountStatistics stats;
    QString error;
    const auto sessions = co_await querySessionAnswerCounts();
    if (!sessions)
        error = sessions.error();
    if (error.isEmpty())
        stats.testsTaken = int(sessions->size());

    if (error.isEmpty() && stats.testsTaken > 0) {
        const QString sql = QString::fromUtf8(kPractisedSessionDates);
        const auto dated = co_await AppDatabase::rawQuery(sql);
        if (!dated) {
            error = dated.error();
        } else {
            QList<SessionDateRecord> records;
            for (const db::Row &row : *dated) {
                const QVariant date = row.value(QStringLiteral("session_date"));
                // A session without a start time is passed on without a date, and the streak skips
                // it without logging.
                records.append({row.value(QStringLiteral("session_id")),
                                date.isNull() ? std::nullopt : std::optional<QString>(date.toString())});
            }
            stats.streakDays = countPracticeStreak(records);
        }
    }

    // Having at least one session also protects the division below.
    if (error.isEmpty() && stats.testsTaken > 0) {
        double sum = 0.0;
        for (const db::Row &row : *sessions) {
            // Accuracy then stays at 0, while the session count and the streak already set are
            // kept.
            if (!isInteger(row.value(QStringLiteral("session_id")))) {
                error = QString::fromUtf8("session_id is not an integer");
                break;
            }
            const qint64 total = row.value(QStringLiteral("total_answers")).toLongLong();
            const qint64 correct = row.value(QStringLiteral("correct_answers")).toLongLong();
            // Each session weighs the same: 1 of 2 and 9 of 10 give 50 and 90, a mean of 70, not
            // the 83.3 of 10 out of 12.
            if (total > 0)
                sum += double(correct) / double(total) * 100.0;
        }
        if (error.isEmpty())
            stats.accuracy = sum / stats.testsTaken;
    }

    // Runs even when no session has answers, since a session that was merely started also sets the
    // year.
    if (error.isEmpty()) {
        const QString sql = QString::fromUtf8(kFirstSessionDate);
        const auto first = co_await AppDatabase::rawQuery(sql);
        if (!first) {
            error = first.error();
        } else if (!first->isEmpty()) {
            const QVariant date = first->first().value(QStringLiteral("first_date"));
            // The date reads year first, so "2023-05-14" gives "2023". A null leaves the default
            // year in place.
            if (!date.isNull())
                stats.memberSince = date.toString().section(QLatin1Char('-'), 0, 0);
        }
    }

    if (!error.isEmpty())
        logLine(QString::fromUtf8("Error loading stats: ") + error);
    co_return stats;
}

} // namespace tavimo::results
