#pragma once

#include "database/row.h"
#include "platform/result.h"

#include <QCoroTask>
#include <QString>

namespace tavimo::results {

// The figures of the "Your Progress" card.
struct ProgressSummary {
    int testsTaken = 0;          // sessions with at least one stored answer
    double averageAccuracy = 0.0; // mean of the sessions' own percentages
    QString bestSubject = QString::fromUtf8("—");
    QString weakestSubject = QString::fromUtf8("—");
};

// Reads the figures in three statements (sessions, per-session counts in one
// grouped pass, subjects). A failing statement stops the steps: the figures
// set so far are kept, and the failure is logged as "Error loading progress: ".
QCoro::Task<ProgressSummary> loadProgressSummary();

// Every answered session's counts in one grouped pass, ordered by session id:
// `session_id`, `total_answers`, `correct_answers` (answered rows only).
QCoro::Task<Result<db::Rows>> querySessionAnswerCounts();

} // namespace tavimo::results
