/*
 * Turns the chosen filters into one SQL statement over likely_questions, runs it and maps each row
 * to a QuestionBankRow; a separate routine fetches the lists that fill the filter fields. A search
 * goes from buildQuestionBankQuery to runQuestionBankSearch, which stops at the first row that
 * mapQuestionBankRow rejects. Failures travel as values: a Failure for a search, the error text
 * inside QuestionBankFilters for the lists. The functions here keep no state between calls.
 */
#include "questions/question_bank_search.h"

#include "database/app_database.h"
#include "questions/display_labels.h"

namespace tavimo::questions {
namespace {


// Keeps a stored null apart from an empty string: null gives nullopt, while "" comes back as a
// present, empty value.
std::optional<QString> optionalText(const db::Row &row, const char *column)
{
    const QVariant value = row.value(QString::fromLatin1(column));
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// A required column holding null fails the whole mapping, and with it the
// search: such a row is broken data, not something to show half.
bool requiredText(const db::Row &row, const char *column, QString &out, QString &error)
{
    const QVariant value = row.value(QString::fromLatin1(column));
    if (value.isNull()) {
        error = QStringLiteral("question has no %1").arg(QLatin1String(column));
        return false;
    }
    out = value.toString();
    return true;
}

// Tests the stored type rather than whether the value converts, so the text "2021" is refused
// although toLongLong() could read it.
bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
}

} // namespace

// Matches capital letters exactly; "a", "E" or an empty letter falls through to a null string.
QString QuestionBankRow::option(const QString &letter) const
{
    if (letter == QLatin1String("A"))
        return option_a;
    if (letter == QLatin1String("B"))
        return option_b;
    if (letter == QLatin1String("C"))
        return option_c;
    if (letter == QLatin1String("D"))
        return option_d;
    return {};
}

// Checks the id first because later error messages quote it, then the required columns in a chain
// that stops at the first null. With id 7 and a null option_b the failure reads "question has no
// option_b (id 7)", and the columns after it are not looked at.
Result<QuestionBankRow> mapQuestionBankRow(const db::Row &row)
{
    QuestionBankRow r;
    const QVariant id = row.value(QStringLiteral("id"));
    if (!isInteger(id))
        return Failure{QStringLiteral("question has no id")};
    r.id = id.toLongLong();
    const QVariant subjectId = row.value(QStringLiteral("subject_id"));
    if (!subjectId.isNull())
        r.subject_id = subjectId.toLongLong();
    r.class_level = optionalText(row, "class_level");
    r.exam_category = optionalText(row, "exam_category");
    r.exam_year = row.value(QStringLiteral("exam_year"));
    r.instruction = optionalText(row, "instruction");
    QString error;
    if (!requiredText(row, "question_text", r.question_text, error) || !requiredText(row, "option_a", r.option_a, error) ||
        !requiredText(row, "option_b", r.option_b, error) || !requiredText(row, "option_c", r.option_c, error) ||
        !requiredText(row, "option_d", r.option_d, error) ||
        !requiredText(row, "correct_option", r.correct_option, error))
        return Failure{error + QStringLiteral(" (id %1)").arg(r.id)};
    r.question_image = optionalText(row, "question_image");
    r.explanation = optionalText(row, "explanation");
    r.explanation_image = optionalText(row, "explanation_image");
    r.difficulty = optionalText(row, "difficulty").value_or(QStringLiteral("medium"));
    r.created_at = optionalText(row, "created_at");
    r.updated_at = optionalText(row, "updated_at");
    r.subject_name = optionalText(row, "subject_name");
    return r;
}

// Each chosen filter appends its condition and its parameter in the same step, because the ? marks
// are bound by position. Category "waec" with the text "cell" gives six marks, and the parameters
// "waec" followed by "%cell%" five times. With no criteria the statement selects active questions
// up to the limit.
QuestionBankQuery buildQuestionBankQuery(const QuestionBankCriteria &criteria)
{
    QuestionBankQuery query;
    // The left join keeps questions whose subject_id is null or matches no subject; their
    // subject_name is then null.
    query.sql = QStringLiteral("SELECT q.*, s.name as subject_name FROM likely_questions q "
                               "LEFT JOIN subjects s ON q.subject_id = s.id WHERE q.is_active = 1");
    if (criteria.examCategory) {
        query.sql += QStringLiteral(" AND q.exam_category = ?");
        query.params << *criteria.examCategory;
    }
    if (criteria.subject) {
        // A name that matches no subject makes the subquery null, and the comparison then selects
        // no question.
        query.sql += QStringLiteral(" AND q.subject_id = (SELECT id FROM subjects WHERE name = ?)");
        query.params << *criteria.subject;
    }
    if (criteria.classLevel) {
        query.sql += QStringLiteral(" AND q.class_level = ?");
        query.params << *criteria.classLevel;
    }
    if (criteria.examYear) {
        query.sql += QStringLiteral(" AND q.exam_year = ?");
        query.params << *criteria.examYear;
    }
    if (!criteria.searchText.isEmpty()) {
        query.sql += QStringLiteral(" AND (q.question_text LIKE ? OR q.option_a LIKE ? OR q.option_b LIKE ? "
                                    "OR q.option_c LIKE ? OR q.option_d LIKE ?)");
        const QString pattern = QLatin1Char('%') + criteria.searchText + QLatin1Char('%');
        for (int i = 0; i < 5; ++i)
            query.params << pattern;
    }
    // The id breaks ties within a class level, so the 100 rows kept are the same on each run over
    // unchanged data.
    query.sql += QStringLiteral(" ORDER BY q.class_level, q.id LIMIT 100");
    return query;
}

QCoro::Task<Result<QList<QuestionBankRow>>> runQuestionBankSearch(QuestionBankQuery query)
{
    const auto rows = co_await db::AppDatabase::rawQuery(query.sql, query.params);
    if (!rows)
        co_return rows.failure();
    QList<QuestionBankRow> results;
    results.reserve(rows->size());
    for (const db::Row &row : *rows) {
        auto mapped = mapQuestionBankRow(row);
        if (!mapped)
            co_return mapped.failure();
        results.append(std::move(mapped).value());
    }
    co_return results;
}

QCoro::Task<QuestionBankFilters> fetchQuestionBankFilters()
{
    QuestionBankFilters filters;
    // Records the error and returns a copy of filters, so lists completed before the failure still
    // reach the caller.
    auto failed = [&filters](const QString &error) {
        filters.error = error;
        return filters;
    };

    const auto categories = co_await db::AppDatabase::rawQuery(QString::fromUtf8(
        "SELECT DISTINCT exam_category FROM likely_questions WHERE is_active = 1 ORDER BY exam_category"));
    if (!categories)
        co_return failed(categories.error());
    // Filled apart from filters and assigned after the loop, so a bad row midway leaves this list
    // empty rather than half full. The lists below follow the same pattern.
    QStringList categoryList;
    for (const db::Row &row : *categories) {
        // DISTINCT yields null as a value of its own, so one active question without a category is
        // enough to stop the whole fetch here.
        const QVariant value = row.value(QString::fromUtf8("exam_category"));
        if (value.isNull())
            co_return failed(QString::fromUtf8("a question has no exam category"));
        categoryList << value.toString();
    }
    filters.categories = categoryList;

    const auto subjects = co_await db::AppDatabase::rawQuery(
        QString::fromUtf8("SELECT id, name FROM subjects WHERE is_active = 1 ORDER BY sort_order, name"));
    if (!subjects)
        co_return failed(subjects.error());
    QList<std::pair<qint64, QString>> subjectList;
    for (const db::Row &row : *subjects) {
        const QVariant id = row.value(QString::fromUtf8("id"));
        const QVariant name = row.value(QString::fromUtf8("name"));
        if (!isInteger(id) || name.isNull())
            co_return failed(QString::fromUtf8("a subject has no id or name"));
        subjectList.append({id.toLongLong(), name.toString()});
    }
    filters.subjects = subjectList;

    const auto levels = co_await db::AppDatabase::rawQuery(QString::fromUtf8(
        "SELECT DISTINCT class_level FROM likely_questions WHERE is_active = 1 ORDER BY class_level"));
    if (!levels)
        co_return failed(levels.error());
    QStringList levelList;
    for (const db::Row &row : *levels) {
        const QVariant value = row.value(QString::fromUtf8("class_level"));
        if (value.isNull())
            co_return failed(QString::fromUtf8("a question has no class level"));
        levelList << value.toString();
    }
    filters.classLevels = levelList;

    // Questions without a year are left out in SQL, since a null year is allowed, unlike a missing
    // category or class level, which is an error above.
    const auto years = co_await db::AppDatabase::rawQuery(
        QString::fromUtf8("SELECT DISTINCT exam_year FROM likely_questions WHERE is_active = 1 AND exam_year IS NOT NULL "
                          "ORDER BY exam_year DESC"));
    if (!years)
        co_return failed(years.error());
    QList<int> yearList;
    for (const db::Row &row : *years) {
        const QVariant value = row.value(QString::fromUtf8("exam_year"));
        if (!isInteger(value))
            co_return failed(QString::fromUtf8("an examination year is not a number: ") + value.toString());
        yearList << int(value.toLongLong());
    }
    filters.years = yearList;
    co_return filters;
}

QString bankClassLevelLabel(const QString &code)
{
    // The bank's list holds class levels, so the two certificate categories
    // keep their stored codes rather than their examination names.
    if (code == u"junior_certificate" || code == u"senior_certificate")
        return code;
    return classLevelLabel(code);
}

} // namespace tavimo::questions
