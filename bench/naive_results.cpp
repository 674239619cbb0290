/*
 * Computes the progress summary and the results history directly from the stored answers, as a
 * reference for the check run and the comparison timings. Both coroutines read through
 * AppDatabase::rawQuery and keep nothing between calls. The summary asks for each session's counts
 * in turn and averages the percentages, while the history reads three whole result sets and joins
 * them in memory by session id. A failed query ends the summary with what it has so far, but the
 * history hands the failure to its caller.
 */
#include "naive_results.h"

#include "database/app_database.h"

namespace tavimo::bench {

using db::AppDatabase;
using namespace results;

QCoro::Task<ProgressSummary> naiveProgressSummary()
{
    ProgressSummary summary;
    const auto sessions = co_await AppDatabase::rawQuery(QString::fromUtf8("SELECT DISTINCT session_id FROM practice_answers"));
    if (!sessions)
        co_return summary;
    summary.testsTaken = int(sessions->size());
    // Leaves early so that the division by testsTaken below never divides by zero.
    if (summary.testsTaken == 0)
        co_return summary;
    double sum = 0;
    for (const db::Row &row : *sessions) {
        QVariantList params;
        params << row.value(QString::fromUtf8("session_id"));
        const auto one = co_await AppDatabase::rawQuery(
            QString::fromUtf8("SELECT COUNT(*) as total_answers, SUM(CASE WHEN is_correct = 1 THEN 1 ELSE 0 END) as "
                              "correct_answers FROM practice_answers WHERE session_id = ?"),
            params);
        if (!one)
            co_return summary;
        if (one->isEmpty())
            continue;
        const qint64 t = one->first().value(QString::fromUtf8("total_answers")).toLongLong();
        const qint64 c = one->first().value(QString::fromUtf8("correct_answers")).toLongLong();
        if (t < 1)
            continue;
        // Each session weighs the same, however many answers it has: 1 of 2 and 10 of 10 give (50
        // + 100) / 2 = 75, not the 91.7 of 11 out of 12. The check run compares the average
        // exactly, so even the order of these operations matters.
        sum += double(c) * 100.0 / double(t);
    }
    summary.averageAccuracy = sum / summary.testsTaken;
    const auto subjects = co_await AppDatabase::rawQuery(QString::fromUtf8(
        "SELECT s.name as subject_name, COUNT(a.id) as total_answers, SUM(CASE WHEN a.is_correct = 1 THEN 1 ELSE 0 "
        "END) as correct_answers FROM practice_answers a JOIN likely_questions q ON a.question_id = q.id JOIN "
        "subjects s ON q.subject_id = s.id GROUP BY s.id, s.name HAVING total_answers > 0 ORDER BY (correct_answers "
        "* 1.0 / total_answers) DESC"));
    // The rows run from the highest share of correct answers to the lowest, so the first is the
    // best and the last the weakest; with a single subject both names are the same. The 1.0 in the
    // query forces a real division, as whole numbers would give 0 for anything below full marks.
    if (subjects && !subjects->isEmpty()) {
        summary.bestSubject = subjects->first().value(QString::fromUtf8("subject_name")).toString();
        summary.weakestSubject = subjects->last().value(QString::fromUtf8("subject_name")).toString();
    }
    co_return summary;
}

QCoro::Task<Result<ResultsHistory>> naiveResultsHistory()
{
    const auto summaries = co_await AppDatabase::rawQuery(QString::fromUtf8(kHistorySummariesSql));
    if (!summaries)
        co_return summaries.failure();
    const auto subjects = co_await AppDatabase::rawQuery(QString::fromUtf8(kHistorySubjectsSql));
    if (!subjects)
        co_return subjects.failure();
    // The left join keeps answers whose question has no subject, while the inner join drops
    // answers without a question. The sort order carries over into each session's list below.
    const auto answers = co_await AppDatabase::rawQuery(
        QString::fromUtf8("SELECT ") + QString::fromUtf8(kHistoryAnswersColumns)
        + QString::fromUtf8(" FROM practice_answers pa INNER JOIN likely_questions q ON pa.question_id = q.id "
                            "LEFT JOIN subjects s ON q.subject_id = s.id ORDER BY pa.session_id ASC, s.name ASC, "
                            "pa.id ASC"));
    if (!answers)
        co_return answers.failure();
    QHash<qint64, QList<SubjectSessionStats>> subjectsBySession;
    // Appending keeps the order of the query within a session. The hash's own order does not
    // matter, because the summaries decide the order of the history.
    for (const db::Row &s : *subjects)
        subjectsBySession[s.value(QString::fromUtf8("session_id")).toLongLong()].append(mapSubjectSessionStats(s));
    QHash<qint64, QList<HistoryAnswer>> bySession;
    for (const db::Row &row : *answers)
        bySession[row.value(QString::fromUtf8("session_id")).toLongLong()].append(mapHistoryAnswer(row));
    ResultsHistory history;
    for (const db::Row &row : *summaries) {
        SessionHistoryEntry entry;
        entry.overall = mapSessionSummary(row);
        const qint64 id = row.value(QString::fromUtf8("session_id")).toLongLong();
        // For a session without rows, value() returns an empty list and adds nothing to the hash,
        // so detail is set for every entry.
        entry.detail = SessionCardDetail{subjectsBySession.value(id), groupHistoryAnswers(bySession.value(id))};
        history.append(std::move(entry));
    }
    co_return history;
}

} // namespace tavimo::bench
