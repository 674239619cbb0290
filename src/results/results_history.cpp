/*
 * Reads practice results from the database and turns them into the figures, names and colours that
 * result views show. Fetching comes in two steps: one query gives a summary for each session with
 * answers, and a second call loads the subjects and answers of a single session. Raw rows pass
 * through the map functions, which cut them down to a fixed set of columns, and answers are then
 * grouped by subject. The remaining helpers are pure functions over those values.
 */
#include "results/results_history.h"

#include "database/app_database.h"
#include "platform/logging.h"
#include "results/results_format.h"

#include <array>
#include <cmath>

namespace tavimo::results {

using db::AppDatabase;

// The inner join drops sessions without answers, so COUNT is never 0 in the division. The left
// join keeps sessions that have no setup, with null setup columns. Multiplying by 100.0 forces a
// division with decimals: 2 of 3 gives 66.67. Ascending ids matter to the trend card, which takes
// the first row as the start and the last as the latest.
const char *const kHistorySummariesSql = R"(SELECT
  ps.id AS session_id,
  ps.user_id,
  pset.class_level AS setup_class_level,
  pset.exam_category AS setup_exam_category,
  pset.exam_year AS setup_exam_year,
  COUNT(pa.id) AS total_questions,
  SUM(CASE WHEN pa.is_correct = 1 THEN 1 ELSE 0 END) AS correct_answers,
  ROUND(SUM(CASE WHEN pa.is_correct = 1 THEN 1 ELSE 0 END) * 100.0 / COUNT(pa.id), 2) AS percentage
FROM practice_sessions ps
INNER JOIN practice_answers pa ON ps.id = pa.session_id
LEFT JOIN practice_setups pset ON ps.setup_id = pset.id
GROUP BY ps.id
ORDER BY ps.id ASC)";

namespace {

// Joins two string literals at compile time, so that queries sharing most of
// their text are written once and still stay plain constant strings.
template <std::size_t N, std::size_t M>
constexpr std::array<char, N + M - 1> joinSql(const char (&head)[N], const char (&tail)[M])
{
    // N and M both count a closing zero, and the result needs one, hence the -1. Joining "AB" (N =
    // 3) and "C" (M = 2) fills 4 characters: A, B, C and the zero.
    std::array<char, N + M - 1> joined{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        joined[i] = head[i];
    // The tail starts where the head's zero would have been and brings its own, so the result ends
    // as a C string.
    for (std::size_t i = 0; i < M; ++i)
        joined[N - 1 + i] = tail[i];
    return joined;
}

// The per-subject scores of sessions; the two queries below differ only in
// which sessions they take and their order.
constexpr char kSubjectScoresSql[] = R"(SELECT
  ps.id AS session_id,
  s.name AS subject_name,
  COUNT(pa.id) AS total_answers,
  SUM(CASE WHEN pa.is_correct = 1 THEN 1 ELSE 0 END) AS correct_answers,
  ROUND(SUM(CASE WHEN pa.is_correct = 1 THEN 1 ELSE 0 END) * 100.0 / COUNT(pa.id), 2) AS percentage
FROM practice_sessions ps
INNER JOIN practice_answers pa ON ps.id = pa.session_id
INNER JOIN likely_questions q ON pa.question_id = q.id
INNER JOIN subjects s ON q.subject_id = s.id
)";

// The shared text ends with a line break, which keeps its last word apart from GROUP BY. Its inner
// joins skip answers whose question or subject row is gone, so the subject totals of a session can
// add up to less than its total_questions.
constexpr auto kAllSessionsSubjectsSql = joinSql(kSubjectScoresSql, R"(GROUP BY ps.id, s.id
ORDER BY ps.id ASC, percentage DESC, s.name ASC)");

// Subjects of equal percentage come by name, so the order never depends on
// how the engine happened to group them.
constexpr auto kOneSessionSubjectsSql = joinSql(kSubjectScoresSql, R"(WHERE ps.id = ?
GROUP BY ps.id, s.id
ORDER BY percentage DESC, s.name ASC)");

} // namespace

// Points into a constant array that lives as long as the program, so the pointer never dangles.
const char *const kHistorySubjectsSql = kAllSessionsSubjectsSql.data();

