#include "app/app_root.h"
#include "app/app_routes.h"
#include "database/app_database.h"
#include "database/recovery.h"
#include "practice/practice_setup_screen.h"
#include "questions/question_bank_search.h"
#include "practice/practice_engine.h"
#include "practice/question_screen.h"
#include "practice/session_resumption.h"
#include "practice_fixture.h"
#include "support/damaged_store.h"
#include "support/test_env.h"
#include "support/widget_clicks.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::practice;
using namespace tavimo::test;

namespace {

const QString kBank = QStringLiteral("downloaded bank");
const QString kSeed = QStringLiteral("seed bank");

} // namespace

// Practice on a store that was set aside and made again from what could be
// read of it.
class TestPracticeAfterDamage : public QObject {
    Q_OBJECT

private slots:
    // Rows of a subject whose own row was lost keep their place under a
    // stand-in for it, which no list to choose from offers.
    void standInSubjectsAreOfferedInNoListToChooseFrom()
    {
        TestEnv env;
        db::Connection &c = testDb();
        QCOMPARE(db::insertStandInSubject(c, 901).value(), true);
        QCOMPARE(db::insertStandInSubject(c, 902, QStringLiteral("Mathematics")).value(), true); // a name in use
        QCOMPARE(db::insertStandInSubject(c, 903, QStringLiteral("Agricultural Science")).value(), true);
        QCOMPARE(db::insertStandInSubject(c, 904).value(), true);
        QCOMPARE(db::insertStandInSubject(c, 904).value(), false);
        QStringList names;
        for (const db::Row &row : query("SELECT name FROM subjects WHERE id > 900 ORDER BY id"))
            names << row.value("name").toString();
        QCOMPARE(names, QStringList({"Unknown Subject", "Unknown Subject 2", "Agricultural Science", "Unknown Subject 3"}));
        const QList<qint64> standIns = {901, 902, 903, 904};
        for (qint64 id : standIns)
            addQuestion(id, {.level = "jss3", .category = "junior_certificate"});
        const qint64 maths = scalar("SELECT id FROM subjects WHERE name = 'Mathematics'").toLongLong();
        // An unfinished session of Mathematics and of a lost subject.
        exec("INSERT INTO practice_setups (user_id, class_level, exam_category, num_questions) "
             "VALUES (1, 'jss3', 'junior_certificate', 16)");
        const qint64 setup = testDb().lastInsertRowId();
        exec("INSERT INTO practice_setup_subjects (setup_id, subject_id) VALUES (?, ?), (?, 901)", {setup, maths, setup});
        exec("INSERT INTO practice_sessions (user_id, setup_id, started_at, total_questions, score, status) "
             "VALUES (1, ?, '2026-06-15T09:00:00.000', 16, 0, 'in_progress')",
             {setup});

        // The practice setup's subjects.
        app::AppRoot root(new QLabel(QStringLiteral("home")));
        root.navigator()->setRoutes(app::appRoutes());
        root.resize(1366, 768);
        root.show();
        QVERIFY(root.navigator()->pushNamed(QStringLiteral("/practice-setup")));
        auto *setupScreen = qobject_cast<PracticeSetupScreen *>(root.navigator()->top());
        QVERIFY(setupScreen);
        QTRY_VERIFY(setupScreen->findChild<QWidget *>(QString("subjectChip_%1").arg(maths)));
        for (qint64 id : standIns)
            QVERIFY(!setupScreen->findChild<QWidget *>(QString("subjectChip_%1").arg(id)));

        // The question bank's subject filter.
        const auto filters = await(questions::fetchQuestionBankFilters());
        QVERIFY(filters.error.isEmpty());
        QVERIFY(!filters.subjects.isEmpty());
        for (const auto &[id, name] : filters.subjects)
            QVERIFY2(!standIns.contains(id), qPrintable(name));

        // The question screen's tabs of the resumed session.
        const auto abandoned = await(loadAbandonedSession(false));
        QVERIFY(abandoned.ok() && abandoned->has_value());
        const auto plan = await(buildResumedSession(**abandoned));
        QVERIFY(plan.ok() && plan->args);
        QCOMPARE(plan->args->questionsBySubject.keys(), QStringList({"Mathematics"}));
    }

