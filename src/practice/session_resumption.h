#pragma once

#include "platform/result.h"
#include "practice/practice_types.h"

#include <QCoroTask>

#include <optional>

namespace tavimo::practice {

// Whether practice_sessions carries the optional question_ids column.
QCoro::Task<bool> hasQuestionIdsColumn();

// The newest in-progress session with fewer stored answers than questions.
QCoro::Task<Result<std::optional<AbandonedSession>>> loadAbandonedSession(bool withQuestionIds);

// The outcome of rebuilding a session: the question screen's arguments, or
// the message to show instead.
struct ResumePlan {
    std::optional<PracticeSessionArgs> args;
    QString message;
};

// Rebuilds the questions of an abandoned session, from its stored ids when it
// has them and otherwise by a fresh draw, for reopening it in exam mode
// (without a countdown when its setup set no time limit).
QCoro::Task<Result<ResumePlan>> buildResumedSession(AbandonedSession session);

} // namespace tavimo::practice
