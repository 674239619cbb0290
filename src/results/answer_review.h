#pragma once

#include "platform/result.h"
#include "database/row.h"
#include "ui/app_theme.h"

#include <QColor>
#include <QCoroTask>
#include <QList>

#include <optional>

namespace tavimo::results {

// "correct", "wrong", or none for every answer; any other text keeps all too.
using ReviewFilter = std::optional<QString>;

// One loaded answer with its question, as the review shows it.
using ReviewAnswer = db::Row;

struct SubjectShare {
    QString name;
    int count = 0;
    int percentage = 0;
};

struct AnswerReviewData {
    std::optional<db::Row> session;
    QList<ReviewAnswer> answers;
    QList<SubjectShare> subjectShares; // largest count first
};

// The ten colours of the subject distribution chart and its legend.
const QList<QColor> &reviewChartPalette();

// The answers statement for a filter; the filter only picks one of three
// fixed conditions, the session id always travels as a parameter.
QString reviewAnswersSql(const ReviewFilter &filter);
ReviewAnswer mapReviewAnswer(const db::Row &row);
void buildSubjectShare(QList<SubjectShare> &shares, const QString &name, int count, int answerCount);
QList<SubjectShare> subjectSharesOf(const QList<ReviewAnswer> &answers);
QCoro::Task<Result<AnswerReviewData>> loadAnswerReviewData(qint64 sessionId, ReviewFilter filter);

// Image keys and the value asked of the local picture folder.
QString reviewImageKey(const QString &prefix, const ReviewAnswer &answer);
QString reviewImageRequestValue(const QVariant &image);

QString reviewFilterTitle(const ReviewFilter &filter);

// Figures of the review view, over the loaded (maybe filtered) answers.
struct ReviewFigures {
    int total = 0;
    int correct = 0; // is_correct 1
    int wrong = 0;   // is_correct 0; any other value counts in neither
    QString accuracyText; // "66.7"
};
ReviewFigures reviewFigures(const QList<ReviewAnswer> &answers);

struct ReviewSubjectGroup {
    QString name;
    QList<ReviewAnswer> answers;
    int correct = 0;
    int percentage = 0; // rounded, halves away from zero
};
QList<ReviewSubjectGroup> reviewSubjectGroups(const QList<ReviewAnswer> &answers);
// Group percentage colours of the review: green from 70, amber from 50, red below.
QColor reviewGroupColor(int percentage);

// The paragraphs of a passage: tags stripped only when "<p>" or "<br>" occur,
// nothing decoded, split at blank lines and cut as any shown passage is.
QStringList reviewPassageParts(const QVariant &instruction);

namespace reviewColors {
inline const QColor kRight{0xFF059669};
inline const QColor kWrong{0xFFDC2626};
inline const QColor kMiddle{0xFFD97706};
inline const QColor &kHeader = ui::colors::kDeepPurple;
} // namespace reviewColors

} // namespace tavimo::results