    // A learner answers a whole session; meanwhile a page of the store is
    // damaged. SUBMIT meets the damage, fails, and the store is set aside and
    // made again from what could be read; SUBMIT again keeps every answer.
    void secondSubmitKeepsEveryAnswer_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("damagedRow"); // what the damaged page held
        QTest::addColumn<bool>("resumed");       // the session was taken up again from the resume card
        QTest::newRow("seed bank, the session's row") << kSeed << "session" << false;
        QTest::newRow("seed bank, the session's row, resumed session") << kSeed << "session" << true;
        QTest::newRow("seed bank, the newest answers") << kSeed << "answers" << false;
        QTest::newRow("seed bank, the session's questions") << kSeed << "questions" << true;
        QTest::newRow("seed bank, page 1") << kSeed << "page 1" << false;
        QTest::newRow("seed bank, the schema's leaf page, resumed session") << kSeed << "schema" << true;
        QTest::newRow("downloaded bank, the session's row, resumed session") << kBank << "session" << true;
        QTest::newRow("downloaded bank, the newest answers") << kBank << "answers" << false;
        QTest::newRow("downloaded bank, the session's questions") << kBank << "questions" << false;
    }

    void secondSubmitKeepsEveryAnswer()
    {
        QFETCH(QString, bank);
        QFETCH(QString, damagedRow);
        QFETCH(bool, resumed);
        TestEnv env;

        // Months of practice: 300 sessions answered before, none of them in
        // the subject of today's session.
        qint64 subject = 0;
        QString level;
        if (bank == kSeed) {
            writeHistory(300, 1, [](int i) { return 1 + i % 75; });
            subject = scalar("SELECT id FROM subjects WHERE name = 'Mathematics'").toLongLong();
            level = QStringLiteral("jss3");
        } else {
            QVERIFY(writeDownloadedBank());
            writeHistory(300, 1, [](int i) { return kFirstBankQuestion + 4 * i + 1; });
            subject = 301;
            level = QStringLiteral("jamb");
        }
        PracticeSetupChoices choices;
        choices.selectedSubjectIds = {subject};
        choices.classLevel = level;
        choices.questionsPerSubject = 15;
        choices.subjects = query(QStringLiteral("SELECT id, name, category FROM subjects WHERE id = ?"), {subject});
        const auto created = await(createPracticeSession(choices));
        QVERIFY(created.ok() && created->has_value());
        PracticeSessionArgs args = **created;
        const QString startedAt = scalar("SELECT started_at FROM practice_sessions WHERE id = ?", {args.sessionId}).toString();
        QCOMPARE(args.startedAt, startedAt);
        if (resumed) {
            env.clock->time = env.clock->time.addSecs(2 * 3600);
            const auto abandoned = await(loadAbandonedSession(false));
            QVERIFY(abandoned.ok() && abandoned->has_value());
            const auto plan = await(buildResumedSession(**abandoned));
            QVERIFY(plan.ok() && plan->args);
            args = *plan->args;
            QCOMPARE(args.startedAt, startedAt);
        }
        const QList<SessionQuestion> questions = args.questionsBySubject.allQuestions();
        QCOMPARE(questions.size(), 15);

        app::AppRoot root(new QLabel(QStringLiteral("home")));
        root.navigator()->setRoutes(app::appRoutes());
        root.resize(1366, 768);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto *screen = new QuestionScreen(args);
        root.navigator()->push(screen);
        // Every other answer right.
        int expectedScore = 0;
        for (int i = 0; i < questions.size(); ++i) {
            const QString correct = questions[i].value("correct_option").toString();
            const QString letter = i % 2 == 0 ? correct : (correct == "A" ? QStringLiteral("C") : QStringLiteral("A"));
            expectedScore += i % 2 == 0 ? 1 : 0;
            click(screen->findChild<QWidget *>("optionTile_" + letter));
            if (i + 1 < questions.size())
                click(screen->findChild<QPushButton *>("nextButton"));
        }

        QString damage;
        if (damagedRow == "session")
            damage = QString("UPDATE practice_sessions SET score = 1 WHERE id = %1").arg(args.sessionId);
        else if (damagedRow == "answers")
            damage = "UPDATE practice_answers SET selected_option = 'D' WHERE id = (SELECT max(id) FROM practice_answers)";
        else if (damagedRow == "schema")
            damage = "PRAGMA writable_schema = ON; "
                     "UPDATE sqlite_master SET sql = sql || ' ' WHERE name = 'notification_preferences'; "
                     "PRAGMA writable_schema = OFF";
        else
            damage = QString("UPDATE likely_questions SET updated_at = '2026-06-15T11:00:00.000' WHERE id = %1").arg(questions[7].value("id").toLongLong());
        if (damagedRow == "page 1")
            damagePage(env, 1);
        else
            QVERIFY(damagePageHolding(env, damage));

        auto *submit = screen->findChild<QPushButton *>("submitButton");
        QVERIFY(submit && submit->isEnabled());
        const auto submitted = [&] {
            return root.navigator()->top() && root.navigator()->top()->objectName() == "sessionResultScreen";
        };
        click(submit);
        // A file that cannot be opened at all is set aside as the submission
        // opens it, and the submission then goes to the new store. Either way
        // the store is made again within a second or two; the waits leave a
        // loaded machine ten times that, and no more: a learner kept a minute
        // on SUBMIT is a fault.
        constexpr int kRecoveryMs = 20000;
        QTRY_VERIFY_WITH_TIMEOUT(submitted() || root.snackBars()->currentText().startsWith("Failed to save your answers: "),
                                 kRecoveryMs);
        if (!submitted()) {
            QTRY_VERIFY_WITH_TIMEOUT(db::AppDatabase::isOpen() && asideFiles(env).size() == 1, kRecoveryMs);
            QCOMPARE(root.navigator()->top(), screen);
            env.log.clear();
            pressThroughWindow(submit);
            QTRY_VERIFY(submitted());
        }
        QCOMPARE(asideFiles(env).size(), 1);
        QVERIFY2(env.log.lines().filter("was left out").isEmpty(), qPrintable(env.log.lines().join('\n')));
        const db::Row session = query("SELECT * FROM practice_sessions WHERE id = ?", {args.sessionId}).first();
        QCOMPARE(session.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(session.value("score").toInt(), expectedScore);
        QCOMPARE(session.value("started_at").toString(), startedAt);
        // Stored once, whether the history's copy or SUBMIT brought it back.
        QCOMPARE(scalar("SELECT count(*) FROM practice_sessions").toInt(), 301);
        QCOMPARE(scalar("SELECT count(*) FROM practice_sessions WHERE started_at = ?", {startedAt}).toInt(), 1);
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers WHERE session_id = ?", {args.sessionId}).toInt(), 15);
        QCOMPARE(scalar("SELECT sum(is_correct) FROM practice_answers WHERE session_id = ?", {args.sessionId}).toInt(),
                 expectedScore);
        // Each answer names the question the learner saw.
        for (const SessionQuestion &question : questions) {
            QCOMPARE(scalar("SELECT q.question_text FROM practice_answers a JOIN likely_questions q ON q.id = a.question_id "
                            "WHERE a.session_id = ? AND a.question_id = ?",
                            {args.sessionId, question.value("id")})
                         .toString(),
                     question.value("question_text").toString());
        }
        QVERIFY(query("PRAGMA foreign_key_check").isEmpty());
    }
};

QTEST_MAIN(TestPracticeAfterDamage)
#include "tst_practice_after_damage.moc"