const char *const kHistorySessionSubjectsSql = kOneSessionSubjectsSql.data();

// A query that uses this list must name its tables pa, q and s.
const char *const kHistoryAnswersColumns =
    "pa.session_id, pa.question_id, pa.selected_option, pa.is_correct, q.question_text, q.option_a, q.option_b, "
    "q.option_c, q.option_d, q.correct_option, q.explanation, s.name AS subject_name, q.class_level, "
    "q.exam_category, q.exam_year";

namespace {

// Copies the named columns into a new row. Values are added in the order of the names, because the
// two lists are matched by position. The names are shared between rows, not copied for each.
db::Row pick(const db::Row &row, const std::shared_ptr<const QStringList> &columns)
{
    QVariantList values;
    values.reserve(columns->size());
    for (const QString &column : *columns)
        values << row.value(column);
    return db::Row(columns, values);
}

std::shared_ptr<const QStringList> columnsOf(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name);
    return std::make_shared<const QStringList>(list);
}

} // namespace

SessionSummary mapSessionSummary(const db::Row &row)
{
    // Built at the first call and then shared by all mapped rows. The names must match the column
    // aliases in kHistorySummariesSql.
    static const auto columns =
        columnsOf({"session_id", "user_id", "setup_class_level", "setup_exam_category", "setup_exam_year",
                   "total_questions", "correct_answers", "percentage"});
    return pick(row, columns);
}

SubjectSessionStats mapSubjectSessionStats(const db::Row &row)
{
    static const auto columns =
        columnsOf({"session_id", "subject_name", "total_answers", "correct_answers", "percentage"});
    return pick(row, columns);
}

HistoryAnswer mapHistoryAnswer(const db::Row &row)
{
    // Must match the result names of kHistoryAnswersColumns; a column added there is dropped here
    // until it is listed too.
    static const auto columns = columnsOf({"session_id", "question_id", "selected_option", "is_correct",
                                           "question_text", "option_a", "option_b", "option_c", "option_d",
                                           "correct_option", "explanation", "subject_name", "class_level",
                                           "exam_category", "exam_year"});
    return pick(row, columns);
}

// Just a null name gets the substitute; an empty name stays as it is and forms a group of its own.
QString historyGroupName(const HistoryAnswer &answer)
{
    const QVariant name = answer.value(QStringLiteral("subject_name"));
    return name.isNull() ? QStringLiteral("Unknown Subject") : name.toString();
}

// Groups appear in the order in which their names first occur, and answers keep their order within
// a group. Maths, Physics, Maths gives Maths with two answers, then Physics with one.
QuestionsBySubject groupHistoryAnswers(const QList<HistoryAnswer> &answers)
{
    QuestionsBySubject groups;
    // Maps a name to its position in groups. A position stays valid when the list grows and moves
    // its elements, which a pointer would not.
    QHash<QString, int> at;
    for (const HistoryAnswer &answer : answers) {
        const QString name = historyGroupName(answer);
        auto found = at.constFind(name);
        if (found == at.constEnd()) {
            // The size is read before the append, so it is the position the new group is about to
            // take.
            found = at.insert(name, int(groups.size()));
            groups.append({name, {}});
        }
        groups[*found].answers.append(answer);
    }
    return groups;
}

// Loads the summaries alone and leaves the second part of each entry unset. A failed query is
// passed on as a failure, while a database without answered sessions gives an empty history.
QCoro::Task<Result<ResultsHistory>> fetchResultsHistory()
{
    const auto summaries = co_await AppDatabase::rawQuery(QString::fromUtf8(kHistorySummariesSql));
    if (!summaries)
        co_return summaries.failure();
    ResultsHistory history;
    history.reserve(summaries->size());
    for (const db::Row &row : *summaries)
        history.append(SessionHistoryEntry{mapSessionSummary(row), std::nullopt});
    co_return history;
}

