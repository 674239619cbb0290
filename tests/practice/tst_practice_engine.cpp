/*
 * Runs the practice engine against one test store that lives for the whole run, covering the class
 * level mappings, the choice of questions, the start of a session and the saving of its answers.
 * The store is filled once with a subject and its questions. Before each test the practice rows
 * and users are cleared, while subjects, questions and the clock carry over, so a test that
 * changes those affects the tests declared after it. Results are checked twice in the larger
 * tests: in what the engine returns, and in the rows read back from the store.
 */
#include "database/recovery.h"
#include "questions/class_levels.h"
#include "practice/practice_engine.h"
#include "practice_fixture.h"
#include "support/test_env.h"

#include <QtTest>

using namespace tavimo;
using namespace tavimo::practice;
using namespace tavimo::questions;
using namespace tavimo::test;

namespace {

// Keeps the order of the rows, so comparing the result with a list checks order as well as
// content. The column must be called "id"; callers with another column rename it in their query,
// as with "question_id AS id".
QList<qint64> ids(const db::Rows &rows)
{
    QList<qint64> out;
    for (const db::Row &row : rows)
        out << row.value(QStringLiteral("id")).toLongLong();
    return out;
}

// The date moves back but the time of day stays that of the test clock: at 2026-06-15 10:00, two
// days ago gives 2026-06-13T10:00:00.000. The separator is a parameter because stored times may
// hold a "T" or a blank between date and time, and the cooldown must read both.
QString isoDaysAgo(int days, const QString &separator = QStringLiteral("T"))
{
    return tavimo::clock().now().addDays(-days).toString(QStringLiteral("yyyy-MM-dd")) + separator
        + tavimo::clock().now().toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

class TestPracticeEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    qint64 algebra = 0;
    // Ids of the active jss2 junior-certificate questions, in the order they were added. Tests
    // take positions in this list as positions in id order.
    QList<qint64> eligible;

private slots:
    // Runs once, before the first test. The environment has to exist before anything is added,
    // since the helpers write to its store.
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        algebra = addSubject(QStringLiteral("Algebra Drill"));
        // Twenty-five is enough to put ten in cooldown and still have fifteen fresh ones, fewer
        // than the twenty that the top-up test asks for.
        for (int i = 0; i < 25; ++i)
            eligible << addQuestion(algebra);
        // Never eligible for a jss2 junior-certificate start.
        addQuestion(algebra, {.active = 0});
        // Differs from the eligible ones in level alone, so a search over all three junior levels
        // finds it: 25 + 1 = 26.
        addQuestion(algebra, {.level = QStringLiteral("jss1")});
        addQuestion(algebra, {.category = QStringLiteral("jamb")});
    }
    // Rows that refer to others go before the rows they refer to: answers, then sessions, then the
    // setups' subjects, then setups. Users go too, so that a test that adds one does not change
    // whose id the next test's session carries.
    void init()
    {
        exec(QStringLiteral("DELETE FROM practice_answers; DELETE FROM practice_sessions; "
                            "DELETE FROM practice_setup_subjects; DELETE FROM practice_setups; DELETE FROM users"));
    }
    // Ends the environment right after the last test instead of leaving it to the destruction of
    // the test object.
    void cleanupTestCase() { env.reset(); }

