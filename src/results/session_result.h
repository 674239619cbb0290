#pragma once

#include "platform/result.h"
#include "database/row.h"

#include <QColor>
#include <QCoroTask>

#include <optional>

namespace tavimo::results {

// One load of the session result screen: the session row with its setup's
// `exam_category` and `exam_year` added, and the session's answer rows.
struct SessionDetail {
    std::optional<db::Row> session;
    db::Rows answers;
};

QCoro::Task<Result<db::Rows>> loadSessionAnswers(qint64 sessionId);
QCoro::Task<Result<SessionDetail>> loadSessionDetail(qint64 sessionId);
// The subjects chosen for a setup; nothing on the result screen shows them yet.
QCoro::Task<Result<db::Rows>> loadSetupSubjects(qint64 setupId);

// The display name of an examination category for the result screen's title;
// "Results" when there is no category.
QString examCategoryTitle(const QVariant &category);

// What the result view shows, worked out from the loaded session and answers.
struct SessionResultFigures {
    int score = 0;
    int total = 0;
    double percentage = 0.0;
    QString percentageText; // "66.7%"
    QColor bandColor;
    QString message;        // "Good job!"
    QString badgeText;      // "Good"
    int wrong = 0;          // total - score: unanswered questions count as wrong
    QString title;          // "JAMB (UTME) · 2023"
    std::optional<qint64> examYear;
};

SessionResultFigures sessionResultFigures(const db::Row &session, int answerCount);

// Bands of the result screen: four colours on 70/50/30, and their own
// message thresholds on 80/60/40.
QColor sessionResultBandColor(double percentage);
QString sessionResultMessage(double percentage);

} // namespace tavimo::results