// Runs two queries in turn with the same session id. If either fails the whole call fails, so a
// caller never gets subjects without their answers.
QCoro::Task<Result<SessionCardDetail>> fetchSessionCardDetail(qint64 sessionId)
{
    QVariantList params;
    params << sessionId;
    const auto subjects = co_await AppDatabase::rawQuery(QString::fromUtf8(kHistorySessionSubjectsSql), params);
    if (!subjects)
        co_return subjects.failure();
    // The left join keeps answers whose subject is missing; they end up under "Unknown Subject"
    // and have no entry in the subject scores. Sorting by name sets the order of the groups, and
    // the answer id the order within them.
    const QString sql = QString::fromUtf8("SELECT ") + QString::fromUtf8(kHistoryAnswersColumns)
        + QString::fromUtf8(" FROM practice_answers pa "
                            "INNER JOIN likely_questions q ON pa.question_id = q.id "
                            "LEFT JOIN subjects s ON q.subject_id = s.id "
                            "WHERE pa.session_id = ? "
                            "ORDER BY s.name ASC, pa.id ASC");
    const auto rows = co_await AppDatabase::rawQuery(sql, params);
    if (!rows)
        co_return rows.failure();
    SessionCardDetail detail;
    for (const db::Row &row : *subjects)
        detail.subjects.append(mapSubjectSessionStats(row));
    QList<HistoryAnswer> answers;
    answers.reserve(rows->size());
    for (const db::Row &row : *rows)
        answers.append(mapHistoryAnswer(row));
    detail.questionsBySubject = groupHistoryAnswers(answers);
    co_return detail;
}

const QList<QColor> &historySubjectPalette()
{
    static const QList<QColor> palette{
        QColor(0xFF42A5F5), QColor(0xFF66BB6A), QColor(0xFFFFA726), QColor(0xFFAB47BC), QColor(0xFFEC407A),
        QColor(0xFF26A69A), QColor(0xFF5C6BC0), QColor(0xFFFFCA28), QColor(0xFFEF5350), QColor(0xFF26C6DA),
    };
    return palette;
}

// The lower bounds belong to their band: 70 is green, 50 is orange. The unrounded value decides,
// so 69.96 is orange although one decimal shows it as 70.0.
QColor historyScoreBandColor(double v)
{
    if (v >= 70)
        return historyColors::kGreen;
    if (v >= 50)
        return historyColors::kOrange;
    return historyColors::kRed;
}

// The newer value comes first; swapping the arguments would turn a gain red.
QColor historyDirectionColor(double a, double b)
{
    if (a > b)
        return historyColors::kGreen;
    if (a == b)
        return historyColors::kGrey;
    return historyColors::kRed;
}

// The difference is in percentage points, not relative to the old value: 62.5 after 40 gives
// "+22.5% improvement".
QString progressChangeText(double a, double b)
{
    const QString x = formatFixed(std::fabs(a - b), 1);
    if (a > b)
        return QLatin1Char('+') + x + QStringLiteral("% improvement");
    if (a == b)
        return QStringLiteral("No change");
    return QLatin1Char('-') + x + QStringLiteral("% decrease");
}

// An unset prev means there is nothing to compare with, which differs from a previous score of 0.
SessionTrend sessionTrend(double p, std::optional<double> prev)
{
    if (!prev)
        return {QStringLiteral("NEW"), historyColors::kGrey};
    if (p > *prev)
        return {QStringLiteral("UP"), historyColors::kGreen};
    if (p == *prev)
        return {QStringLiteral("SAME"), historyColors::kGrey};
    return {QStringLiteral("DOWN"), historyColors::kRed};
}

double historyPercentage(const SessionHistoryEntry &entry)
{
    const QVariant v = entry.overall.value(QStringLiteral("percentage"));
    return v.isNull() ? 0.0 : v.toDouble();
}

// An answer counts as correct just when is_correct is 1; null and other values land in wrong. 23
// of 40 is 57.5 and becomes 58.
HistoryGroupFigures historyGroupFigures(const QList<HistoryAnswer> &answers)
{
    HistoryGroupFigures f;
    f.total = int(answers.size());
    for (const HistoryAnswer &answer : answers) {
        const QVariant v = answer.value(QStringLiteral("is_correct"));
        if (!v.isNull() && v.toLongLong() == 1)
            ++f.correct;
    }
    f.wrong = f.total - f.correct;
    // An empty list gives 0 here, since percentOf needs a whole above zero.
    f.percentage = f.total == 0 ? 0 : roundHalfAwayFromZero(percentOf(f.correct, f.total));
    return f;
}

} // namespace tavimo::results
