// Question selection and session creation on a large bank: 100,000 questions,
// 5,000 of them answered in the last 30 days. Goal: at most 20 ms a start.

#include "database/app_database.h"
#include "questions/class_levels.h"
#include "practice/practice_engine.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <optional>

using namespace tavimo;
using namespace tavimo::practice;
using namespace tavimo::questions;
using tavimo::test::await;

namespace {

// Waits for the asynchronous open to finish, then unwraps twice: the first `*` takes the value out
// of the result, the second follows it to the connection. A failed open ends the process in
// qFatal, so callers get a usable reference and need no check of their own.
db::Connection &connection()
{
    auto db = await(db::AppDatabase::getDatabase());
    if (!db)
        qFatal("cannot open the database: %s", qPrintable(db.error()));
    return **db;
}

// Turns a failed Status into the end of the process, so no benchmark is ever timed on a
// half-filled bank.
void check(const Status &s)
{
    if (!s)
        qFatal("%s", qPrintable(s.error()));
}

// buildBank indexes this with `i % 9`, so the literal 9 there has to follow the number of entries
// here.
const char *const kLevels[] = {"jss1", "jss2", "jss3", "ss1", "ss2", "ss3", "jamb", "waec", "neco"};

// Fills the bank and the recent answers once for all benchmarks.
void buildBank()
{
    db::Connection &c = connection();
    // One transaction around all the inserts spares a commit for each row. Any failing statement
    // returns its Status early, which leaves the callback and reaches check.
    check(db::inTransaction(c, [](db::Connection &c) -> Status {
        // Nothing here inserts subjects: they must already be present once the database is open.
        const auto subjects = c.select(QStringLiteral("SELECT id FROM subjects ORDER BY id"));
        if (!subjects)
            return subjects.failure();
        const QString sql = QStringLiteral(
            "INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, exam_year, question_text, "
            "option_a, option_b, option_c, option_d, correct_option, is_active) "
            "VALUES ('u', ?, ?, ?, ?, 'Generated question text of a usual length for the bank', "
            "'one', 'two', 'three', 'four', 'B', 1)");
        for (int i = 0; i < 100000; ++i) {
            const QString level = QString::fromLatin1(kLevels[i % 9]);
            // Dividing by 9 first moves to the next subject only after a full round of levels, so
            // every level meets every subject in turn. For example, i = 10 gives level 1 (jss2)
            // and the second subject, and i = 19 gives jss2 again with the third. A plain `i %
            // size` would tie levels to subjects whenever the two counts share a factor.
            const QVariant subject = subjects->at((i / 9) % subjects->size()).value(QStringLiteral("id"));
            // External exam levels get years from 2010 to 2023; the others store NULL.
            const QVariant year = isExternalExamLevel(level) ? QVariant(2010 + i % 14) : QVariant();
            if (auto s = c.execute(sql, {subject, level, examCategoryForClassLevel(level), year}); !s)
                return s;
        }
        // 5,000 recent answers over 250 sessions, on the questions a start
        // would otherwise pick first.
        const QString now = nowIsoLocal();
        const auto picked = c.select(QStringLiteral("SELECT id FROM likely_questions WHERE class_level = 'jss2' "
                                                    "ORDER BY id LIMIT 5000"));
        if (!picked)
            return picked.failure();
        for (int s = 0; s < 250; ++s) {
            if (auto r = c.execute(QStringLiteral("INSERT INTO practice_setups (user_id, class_level) VALUES (1, 'jss2')")); !r)
                return r;
            // Read before the next insert, which would replace it; the same holds for the session
            // id below.
            const qint64 setup = c.lastInsertRowId();
            if (auto r = c.execute(QStringLiteral("INSERT INTO practice_sessions (user_id, setup_id, started_at, "
                                                  "submitted_at, score, total_questions, status) "
                                                  "VALUES (1, ?, ?, ?, 0, 20, 'completed')"),
                                   {setup, now, now});
                !r)
                return r;
            const qint64 session = c.lastInsertRowId();
            for (int q = 0; q < 20; ++q) {
                // 250 sessions of 20 use indexes 0 to 4999 once each (session 2, question 3 takes
                // row 43), so the answers cover 5,000 different questions, the count
                // BM_LoadCooldownQuestionIds expects.
                const QVariant id = picked->at(s * 20 + q).value(QStringLiteral("id"));
                if (auto r = c.execute(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, "
                                                      "selected_option, is_correct) VALUES (?, ?, 'A', 0)"),
                                       {session, id});
                    !r)
                    return r;
            }
        }
        return success();
    }));
}

