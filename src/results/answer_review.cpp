/*
 * Loads the answers of one practice session and turns them into the figures, shares and groups
 * that the review shows. loadAnswerReviewData runs the filtered answers query, passes each row
 * through mapReviewAnswer to replace nulls, counts the subject shares and then reads the session
 * row. The remaining functions read no database and work only on what they are given. Shares and
 * groups both take subjects in the order they first appear, which the query's sorting by subject
 * name sets; the shares are then sorted again by count.
 */
#include "results/answer_review.h"

#include "database/app_database.h"
#include "questions/question_text_markup.h"
#include "results/results_format.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavimo::results {

using db::AppDatabase;

const QList<QColor> &reviewChartPalette()
{
    static const QList<QColor> palette{
        QColor(0xFF3B82F6), QColor(0xFF10B981), QColor(0xFFF59E0B), QColor(0xFF8B5CF6), QColor(0xFFEC4899),
        QColor(0xFF14B8A6), QColor(0xFF6366F1), QColor(0xFFF97316), QColor(0xFFEF4444), QColor(0xFF06B6D4),
    };
    return palette;
}

// A missing filter compares unequal to both texts, so the session condition stands alone. The
// inner join drops an answer whose question row is gone, while the left join keeps a question
// without a subject and leaves subject_name null for mapReviewAnswer to fill.
QString reviewAnswersSql(const ReviewFilter &filter)
{
    QString condition = QStringLiteral("a.session_id = ?");
    if (filter == QStringLiteral("correct"))
        condition += QStringLiteral(" AND a.is_correct = 1");
    else if (filter == QStringLiteral("wrong"))
        condition += QStringLiteral(" AND a.is_correct = 0");
    return QStringLiteral(
               "SELECT a.question_id, a.selected_option, a.is_correct, q.question_text, q.option_a, q.option_b, "
               "q.option_c, q.option_d, q.correct_option, q.explanation, q.instruction, q.question_image, "
               "q.explanation_image, q.class_level, q.exam_category, q.exam_year, s.name AS subject_name "
               "FROM practice_answers a "
               "JOIN likely_questions q ON q.id = a.question_id "
               "LEFT JOIN subjects s ON s.id = q.subject_id "
               "WHERE %1 ORDER BY s.name ASC, a.question_id ASC")
        .arg(condition);
}

ReviewAnswer mapReviewAnswer(const db::Row &row)
{
    // Built once and shared by all mapped rows. The values below must be appended in this same
    // order, one for each name.
    static const auto columns = std::make_shared<const QStringList>(QStringList{
        QStringLiteral("question_id"), QStringLiteral("selected_option"), QStringLiteral("is_correct"),
        QStringLiteral("question_text"), QStringLiteral("option_a"), QStringLiteral("option_b"),
        QStringLiteral("option_c"), QStringLiteral("option_d"), QStringLiteral("correct_option"),
        QStringLiteral("explanation"), QStringLiteral("instruction"), QStringLiteral("question_image"),
        QStringLiteral("explanation_image"), QStringLiteral("class_level"), QStringLiteral("exam_category"),
        QStringLiteral("exam_year"), QStringLiteral("subject_name")});
    // Columns without an entry, such as is_correct and the two image columns, stay null; isMarked
    // and the picture look-up test for that.
    static const QHash<QString, QString> fallbacks{
        {QStringLiteral("question_text"), QString()}, {QStringLiteral("option_a"), QString()},
        {QStringLiteral("option_b"), QString()}, {QStringLiteral("option_c"), QString()},
        {QStringLiteral("option_d"), QString()}, {QStringLiteral("correct_option"), QStringLiteral("A")},
        {QStringLiteral("explanation"), QString()}, {QStringLiteral("instruction"), QString()},
        {QStringLiteral("class_level"), QString()}, {QStringLiteral("exam_category"), QString()},
        {QStringLiteral("subject_name"), QStringLiteral("Unknown Subject")}};
    QVariantList values;
    values.reserve(columns->size());
    for (const QString &column : *columns) {
        QVariant value = row.value(column);
        if (value.isNull()) {
            const auto fallback = fallbacks.constFind(column);
            // A null QString from the table is stored as an empty, non-null text.
            if (fallback != fallbacks.constEnd())
                value = fallback->isNull() ? QVariant(QString::fromLatin1("")) : QVariant(*fallback);
        }
        values << value;
    }
    return ReviewAnswer(columns, values);
}

void buildSubjectShare(QList<SubjectShare> &shares, const QString &name, int count, int answerCount)
{
    // Each share is rounded on its own, so the shares need not add up to 100: three subjects with
    // one answer each give 33, 33 and 33.
    shares.append({name, count, roundHalfAwayFromZero(percentOf(count, answerCount))});
}

QList<SubjectShare> subjectSharesOf(const QList<ReviewAnswer> &answers)
{
    // QHash keeps no order, so the names are also listed as they first appear.
    QStringList order;
    QHash<QString, int> counts;
    for (const ReviewAnswer &answer : answers) {
        const QString name = answer.value(QStringLiteral("subject_name")).toString();
        if (!counts.contains(name))
            order << name;
        ++counts[name];
    }
    QList<SubjectShare> shares;
    for (const QString &name : order)
        buildSubjectShare(shares, name, counts.value(name), int(answers.size()));
    // The stable sort leaves equal counts in first-seen order: Art 1, Biology 3, Chemistry 1
    // becomes Biology, Art, Chemistry.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const SubjectShare &a, const SubjectShare &b) { return a.count > b.count; });
    return shares;
}

