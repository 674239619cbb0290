#pragma once

#include "platform/result.h"
#include "practice/practice_types.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>

#include <optional>

namespace tavimo::practice {

inline constexpr int kCooldownDays = 30;

// The choices of the setup form that a start reads.
struct PracticeSetupChoices {
    QList<qint64> selectedSubjectIds; // in selection order
    std::optional<QString> classLevel;
    std::optional<int> examYear;
    int questionsPerSubject = 20;
    QString practiceMode = QStringLiteral("exam"); // "exam" or "practice"
    int hours = 0;
    int minutes = 30;
    db::Rows subjects; // id, name, category
};

// Ids of the questions answered in the last 30 days.
QCoro::Task<Result<QSet<qint64>>> loadCooldownQuestionIds();

// At most `count` active questions of one subject, by id: fresh ones first,
// topped up with the lowest-id questions of the cooldown when short.
QCoro::Task<Result<db::Rows>> selectQuestionsForSubject(qint64 subjectId, QStringList classLevels,
                                                              QString examCategory, int count,
                                                              std::optional<int> year, QSet<qint64> cooldownIds);

// Picks the questions and stores the setup and its session. An empty answer
// (no session) means no subject yielded a question, and nothing was written.
// Expects a subject and a class level to be chosen.
QCoro::Task<Result<std::optional<PracticeSessionArgs>>> createPracticeSession(PracticeSetupChoices choices);

enum class SaveOutcome {
    Saved,
    // The session had been completed already; nothing was written again.
    AlreadySubmitted,
};

// What the question screen holds of a running session's setup: enough to
// store the session again when its rows were lost from the store while it
// ran (a damaged page that was set aside).
struct RunningSessionSetup {
    QString classLevel;
    QString examCategory;
    std::optional<int> examYear;
    int durationSeconds = 0;
    QString mode = QStringLiteral("exam"); // "exam" or "study", as the screen has it
    QString startedAt;                     // as the session was first stored with
};

// Stores the answers, score, status and submission time of a session in one
// transaction: either all of it lands or none of it does, so a failed save
// can simply be retried. A session is completed only once.
// With `running`, a session whose row is gone is stored anew under its id
// and first start time, with a setup of its own; an answered question whose
// row is gone (or stands in as a stand-in) comes back from the session's
// copy. An answer is kept while its id names the same question: the same
// uuid, or the same content (a fresh seed gives its questions new uuids).
// An answer whose id names another question now is left out, and out of the
// score.
QCoro::Task<Result<SaveOutcome>> saveAnswersAndScore(qint64 sessionId, QHash<qint64, QString> answers,
                                                           QList<SessionQuestion> questions,
                                                           std::optional<RunningSessionSetup> running = std::nullopt);

} // namespace tavimo::practice