// Chooses the three lowest subject ids at jss2, the level holding the recent answers, so that a
// start has to work around them. At 20 questions each this makes the 60 that
// BM_CreatePracticeSession checks.
PracticeSetupChoices threeSubjects()
{
    PracticeSetupChoices choices;
    const auto subjects = connection().select(QStringLiteral("SELECT id, name, category FROM subjects ORDER BY id"));
    choices.subjects = *subjects;
    for (int i = 0; i < 3; ++i)
        choices.selectedSubjectIds << subjects->at(i).value(QStringLiteral("id")).toLongLong();
    choices.classLevel = QStringLiteral("jss2");
    choices.questionsPerSubject = 20;
    return choices;
}

void BM_LoadCooldownQuestionIds(benchmark::State &state)
{
    for (auto _ : state) {
        const auto ids = await(loadCooldownQuestionIds());
        if (!ids || ids->size() != 5000)
            state.SkipWithError("unexpected cooldown");
    }
}

void BM_SelectQuestionsForSubject(benchmark::State &state)
{
    // Loaded ahead of the loop, so its cost stays out of the timing.
    const auto cooldown = *await(loadCooldownQuestionIds());
    const qint64 subject = threeSubjects().selectedSubjectIds.first();
    for (auto _ : state) {
        // Level and category must both match what buildBank stored for jss2, or fewer than 20 rows
        // come back and the run reports an error.
        const auto rows = await(selectQuestionsForSubject(subject, {QStringLiteral("jss2")},
                                                          QStringLiteral("junior_certificate"), 20, std::nullopt,
                                                          cooldown));
        if (!rows || rows->size() != 20)
            state.SkipWithError("unexpected selection");
    }
}

// The same selection with an empty cooldown: the difference from BM_SelectQuestionsForSubject is
// the price of excluding 5,000 ids.
void BM_SelectQuestionsForSubjectNoCooldown(benchmark::State &state)
{
    const qint64 subject = threeSubjects().selectedSubjectIds.first();
    for (auto _ : state) {
        const auto rows = await(selectQuestionsForSubject(subject, {QStringLiteral("jss2")},
                                                          QStringLiteral("junior_certificate"), 20, std::nullopt, {}));
        if (!rows || rows->size() != 20)
            state.SkipWithError("unexpected selection");
    }
}
BENCHMARK(BM_SelectQuestionsForSubjectNoCooldown)->Unit(benchmark::kMillisecond);

// The whole start: user, cooldown, three subjects of 20, and the setup,
// subject and session rows.
void BM_CreatePracticeSession(benchmark::State &state)
{
    const PracticeSetupChoices choices = threeSubjects();
    for (auto _ : state) {
        const auto started = await(createPracticeSession(choices));
        // Two layers are tested before the count: the call may fail, or succeed with an empty
        // optional.
        if (!started || !started->has_value() || (*started)->questionsBySubject.totalCount() != 60)
            state.SkipWithError("unexpected start");
    }
}

BENCHMARK(BM_LoadCooldownQuestionIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectQuestionsForSubject)->Unit(benchmark::kMillisecond);
// Registered last, so by default it runs after the read-only benchmarks; its loop adds rows on
// every iteration and removes none.
BENCHMARK(BM_CreatePracticeSession)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::TestEnv env;
    // Runs before the arguments are parsed, so even a filtered run pays for the whole fill, though
    // no benchmark's time includes it.
    buildBank();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