    void classLevelMappings_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("searched");
        QTest::addColumn<bool>("external");
        const QString jc = QStringLiteral("junior_certificate");
        const QString sc = QStringLiteral("senior_certificate");
        QTest::newRow("jss2") << "jss2" << jc << QStringList{"jss2"} << false;
        QTest::newRow("junior") << jc << jc << QStringList{"jss1", "jss2", "jss3"} << false;
        QTest::newRow("ss1") << "ss1" << sc << QStringList{"ss1"} << false;
        QTest::newRow("senior") << sc << sc << QStringList{"ss1", "ss2", "ss3"} << false;
        QTest::newRow("jamb") << "jamb" << "jamb" << QStringList{"jamb"} << true;
        QTest::newRow("waec") << "waec" << "waec" << QStringList{"waec"} << true;
        QTest::newRow("neco") << "neco" << "neco" << QStringList{"neco"} << true;
        // An unknown level is searched under its own name and falls back to the junior category.
        QTest::newRow("other") << "primary_six" << jc << QStringList{"primary_six"} << false;
        // Matching is case-sensitive: "JAMB" is not the external exam "jamb" and is treated like
        // any unknown level.
        QTest::newRow("capitals") << "JAMB" << jc << QStringList{"JAMB"} << false;
    }
    void classLevelMappings()
    {
        QFETCH(QString, level);
        QFETCH(QString, category);
        QFETCH(QStringList, searched);
        QFETCH(bool, external);
        QCOMPARE(examCategoryForClassLevel(level), category);
        QCOMPARE(classLevelsForSelection(level), searched);
        QCOMPARE(isExternalExamLevel(level), external);
    }

    // Of 25 eligible questions the 6th to the 15th are in cooldown, which leaves 15 for a request
    // of 20. The missing five come from the cooldown, lowest ids first: the 6th to the 10th.
    void selectionTopsUpWithLowestCooledDownIdsInIdOrder()
    {
        const QList<qint64> cooled = eligible.mid(5, 10); // the 6th to the 15th
        addAnsweredSession(cooled, isoDaysAgo(2));
        const auto cooldown = await(loadCooldownQuestionIds());
        QVERIFY(cooldown.ok());
        // Compared as sets, since a cooldown has no order.
        QCOMPARE(*cooldown, QSet<qint64>(cooled.begin(), cooled.end()));

        const auto rows = await(selectQuestionsForSubject(
            algebra, {"jss2"}, "junior_certificate", 20, std::nullopt, *cooldown));
        QVERIFY(rows.ok());
        // 5 before the cooldown, 10 after it and 5 out of it make 20. Sorting is needed because
        // the selection returns the topped-up questions in their place by id, not at the end.
        QList<qint64> expected = eligible.mid(0, 5) + eligible.mid(15) + cooled.mid(0, 5);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids(*rows), expected);
        // The selection carries the questions' columns, not just their ids.
        QCOMPARE(rows->first().value("question_text").toString(), QStringLiteral("What is asked?"));
    }

    // Asking for nothing, or for what the store does not hold, is a success with an empty list and
    // not an error.
    void selectionEdgeCases()
    {
        const auto none = await(selectQuestionsForSubject(algebra, {"jss2"}, "junior_certificate", 0,
                                                                   std::nullopt, {}));
        QVERIFY(none.ok() && none->isEmpty());
        const auto noLevels =
            await(selectQuestionsForSubject(algebra, {}, "junior_certificate", 5, std::nullopt, {}));
        QVERIFY(noLevels.ok() && noLevels->isEmpty());
        // A given year is a strict filter: there is no falling back to questions of another year
        // when none matches.
        const auto withYear =
            await(selectQuestionsForSubject(algebra, {"jss2"}, "junior_certificate", 5, 2019, {}));
        QVERIFY(withYear.ok() && withYear->isEmpty());
        // A request larger than the stock returns what there is, without repeats to fill it up.
        // The inactive question and the jamb one stay out even with all junior levels searched.
        const auto all = await(
            selectQuestionsForSubject(algebra, {"jss1", "jss2", "jss3"}, "junior_certificate", 100, std::nullopt, {}));
        QCOMPARE(all->size(), 26); // the 25 and the jss1 one
    }

    // The rows lie one day on either side of the 30-day limit. From 2026-06-15, 29 days back is
    // 2026-05-17 and still excluded; 31 days back is 2026-05-15 and free again.
    void cooldownCoversTwentyNineDaysNotThirtyOne_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<bool>("excluded");
        QTest::newRow("29 days, T") << 29 << "T" << true << true;
        QTest::newRow("29 days, blank") << 29 << " " << true << true;
        // Answers of a session that was never submitted count as well: the learner has seen the
        // question.
        QTest::newRow("29 days, only started") << 29 << "T" << false << true;
        QTest::newRow("31 days, T") << 31 << "T" << true << false;
        QTest::newRow("31 days, blank") << 31 << " " << true << false;
    }
    void cooldownCoversTwentyNineDaysNotThirtyOne()
    {
        QFETCH(int, days);
        QFETCH(QString, separator);
        QFETCH(bool, submitted);
        QFETCH(bool, excluded);
        addAnsweredSession({eligible.first()}, isoDaysAgo(days, separator), submitted);
        const auto cooldown = await(loadCooldownQuestionIds());
        QCOMPARE(cooldown->contains(eligible.first()), excluded);
    }

    // Two subjects are chosen but one has nothing to offer at this level. The session must start
    // with the other alone, while the setup still records both choices.
    void startWritesSetupSubjectsAndSessionRows()
    {
        const qint64 empty = addSubject(QStringLiteral("Empty Subject"));
        // A jss3 question, so the subject has a question but none for the jss2 start below.
        addQuestion(empty, {.level = QStringLiteral("jss3")});
        PracticeSetupChoices choices;
        // The subject without questions comes first, to show that it neither stops the start nor
        // changes the recorded order of the choices.
        choices.selectedSubjectIds = {empty, algebra};
        choices.classLevel = QStringLiteral("jss2");
        choices.examYear = 2020; // ignored below the external exams
        choices.questionsPerSubject = 10;
        choices.practiceMode = QStringLiteral("practice");
        choices.hours = 1;
        choices.minutes = 15;
        choices.subjects = query(QStringLiteral("SELECT id, name, category FROM subjects"));
        // Cleared so that the cooldown message looked for below can only come from this start.
        env->log.clear();

        const auto started = await(createPracticeSession(choices));
        QVERIFY(started.ok());
        QVERIFY(started->has_value());
        const PracticeSessionArgs args = **started;
        // A subject that yielded no questions gets no key, so it gives the session no empty group.
        QCOMPARE(args.questionsBySubject.keys(), QStringList{"Algebra Drill"});
        QCOMPARE(args.questionsBySubject.totalCount(), 10);
        QCOMPARE(args.questionsBySubject.value("Algebra Drill").first().value("subject_name").toString(),
                 QStringLiteral("Algebra Drill"));
        // The choice "practice" reaches the session as "study", while the setup row keeps
        // "practice" as chosen.
        QCOMPARE(args.mode, QStringLiteral("study"));
        // 1 hour and 15 minutes: 75 * 60 = 4500 seconds.
        QCOMPARE(args.durationSeconds, 4500);
        QCOMPARE(args.examYear, std::nullopt);
        QCOMPARE(args.examCategory, QStringLiteral("junior_certificate"));
        QVERIFY(env->log.contains("Cooldown: excluding 0 question(s) answered in the last 30 days"));

        const db::Row setup = query(QStringLiteral("SELECT * FROM practice_setups")).first();
        // With no user in the store, the rows are written under user id 1.
        QCOMPARE(setup.value("user_id").toLongLong(), 1);
        QCOMPARE(setup.value("class_level").toString(), QStringLiteral("jss2"));
        QVERIFY(setup.value("exam_year").isNull());
        QCOMPARE(setup.value("num_questions").toInt(), 10);
        QCOMPARE(setup.value("hours").toInt(), 1);
        QCOMPARE(setup.value("minutes").toInt(), 15);
        QCOMPARE(setup.value("practice_mode").toString(), QStringLiteral("practice"));
        // The exact start time of the test clock. This holds only while no earlier test has moved
        // the clock.
        QCOMPARE(setup.value("created_at").toString(), QStringLiteral("2026-06-15T10:00:00.000"));
        // The inner query sorts by row id, so the joined text shows the order in which the
        // subjects were written.
        QCOMPARE(scalar("SELECT group_concat(subject_id) FROM (SELECT subject_id FROM practice_setup_subjects "
                        "WHERE setup_id = ? ORDER BY id)",
                        {setup.value("id")})
                     .toString(),
                 QStringLiteral("%1,%2").arg(empty).arg(algebra));
        const db::Row session = query(QStringLiteral("SELECT * FROM practice_sessions")).first();
        QCOMPARE(session.value("id").toLongLong(), args.sessionId);
        QCOMPARE(session.value("setup_id"), setup.value("id"));
        // Counts the questions found, not those asked for: two subjects at 10 each would be 20,
        // but one of them had none.
        QCOMPARE(session.value("total_questions").toInt(), 10);
        QCOMPARE(session.value("score").toInt(), 0);
        QCOMPARE(session.value("status").toString(), QStringLiteral("in_progress"));
        QVERIFY(session.value("submitted_at").isNull());
    }

    // A synced user in the store takes the place of the default id 1, and at an external exam
    // level the chosen year narrows the questions: of the two added, just the 2021 one is taken.
    void startUsesSyncedUserAndExternalYear()
    {
        exec(QStringLiteral("INSERT INTO users (id, name, synced) VALUES (7, 'Ada', 1)"));
        const qint64 jambMaths = addSubject(QStringLiteral("JAMB Drill"));
        addQuestion(jambMaths, {.level = "jamb", .category = "jamb", .year = 2019});
        addQuestion(jambMaths, {.level = "jamb", .category = "jamb", .year = 2021});
        PracticeSetupChoices choices;
        choices.selectedSubjectIds = {jambMaths};
        choices.classLevel = QStringLiteral("jamb");
        choices.examYear = 2021;
        choices.subjects = query(QStringLiteral("SELECT id, name, category FROM subjects"));
        const auto started = await(createPracticeSession(choices));
        QVERIFY(started.ok() && started->has_value());
        QCOMPARE((*started)->questionsBySubject.totalCount(), 1);
        QCOMPARE((*started)->examYear, 2021);
        // No mode was chosen here, and the session runs as an exam.
        QCOMPARE((*started)->mode, QStringLiteral("exam"));
        QCOMPARE(scalar("SELECT exam_year FROM practice_setups").toInt(), 2021);
        QCOMPARE(scalar("SELECT user_id FROM practice_sessions").toInt(), 7);
    }

    // Zero questions per subject leaves the session empty, and the second subject id does not
    // exist. Neither is an error: the result is a success without a session, and no setup row is
    // left behind.
    void startWithoutQuestionsWritesNothing()
    {
        PracticeSetupChoices choices;
        choices.selectedSubjectIds = {algebra, 999999};
        choices.classLevel = QStringLiteral("jss2");
        choices.questionsPerSubject = 0;
        choices.subjects = query(QStringLiteral("SELECT id, name, category FROM subjects"));
        const auto started = await(createPracticeSession(choices));
        QVERIFY(started.ok());
        QVERIFY(!started->has_value());
        QCOMPARE(scalar("SELECT count(*) FROM practice_setups").toInt(), 0);
    }

    void saveStoresAnswersWithExactCorrectnessAndScore()
    {
        // An open session without answers. Its total_questions is therefore 0, which the save
        // below must not alter.
        const qint64 session = addAnsweredSession({}, isoDaysAgo(0), false);
        QList<SessionQuestion> questions;
        const db::Rows rows = query(QStringLiteral("SELECT * FROM likely_questions WHERE subject_id = ? ORDER BY id "
                                                   "LIMIT 10"),
                                    {algebra});
        for (const db::Row &row : rows)
            questions << row;
        // Changed in the session's copy alone, not in the store. The answer is judged by the copy,
        // and "B" against "b" is wrong because the comparison is exact.
        questions[1].set("correct_option", "b");
        QHash<qint64, QString> answers;
        answers.insert(questions[0].value("id").toLongLong(), "B"); // right
        answers.insert(questions[1].value("id").toLongLong(), "B"); // "b" stored: wrong
        answers.insert(questions[2].value("id").toLongLong(), "");  // empty: stored, wrong
        answers.insert(questions[3].value("id").toLongLong(), "B"); // right
        answers.insert(424242, "A");                                // not in the session: no row

        // Moves the submission to 10:01:30, so that submitted_at can be told from the start. The
        // clock is not set back afterwards.
        env->clock->time = env->clock->time.addSecs(90);
        const auto saved = await(saveAnswersAndScore(session, answers, questions));
        QVERIFY(saved.ok());
        QCOMPARE(*saved, SaveOutcome::Saved);
        const db::Rows stored = query(QStringLiteral("SELECT question_id, selected_option, is_correct FROM "
                                                     "practice_answers WHERE session_id = ? ORDER BY id"),
                                      {session});
        // Ten questions and five entries in the hash give four rows: the six unanswered questions
        // get none, nor does the foreign id. The rows are then read by position, which works
        // because they are stored in the order of the questions; a hash has no order of its own.
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored[1].value("is_correct").toInt(), 0);
        QCOMPARE(stored[2].value("selected_option").toString(), QString(""));
        QCOMPARE(stored[2].value("is_correct").toInt(), 0);
        const db::Row row = query(QStringLiteral("SELECT * FROM practice_sessions WHERE id = ?"), {session}).first();
        // The first and the fourth answer are right.
        QCOMPARE(row.value("score").toInt(), 2);
        QCOMPARE(row.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(row.value("submitted_at").toString(), QStringLiteral("2026-06-15T10:01:30.000"));
        QCOMPARE(row.value("total_questions").toInt(), 0); // left as written

        // A second submission of the same session stores nothing again.
        const auto again = await(saveAnswersAndScore(session, answers, questions));
        QVERIFY(again.ok());
        QCOMPARE(*again, SaveOutcome::AlreadySubmitted);
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers WHERE session_id = ?", {session}).toInt(), 4);
        QCOMPARE(scalar("SELECT score FROM practice_sessions WHERE id = ?", {session}).toInt(), 2);
    }

    // A save is all or nothing: when one answer cannot be stored, the others must go too and the
    // session must stay open, or the learner could not submit again.
    void failedSaveLeavesNothingAndCanBeRetried()
    {
        const qint64 session = addAnsweredSession({}, isoDaysAgo(0), false);
        QList<SessionQuestion> questions;
        for (const db::Row &row : query(QStringLiteral("SELECT * FROM likely_questions WHERE subject_id = ? "
                                                       "ORDER BY id LIMIT 3"),
                                        {algebra}))
            questions << row;
        QHash<qint64, QString> answers;
        for (const SessionQuestion &q : questions)
            answers.insert(q.value("id").toLongLong(), "B");
        // Refuses the third question's answer and lets the first two through. ABORT undoes just
        // the failing statement, so answers stored by earlier statements vanish only if the whole
        // transaction is rolled back. A temporary trigger belongs to its connection, so the save
        // has to run on the same one to meet it.
        exec(QStringLiteral("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON practice_answers WHEN NEW.question_id = %1 "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(questions[2].value("id").toLongLong()));
        const auto failed = await(saveAnswersAndScore(session, answers, questions));
        QVERIFY(!failed.ok());
        QVERIFY(failed.error().contains("disk full"));
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers WHERE session_id = ?", {session}).toInt(), 0);
        QCOMPARE(scalar("SELECT status FROM practice_sessions WHERE id = ?", {session}).toString(),
                 QStringLiteral("in_progress"));

        exec(QStringLiteral("DROP TRIGGER fail_third"));
        // The same arguments as before are enough; the failed attempt left nothing that would make
        // this one count as already submitted.
        const auto retried = await(saveAnswersAndScore(session, answers, questions));
        QVERIFY(retried.ok());
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers WHERE session_id = ?", {session}).toInt(), 3);
        QCOMPARE(scalar("SELECT score FROM practice_sessions WHERE id = ?", {session}).toInt(), 3);
    }

    void sessionLostWhileItRanIsStoredAgainWithItsAnswers()
    {
        // The running session, its setup, one question with its subject, and
        // the question another id's row now stands under: all lost while the
        // learner answered, as when a damaged page is set aside.
        const qint64 session = addAnsweredSession({}, isoDaysAgo(0), false);
        const qint64 lostSubject = addSubject(QStringLiteral("Lost Subject"));
        const qint64 lostQuestion = addQuestion(lostSubject, {.correct = QStringLiteral("C"), .text = "Lost question"});
        QList<SessionQuestion> questions;
        // The subject's name is joined in because the copies are the sole source for bringing back
        // a lost subject.
        for (const db::Row &row : query(QStringLiteral("SELECT q.*, s.name AS subject_name FROM likely_questions q "
                                                       "JOIN subjects s ON s.id = q.subject_id "
                                                       "WHERE q.subject_id = ? ORDER BY q.id LIMIT 3"),
                                        {algebra}))
            questions << row;
        questions << query(QStringLiteral("SELECT q.*, s.name AS subject_name FROM likely_questions q "
                                          "JOIN subjects s ON s.id = q.subject_id WHERE q.id = ?"),
                           {lostQuestion})
                         .first();
        // Altering the copy has the same effect as altering the store: the row under this id no
        // longer has the uuid and text that the learner's question had.
        questions[2].set("uuid", "another question's");
        questions[2].set("question_text", "Another question");
        exec(QStringLiteral("DELETE FROM practice_sessions; DELETE FROM practice_setups"));
        // The second question's row was lost too, and an earlier answer kept
        // its place under a stand-in.
        const qint64 standIn = questions[1].value("id").toLongLong();
        exec(QStringLiteral("UPDATE likely_questions SET uuid = ?, question_text = '', option_a = '', option_b = '', "
                            "option_c = '', option_d = '', correct_option = '', is_active = 0 WHERE id = ?"),
             {db::standInUuid(standIn), standIn});
        // Deleting the subject takes its question along, which the next check confirms.
        exec(QStringLiteral("DELETE FROM subjects WHERE id = ?"), {lostSubject});
        QCOMPARE(scalar("SELECT count(*) FROM likely_questions WHERE id = ?", {lostQuestion}).toInt(), 0);
        QHash<qint64, QString> answers;
        answers.insert(questions[0].value("id").toLongLong(), "B"); // right
        answers.insert(questions[1].value("id").toLongLong(), "A"); // wrong, its question comes back over the stand-in
        answers.insert(questions[2].value("id").toLongLong(), "B"); // its id names another question: left out
        answers.insert(lostQuestion, "C");                          // right, its question comes back

        // Without what the screen holds of the session, nothing can be stored.
        const auto refused = await(saveAnswersAndScore(session, answers, questions));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error(), QStringLiteral("practice session %1 does not exist").arg(session));

        // What the screen still knows of the session. With it the save can write the setup and
        // session rows anew under the same session id.
        RunningSessionSetup running;
        running.classLevel = QStringLiteral("jss2");
        running.examCategory = QStringLiteral("junior_certificate");
        running.durationSeconds = 5400;
        running.startedAt = QStringLiteral("2026-06-15T09:30:00.000");
        const auto saved = await(saveAnswersAndScore(session, answers, questions, running));
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QCOMPARE(*saved, SaveOutcome::Saved);

        const db::Row row = query(QStringLiteral("SELECT * FROM practice_sessions WHERE id = ?"), {session}).first();
        QCOMPARE(row.value("status").toString(), QStringLiteral("completed"));
        // The first and the last answer. The third matched its copy's correct option too, but an
        // answer that is left out earns no point.
        QCOMPARE(row.value("score").toInt(), 2);
        // All four questions of the session count, including the one whose answer was left out.
        QCOMPARE(row.value("total_questions").toInt(), 4);
        QCOMPARE(row.value("started_at").toString(), running.startedAt);
        const db::Row setup = query(QStringLiteral("SELECT * FROM practice_setups WHERE id = ?"), {row.value("setup_id")}).first();
        QCOMPARE(setup.value("class_level").toString(), QStringLiteral("jss2"));
        QCOMPARE(setup.value("exam_category").toString(), QStringLiteral("junior_certificate"));
        // The setup stores hours and minutes, so the duration is split: 5400 seconds are 1 hour
        // and 30 minutes.
        QCOMPARE(setup.value("hours").toInt(), 1);
        QCOMPARE(setup.value("minutes").toInt(), 30);
        QCOMPARE(setup.value("practice_mode").toString(), QStringLiteral("exam"));
        // The setup's subjects are recovered from the questions, each subject once although three
        // questions share the first.
        QCOMPARE(ids(query(QStringLiteral("SELECT subject_id AS id FROM practice_setup_subjects WHERE setup_id = ? "
                                          "ORDER BY id"),
                           {row.value("setup_id")})),
                 QList<qint64>({algebra, lostSubject}));
        QCOMPARE(ids(query(QStringLiteral("SELECT question_id AS id FROM practice_answers WHERE session_id = ? ORDER BY id"),
                           {session})),
                 QList<qint64>({questions[0].value("id").toLongLong(), questions[1].value("id").toLongLong(), lostQuestion}));
        QCOMPARE(scalar("SELECT question_text FROM likely_questions WHERE id = ?", {lostQuestion}).toString(),
                 QStringLiteral("Lost question"));
        const db::Row back = query(QStringLiteral("SELECT * FROM likely_questions WHERE id = ?"), {standIn}).first();
        for (const char *column : {"uuid", "question_text", "option_a", "correct_option", "is_active"})
            QCOMPARE(back.value(column), questions[1].value(column));
        QCOMPARE(scalar("SELECT name FROM subjects WHERE id = ?", {lostSubject}).toString(), QStringLiteral("Lost Subject"));
        QVERIFY(query(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
        // Takes the restored subject out again, and its question with it, since init() does not
        // clear subjects.
        exec(QStringLiteral("DELETE FROM subjects WHERE id = ?"), {lostSubject});
    }
};

// Runs on a core application without a GUI, so nothing added to these tests may create a widget.
QTEST_GUILESS_MAIN(TestPracticeEngine)
#include "tst_practice_engine.moc"
