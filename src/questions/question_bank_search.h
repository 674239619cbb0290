#pragma once

#include "platform/result.h"
#include "database/row.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavimo::questions {

// One question as the question bank shows it: a `likely_questions` row
// without its bookkeeping columns, plus the joined subject's name. Field
// names follow the columns.
struct QuestionBankRow {
    qint64 id = 0;
    std::optional<qint64> subject_id;
    std::optional<QString> class_level;
    std::optional<QString> exam_category;
    QVariant exam_year; // as stored; null when none
    std::optional<QString> instruction;
    QString question_text;
    std::optional<QString> question_image;
    QString option_a;
    QString option_b;
    QString option_c;
    QString option_d;
    QString correct_option;
    std::optional<QString> explanation;
    std::optional<QString> explanation_image;
    QString difficulty;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;
    std::optional<QString> subject_name;

    // The option text of a letter "A" to "D".
    QString option(const QString &letter) const;
};

// Fails when a required column holds null.
Result<QuestionBankRow> mapQuestionBankRow(const db::Row &row);

// What the learner asked for; every value travels as a bound parameter.
struct QuestionBankCriteria {
    std::optional<QString> examCategory;
    std::optional<QString> subject; // by name
    std::optional<QString> classLevel;
    std::optional<int> examYear;
    QString searchText; // as typed, not trimmed

    bool isEmpty() const { return !examCategory && !subject && !classLevel && !examYear && searchText.isEmpty(); }
};

struct QuestionBankQuery {
    QString sql;
    QVariantList params;
};

QuestionBankQuery buildQuestionBankQuery(const QuestionBankCriteria &criteria);
QCoro::Task<Result<QList<QuestionBankRow>>> runQuestionBankSearch(QuestionBankQuery query);

// The choices of the filter fields. When a statement fails, `error` says why
// and the lists after it stay empty.
struct QuestionBankFilters {
    QStringList categories;
    QList<std::pair<qint64, QString>> subjects; // id and name
    QStringList classLevels;
    QList<int> years; // newest first
    QString error;
};

QCoro::Task<QuestionBankFilters> fetchQuestionBankFilters();

// The name of a class level in the bank's Class Level field; unknown codes
// (the certificates among them) show as stored.
QString bankClassLevelLabel(const QString &code);

} // namespace tavimo::questions