// The filter is taken by value so that the coroutine owns it while it waits. The caller gets
// either complete data or an error: a failure of the second query also discards the answers
// already mapped.
QCoro::Task<Result<AnswerReviewData>> loadAnswerReviewData(qint64 sessionId, ReviewFilter filter)
{
    QVariantList params;
    params << sessionId;
    const auto rows = co_await AppDatabase::rawQuery(reviewAnswersSql(filter), params);
    if (!rows)
        co_return rows.failure();
    AnswerReviewData data;
    data.answers.reserve(rows->size());
    for (const db::Row &row : *rows)
        data.answers.append(mapReviewAnswer(row));
    data.subjectShares = subjectSharesOf(data.answers);
    const auto sessions = co_await AppDatabase::rawQuery(
        QString::fromUtf8("SELECT id, user_id, setup_id, started_at, submitted_at, score, total_questions "
                          "FROM practice_sessions WHERE id = ?"),
        params);
    if (!sessions)
        co_return sessions.failure();
    // A session row that does not exist is no failure; session just stays empty.
    if (!sessions->isEmpty())
        data.session = sessions->first();
    co_return data;
}

// Question 12 with prefix "q_" gives "q_12"; the prefix keeps the two pictures of one question
// apart.
QString reviewImageKey(const QString &prefix, const ReviewAnswer &answer)
{
    return prefix + answer.value(QStringLiteral("question_id")).toString();
}

// Cuts the text at the first question mark, so "a.png?v=2" becomes "a.png". A null image gives
// empty text.
QString reviewImageRequestValue(const QVariant &image)
{
    const QString text = image.toString();
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    return mark < 0 ? text : text.left(mark);
}

QString reviewFilterTitle(const ReviewFilter &filter)
{
    if (filter == QStringLiteral("correct"))
        return QStringLiteral("Correct Answers");
    if (filter == QStringLiteral("wrong"))
        return QStringLiteral("Incorrect Answers");
    return QStringLiteral("All Answers");
}

namespace {
bool isMarked(const ReviewAnswer &answer, qint64 mark)
{
    // A null converts to 0, so without the null test an answer with no mark would count as wrong.
    const QVariant v = answer.value(QStringLiteral("is_correct"));
    return !v.isNull() && v.toLongLong() == mark;
}
} // namespace

ReviewFigures reviewFigures(const QList<ReviewAnswer> &answers)
{
    ReviewFigures f;
    f.total = int(answers.size());
    for (const ReviewAnswer &answer : answers) {
        if (isMarked(answer, 1))
            ++f.correct;
        else if (isMarked(answer, 0))
            ++f.wrong;
    }
    // Divides by all answers, including those counted as neither correct nor wrong: 2 correct out
    // of 4 is "50.0" even if only one is wrong. An empty list gives "0.0".
    const double accuracy = f.total > 0 ? percentOf(f.correct, f.total) : 0.0;
    f.accuracyText = formatFixed(accuracy, 1);
    return f;
}

QList<ReviewSubjectGroup> reviewSubjectGroups(const QList<ReviewAnswer> &answers)
{
    QList<ReviewSubjectGroup> groups;
    // Holds positions rather than pointers, because appending to groups may move its elements.
    QHash<QString, int> at;
    for (const ReviewAnswer &answer : answers) {
        const QVariant subject = answer.value(QStringLiteral("subject_name"));
        const QString name = subject.isNull() ? QStringLiteral("Unknown Subject") : subject.toString();
        auto found = at.constFind(name);
        if (found == at.constEnd()) {
            found = at.insert(name, int(groups.size()));
            groups.append({name, {}, 0, 0});
        }
        ReviewSubjectGroup &group = groups[*found];
        group.answers.append(answer);
        if (isMarked(answer, 1))
            ++group.correct;
    }
    // Percentages need a second pass, since a group's size is known only after the last answer.
    for (ReviewSubjectGroup &group : groups)
        group.percentage = roundHalfAwayFromZero(percentOf(group.correct, double(group.answers.size())));
    return groups;
}

// Both bounds are inclusive and meet an already rounded figure, so a group at 69.5 percent arrives
// as 70 and is green.
QColor reviewGroupColor(int percentage)
{
    if (percentage >= 70)
        return reviewColors::kRight;
    if (percentage >= 50)
        return reviewColors::kMiddle;
    return reviewColors::kWrong;
}

QStringList reviewPassageParts(const QVariant &instruction)
{
    QString text = instruction.toString();
    if (text.isEmpty())
        return {};
    // Text with neither tag skips the stripping, so a plain "x < 5" keeps its sign.
    if (text.contains(QStringLiteral("<p>")) || text.contains(QStringLiteral("<br>")))
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return questions::passageParagraphs(text);
}

} // namespace tavimo::results
