#include "results/progress_summary.h"

#include "database/app_database.h"
#include "platform/logging.h"
#include "results/results_format.h"

namespace tavimo::results {

using db::AppDatabase;

namespace {

// One grouped pass gives every session's counts, in the order of the session
// list, instead of one aggregate statement per session.
const char *const kSessionCounts = R"(SELECT
  session_id,
  COUNT(*) as total_answers,
  SUM(CASE WHEN is_correct = 1 THEN 1 ELSE 0 END) as correct_answers
FROM practice_answers
GROUP BY session_id
ORDER BY session_id)";

// Answers are counted per question first, straight from an index, so only a
// few hundred rows meet the question and subject tables instead of every answer.
const char *const kSubjects = R"(SELECT
  s.name as subject_name,
  SUM(a.answer_count) as total_answers,
  SUM(a.right_count) as correct_answers
FROM (
  SELECT question_id,
    COUNT(*) as answer_count,
    SUM(CASE WHEN is_correct = 1 THEN 1 ELSE 0 END) as right_count
  FROM practice_answers
  GROUP BY question_id
) a
JOIN likely_questions q ON a.question_id = q.id
JOIN subjects s ON q.subject_id = s.id
GROUP BY s.id, s.name
HAVING total_answers > 0
ORDER BY (correct_answers * 1.0 / total_answers) DESC)";

} // namespace

QCoro::Task<ProgressSummary> loadProgressSummary()
{
    ProgressSummary summary;
    const auto sessions = co_await querySessionAnswerCounts();
    if (!sessions) {
        logLine(QString::fromUtf8("Error loading progress: ") + sessions.error());
        co_return summary;
    }
    summary.testsTaken = int(sessions->size());
    logLine(QString::fromUtf8("Total unique sessions: ") + QString::number(summary.testsTaken));
    if (summary.testsTaken == 0)
        co_return summary;

    double sum = 0.0;
    for (const db::Row &row : *sessions) {
        const QVariant sessionId = row.value(QString::fromUtf8("session_id"));
        // Answers without a session form a group of their own here; looked up
        // one by one they would match nothing, so they add no percentage.
        if (sessionId.isNull())
            continue;
        const qint64 total = row.value(QString::fromUtf8("total_answers")).toLongLong();
        const qint64 correct = row.value(QString::fromUtf8("correct_answers")).toLongLong();
        if (total < 1)
            continue;
        const double percentage = percentOf(double(correct), double(total));
        logLine(QString::fromUtf8("Session ") + sessionId.toString() + QString::fromUtf8(": ") + QString::number(correct)
                + QLatin1Char('/') + QString::number(total) + QString::fromUtf8(" correct = ")
                + formatFixed(percentage, 2) + QLatin1Char('%'));
        sum += percentage;
    }
    summary.averageAccuracy = sum / summary.testsTaken;
    logLine(QString::fromUtf8("Average accuracy: ") + formatFixed(summary.averageAccuracy, 1) + QLatin1Char('%'));

    const auto subjects = co_await AppDatabase::rawQuery(QString::fromUtf8(kSubjects));
    if (!subjects) {
        logLine(QString::fromUtf8("Error loading progress: ") + subjects.error());
        co_return summary;
    }
    logLine(QString::fromUtf8("Subjects with answers: ") + QString::number(subjects->size()));
    if (!subjects->isEmpty()) {
        const auto nameOf = [](const db::Row &row) {
            const QVariant name = row.value(QString::fromUtf8("subject_name"));
            return name.isNull() ? QString::fromUtf8("—") : name.toString();
        };
        summary.bestSubject = nameOf(subjects->first());
        summary.weakestSubject = nameOf(subjects->last());
        logLine(QString::fromUtf8("Best subject: ") + summary.bestSubject);
        logLine(QString::fromUtf8("Weakest subject: ") + summary.weakestSubject);
    }
    co_return summary;
}

QCoro::Task<Result<db::Rows>> querySessionAnswerCounts()
{
    co_return co_await AppDatabase::rawQuery(QString::fromUtf8(kSessionCounts));
}

} // namespace tavimo::results
