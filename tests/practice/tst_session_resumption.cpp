/*
 * Tests how an unfinished practice session is taken up again. Each case writes setup and session
 * rows straight into the database, has loadAbandonedSession pick the session to offer, and usually
 * hands it to buildResumedSession, which answers with session arguments or with a message saying
 * why it cannot. One environment and one question bank serve the whole run, while init empties the
 * practice tables before each case. The bank and the schema are not put back, so a case that
 * alters them must allow for the cases after it.
 */
#include "database/recovery.h"
#include "practice/session_resumption.h"
#include "practice_fixture.h"
#include "support/test_env.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::practice;
using namespace tavimo::test;

namespace {

// An in-progress session of `total` questions over the given subjects.
qint64 addOpenSession(const QString &level, int total, const QList<qint64> &subjects, int hours = 0, int minutes = 30)
{
    exec(QStringLiteral("INSERT INTO practice_setups (user_id, class_level, exam_category, num_questions, hours, "
                        "minutes, practice_mode) VALUES (1, ?, 'junior_certificate', ?, ?, ?, 'practice')"),
         {level, total, hours, minutes});
    // Read before the next insert, because lastInsertRowId speaks only of the latest one.
    const qint64 setup = testDb().lastInsertRowId();
    for (qint64 s : subjects)
        exec(QStringLiteral("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, ?)"), {setup, s});
    // Sessions made here all share one start time, so when two are open the start cannot decide
    // between them.
    exec(QStringLiteral("INSERT INTO practice_sessions (user_id, setup_id, started_at, score, total_questions, status) "
                        "VALUES (1, ?, '2026-06-15T09:00:00.000', 0, ?, 'in_progress')"),
         {setup, total});
    return testDb().lastInsertRowId();
}

// Stops the run with qFatal when there is nothing to return: QVERIFY leaves by a bare return,
// which a function with a result cannot use. The cases pass withIds as true only while the
// question_ids column exists.
AbandonedSession found(bool withIds = false)
{
    const auto s = await(loadAbandonedSession(withIds));
    if (!s.ok() || !s->has_value())
        qFatal("no abandoned session");
    return **s;
}

} // namespace

class TestSessionResumption : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    qint64 a = 0, b = 0, c = 0;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        a = addSubject(QStringLiteral("Resume A"));
        b = addSubject(QStringLiteral("Resume B"));
        c = addSubject(QStringLiteral("Resume C"));
        // Odd i gives jss1 and even i jss3, so B holds ten questions of each. A draw of 15 from B
        // therefore has to mix both levels.
        for (int i = 0; i < 20; ++i) {
            addQuestion(a);
            addQuestion(b, QuestionSpec{.level = QString::fromLatin1(i % 2 ? "jss1" : "jss3")});
        }
        for (int i = 0; i < 5; ++i)
            addQuestion(c);
        // One inactive question in A, which a draw must leave out.
        addQuestion(a, {.active = 0});
    }
    void init()
    {
        // Rows that point at others go first: answers before sessions, subject links before
        // setups.
        exec(QStringLiteral("DELETE FROM practice_answers; DELETE FROM practice_sessions; "
                            "DELETE FROM practice_setup_subjects; DELETE FROM practice_setups"));
        env->log.clear();
    }
    void cleanupTestCase() { env.reset(); }

    void newestOpenSessionWithItsCountsIsFound()
    {
        QVERIFY(!await(loadAbandonedSession(false))->has_value());
        const qint64 older = addOpenSession(QStringLiteral("jss2"), 40, {a});
        // Its single question gets an answer below, so nothing is left to resume and it is passed
        // over despite its higher id.
        const qint64 full = addOpenSession(QStringLiteral("jss2"), 1, {a});
        addAnsweredSession({}, QStringLiteral("2026-06-15T09:00:00.000")); // completed: never offered
        exec(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                            "SELECT ?, id, 'A', 0 FROM likely_questions WHERE subject_id = ? LIMIT 1"),
             {full, a});
        // Three answers out of 40 leave the 37 expected as remaining.
        exec(QStringLiteral("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                            "SELECT ?, id, 'A', 0 FROM likely_questions WHERE subject_id = ? LIMIT 3"),
             {older, a});
        const AbandonedSession s = found();
        QCOMPARE(s.id, older);
        QCOMPARE(s.totalQuestions, 40);
        QCOMPARE(s.answeredCount, 3);
        QCOMPARE(s.remainingCount, 37);
        QCOMPARE(s.classLevel, QStringLiteral("jss2"));
        QCOMPARE(s.minutes, 30);
        QCOMPARE(s.questionsPerSubject, 40);
        QCOMPARE(s.questionIds, std::nullopt);
        QVERIFY(!await(hasQuestionIdsColumn()));
    }

    void fallbackDrawsPerSubjectShareAtStoredLevels()
    {
        // 45 over three subjects: 15 each, but C has only 5 questions.
        addOpenSession(QStringLiteral("junior_certificate"), 45, {a, b, c}, 1, 0);
        const auto plan = await(buildResumedSession(found()));
        QVERIFY(plan.ok());
        QVERIFY(plan->args);
        const PracticeSessionArgs &args = *plan->args;
        QCOMPARE(args.questionsBySubject.keys(), QStringList({"Resume A", "Resume B", "Resume C"}));
        QCOMPARE(args.questionsBySubject.value("Resume A").size(), 15);
        QCOMPARE(args.questionsBySubject.value("Resume B").size(), 15); // jss1 and jss3 questions
        // C gives all it has and the gap is not filled from A or B, so 35 questions come back for
        // a total of 45.
        QCOMPARE(args.questionsBySubject.value("Resume C").size(), 5);
        // The setup row says 'practice', yet a resumed session comes back in exam mode.
        QCOMPARE(args.mode, QStringLiteral("exam"));
        QCOMPARE(args.durationSeconds, 3600);
        QVERIFY(args.timed);
        QVERIFY(env->log.contains("Resume: total=45, subjects=3, stored_per_subject=45, using_per_subject=15"));
        QVERIFY(env->log.contains(
            "No stored question_ids; using bounded fallback (per_subject=15, total=45, class=junior_certificate)"));
    }

    void fallbackStopsAtTheTotal()
    {
        addOpenSession(QStringLiteral("jss2"), 2, {a, b, c});
        const auto plan = await(buildResumedSession(found()));
        QVERIFY(plan->args);
        // The first subject fills the total of two by itself, so the other two get no key, not
        // even an empty one.
        QCOMPARE(plan->args->questionsBySubject.totalCount(), 2);
        QCOMPARE(plan->args->questionsBySubject.keys(), QStringList{"Resume A"});
        for (const SessionQuestion &q : plan->args->questionsBySubject.value("Resume A"))
            QCOMPARE(q.value("is_active").toInt(), 1);
    }

    // A subject no longer offered for new sessions keeps its tab in one
    // taken up again; a stand-in for a lost subject gets none.
    void fallbackKeepsAnInactiveSubjectButNoStandIn()
    {
        const qint64 retired = addSubject(QStringLiteral("Resume Retired"));
        exec(QStringLiteral("UPDATE subjects SET is_active = 0 WHERE id = ?"), {retired});
        const qint64 lost = 950;
        QCOMPARE(db::insertStandInSubject(testDb(), lost, QStringLiteral("Resume Lost")).value(), true);
        // Both subjects get three questions, so the lost one's absence from the keys below cannot
        // come from an empty draw.
        for (int i = 0; i < 3; ++i) {
            addQuestion(retired);
            addQuestion(lost);
        }
        addOpenSession(QStringLiteral("jss2"), 6, {retired, lost});
        const auto plan = await(buildResumedSession(found()));
        QVERIFY(plan.ok() && plan->args);
        QCOMPARE(plan->args->questionsBySubject.keys(), QStringList{"Resume Retired"});
        QCOMPARE(plan->args->questionsBySubject.value("Resume Retired").size(), 3);
    }

    void storedIdsAreUsedInOrderAndMissingOnesSkipped()
    {
        // Added for this case and dropped on its last line, since init clears rows and not
        // columns.
        exec(QStringLiteral("ALTER TABLE practice_sessions ADD COLUMN question_ids TEXT"));
        QVERIFY(await(hasQuestionIdsColumn()));
        // C's highest id is listed before A's lowest, so neither sorting by id nor the setup's
        // order of A, C would give the expected result.
        const qint64 first = scalar("SELECT max(id) FROM likely_questions WHERE subject_id = ?", {c}).toLongLong();
        const qint64 second = scalar("SELECT min(id) FROM likely_questions WHERE subject_id = ?", {a}).toLongLong();
        const qint64 session = addOpenSession(QStringLiteral("jss2"), 3, {a, c});
        exec(QStringLiteral("UPDATE practice_sessions SET question_ids = ? WHERE id = ?"),
             {QStringLiteral("[%1,999999,%2]").arg(first).arg(second), session});
        const auto plan = await(buildResumedSession(found(true)));
        QVERIFY(plan->args);
        // Subjects follow their first appearance in the stored ids.
        QCOMPARE(plan->args->questionsBySubject.keys(), QStringList({"Resume C", "Resume A"}));
        QCOMPARE(plan->args->questionsBySubject.value("Resume C").first().value("id").toLongLong(), first);
        QVERIFY(env->log.contains("Resuming with 3 stored question IDs"));
        QVERIFY(env->log.contains("Question 999999 no longer exists, skipping"));

        // Unreadable ids are logged once and the draw by subject takes over; the session still
        // resumes.
        exec(QStringLiteral("UPDATE practice_sessions SET question_ids = 'not json' WHERE id = ?"), {session});
        env->log.clear();
        const auto fallback = await(buildResumedSession(found(true)));
        QVERIFY(fallback->args);
        QVERIFY(env->log.lines().filter("Failed to parse question_ids: ").size() == 1);
        QVERIFY(!env->log.lines().filter("No stored question_ids; using bounded fallback").isEmpty());
        exec(QStringLiteral("ALTER TABLE practice_sessions DROP COLUMN question_ids"));
    }

    void missingSubjectsOrQuestionsGiveMessages()
    {
        addOpenSession(QStringLiteral("jss2"), 5, {});
        auto plan = await(buildResumedSession(found()));
        QVERIFY(!plan->args);
        QCOMPARE(plan->message, QStringLiteral("Cannot resume: no subjects found for this session"));

        // The session without subjects is still open with the same start time, and the message
        // expected next shows that this later one is found. A has nothing at ss3, so the draw
        // comes back empty.
        addOpenSession(QStringLiteral("ss3"), 5, {a});
        plan = await(buildResumedSession(found()));
        QVERIFY(!plan->args);
        QCOMPARE(plan->message, QStringLiteral("Cannot resume: no questions available"));
    }
};

QTEST_GUILESS_MAIN(TestSessionResumption)
#include "tst_session_resumption.moc"
