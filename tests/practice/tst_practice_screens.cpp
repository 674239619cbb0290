/*
 * Drives the practice screens inside a real application window, the way a learner would, and
 * checks what is shown and what ends up in the database. A test opens a window, pushes a screen on
 * its navigator, finds widgets by object name, clicks them and then reads labels, the navigation
 * stack and stored rows. The subjects and questions are added once and shared by the tests, while
 * sessions, setups and answers are deleted after each one. Much of the work behind the screens
 * finishes later, so many checks poll with the QTRY macros instead of comparing at once. The test
 * that damages the store has to stay last, because the store it leaves is a recovered one.
 */
#include "app/app_root.h"
#include "app/app_routes.h"
#include "database/history_notice.h"
#include "platform/image_files.h"
#include "practice/calculator_panel.h"
#include "practice/practice_setup_screen.h"
#include "practice/question_card.h"
#include "practice/question_screen.h"
#include "questions/picture_cache.h"
#include "practice/resume_exam_card.h"
#include "practice_fixture.h"
#include "support/damaged_store.h"
#include "support/test_env.h"
#include "support/widget_clicks.h"
#include "ui/navigator.h"
#include "ui/route_args.h"
#include "ui/snack_bar.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolButton>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::practice;
using namespace tavimo::test;

namespace {

// Where screenshots go when SCREENSHOT_DIR is set.
void snap(QWidget *w, const QString &name)
{
    // Without the variable the function returns before its wait, so ordinary runs lose no time
    // here. A failed save marks the running test as failed but returns only from this helper, so
    // the test itself goes on.
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(200); // let layouts and the 150 ms fades settle, as a real frame would
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Searches the whole tree below `root`, not just direct children. The result is null both when the
// name is absent and when the widget is not a T, and most callers use it unchecked, so the warning
// names the culprit just before a crash. Tests that expect a widget to be absent call findChild
// directly, which keeps this warning out of their output.
template <typename T = QWidget>
T *find(QWidget *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    if (!w)
        qWarning("no widget %s", qPrintable(name));
    return w;
}

// A button's or tab's text as the learner sees it (and a screen reader reads
// it), with the "&" of a keyboard shortcut taken out.
QString shownText(QAccessibleInterface *face)
{
    // A missing accessible object yields a visible marker, so a failed comparison prints something
    // readable instead of crashing.
    return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Stores a setup and a running session, then builds the arguments a question screen needs to play
// it. `perSubject` counts for each of the two subjects, so the default 3 gives a total of 6, the
// "0/6" that the countdown test reads on the submit button.
PracticeSessionArgs sessionArgs(const QString &mode, int duration, int perSubject = 3)
{
    PracticeSessionArgs args;
    args.classLevel = QStringLiteral("jss2");
    args.examCategory = QStringLiteral("junior_certificate");
    args.durationSeconds = duration;
    args.mode = mode;
    exec(QStringLiteral("INSERT INTO practice_setups (user_id, class_level, num_questions) VALUES (1, 'jss2', ?)"),
         {perSubject * 2});
    // The setup's id is read as a parameter of this statement, before the insert runs. Another
    // insert in between would tie the session to the wrong row.
    exec(QStringLiteral("INSERT INTO practice_sessions (user_id, setup_id, started_at, total_questions, score, status) "
                        "VALUES (1, ?, '2026-06-15T10:00:00.000', ?, 0, 'in_progress')"),
         {testDb().lastInsertRowId(), perSubject * 2});
    // The last inserted row is now the session, no longer the setup.
    args.sessionId = testDb().lastInsertRowId();
    // Maths goes in first and English second. The study test relies on this when it expects the
    // passage on tab index 1.
    for (const QString &subject : {QStringLiteral("Screen Maths"), QStringLiteral("Screen English")}) {
        // Ordering by id makes the choice repeatable: the questions added first are taken. With 3
        // per subject that is questions 1 to 3, so the two JAMB maths questions, added last, stay
        // out, and the English question with the long instruction is always the first of its tab.
        const db::Rows rows = query(QStringLiteral("SELECT q.*, s.name AS subject_name FROM likely_questions q JOIN "
                                                   "subjects s ON s.id = q.subject_id WHERE s.name = ? ORDER BY q.id "
                                                   "LIMIT ?"),
                                    {subject, perSubject});
        args.questionsBySubject.insert(subject, rows);
    }
    return args;
}

// Makes `documents` the documents folder and saves a picture of one colour
// in its question pictures folder.
bool savePicture(const QTemporaryDir &documents, const QString &name, QSize size, const QColor &colour)
{
    // The folder stays set after this returns, so the tests that call this helper set it again
    // before they end.
    setDocumentsFolder(documents.path());
    // Saving an image does not create missing folders. mkpath also succeeds when the folder
    // exists, so a test can save several pictures into the same one.
    QDir(documents.path()).mkpath(QStringLiteral("question_images"));
    // A new QImage holds undefined pixels until it is filled. With one colour throughout, a single
    // pixel is later enough to tell which picture is on screen.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(documents.filePath(QStringLiteral("question_images/") + name));
}

// `args` with the two maths questions naming the given pictures.
PracticeSessionArgs withMathsPictures(PracticeSessionArgs args, const QString &first, const QString &second)
{
    // value() hands out a copy, so the changed list has to be inserted again below. There must be
    // at least two maths questions, which is why callers build their arguments with 2 per subject.
    QList<SessionQuestion> maths = args.questionsBySubject.value(QStringLiteral("Screen Maths"));
    maths[0].set(QStringLiteral("question_image"), first);
    maths[1].set(QStringLiteral("question_image"), second);
    args.questionsBySubject.insert(QStringLiteral("Screen Maths"), maths);
    return args;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot it is named after. Moving a test therefore changes what has
// run before it, which matters for the last one.
class TestPracticeScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Gone before the environment is: cleanup() drops it after each test, and cleanupTestCase()
    // releases `env` only after that.
    std::unique_ptr<app::AppRoot> root;

    // Valid only after openRoot(), and only until the next openRoot() or cleanup(), since the
    // navigator goes with its root.
    ui::Navigator *nav() { return root->navigator(); }

    // Builds a fresh window with a plain label as its home page, replacing any earlier window
    // together with the screens in it. The home page counts in the depth, so home plus one pushed
    // screen is the depth of 2 that the tests compare with.
    void openRoot(int width = 1280)
    {
        root = std::make_unique<app::AppRoot>(new QLabel(QStringLiteral("home")));
        auto routes = app::appRoutes();
        // Inserted after the application's own routes, so that "/results" opens a bare label. The
        // resume test recognises it by its object name and needs no real history screen.
        routes.insert(QStringLiteral("/results"), [](const QVariant &) -> QWidget * {
            auto *label = new QLabel(QStringLiteral("history"));
            label->setObjectName(QStringLiteral("historyStub"));
            return label;
        });
        nav()->setRoutes(routes);
        root->resize(width, 800);
        root->show();
        // Tests read visibility, positions and widths, which mean little before the window is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }

    // The pointer is good only while the screen stays on the stack: a submitted session replaces
    // it with the result screen. Tests in which the countdown may do that during their clicks hold
    // it in a QPointer.
    QuestionScreen *openQuestionScreen(const PracticeSessionArgs &args, int width = 1280)
    {
        openRoot(width);
        auto *screen = new QuestionScreen(args);
        nav()->push(screen);
        // Lets the pushed screen be laid out, yet stays far below the one second after which the
        // first countdown tick arrives.
        QTest::qWait(20);
        return screen;
    }

    // Stops, failing, should the screen be submitted and gone meanwhile.
    void answerAll(QPointer<QuestionScreen> screen, int tabs)
    {
        // Chooses B everywhere, which is the correct option of the fixture's questions, so the
        // score equals the number of questions. With two tabs of two questions it goes B, next, B,
        // then finds "next" disabled and changes tab, giving 4 answers.
        for (int t = 0; t < tabs; ++t) {
            QVERIFY(screen);
            find<QTabBar>(screen, "subjectTabs")->setCurrentIndex(t);
            for (;;) {
                QVERIFY(screen);
                click(find(screen, "optionTile_B"));
                QPushButton *next = find<QPushButton>(screen, "nextButton");
                // "Next" is disabled on the last question of a tab, not only of the whole session.
                // This is the loop's normal way out.
                if (!next->isEnabled())
                    break;
                click(next);
            }
        }
    }

private slots:
    void initTestCase()
    {
        // Runs once. Later tests find these subjects by name and count on their questions, so
        // cleanup() leaves both tables alone.
        env = std::make_unique<TestEnv>();
        const qint64 maths = addSubject(QStringLiteral("Screen Maths"), -2);
        const qint64 english = addSubject(QStringLiteral("Screen English"), -1);
        for (int i = 0; i < 4; ++i) {
            // The maths questions get the years 2019 to 2022, one for each pass.
            addQuestion(maths, {.year = 2019 + i, .text = QStringLiteral("Maths question %1").arg(i + 1)});
            // The first English question gets an instruction of 101 characters, the others a short
            // one. The study test expects the long text as a passage block and the short one as an
            // instruction line.
            addQuestion(english, {.text = QStringLiteral("English question %1").arg(i + 1),
                                  .instruction = i == 0 ? QString(101, u'x') : QStringLiteral("Choose the best option")});
        }
        // Added oldest first, while the setup test expects the newest year on top, so plain
        // insertion order could not satisfy it.
        addQuestion(maths, {.level = "jamb", .category = "jamb", .year = 2018});
        addQuestion(maths, {.level = "jamb", .category = "jamb", .year = 2021});
    }
    void cleanup()
    {
        // The window goes first, so that no open screen with a running countdown can write or read
        // while the rows are deleted.
        root.reset();
        QTest::qWait(10);
        // Answers name a session, and both sessions and setup subjects name a setup, so the rows
        // are deleted from the dependent tables upwards. Some tests count whole tables or update
        // setups without a WHERE, and they need these tables empty at their start.
        exec(QStringLiteral("DELETE FROM practice_answers; DELETE FROM practice_sessions; "
                            "DELETE FROM practice_setup_subjects; DELETE FROM practice_setups"));
    }
    void cleanupTestCase() { env.reset(); }

    void setupStartsAnExamThatIsSubmittedAndStored()
    {
        // Follows one exam all the way: an empty form, the chosen subjects and class level, the
        // questions, the result screen and the stored rows.
        openRoot();
        QVERIFY(nav()->pushNamed(QStringLiteral("/practice-setup")));
        auto *setup = qobject_cast<PracticeSetupScreen *>(nav()->top());
        QVERIFY(setup);
        QTRY_VERIFY(find(setup, "subjectChips")->isVisible());
        snap(root.get(), "setup_empty");

        // Validation first.
        click(find(setup, "startPracticeButton"));
        QTRY_COMPARE(root->snackBars()->currentText(), QStringLiteral("Please select at least one subject"));

        const qint64 maths = scalar("SELECT id FROM subjects WHERE name = 'Screen Maths'").toLongLong();
        const qint64 english = scalar("SELECT id FROM subjects WHERE name = 'Screen English'").toLongLong();
        // Ticking subjects moves none of the controls after them.
        auto placeOf = [setup](const QString &name) { return find(setup, name)->mapTo(setup, QPoint()); };
        auto settle = [] { QTest::qWait(50); };
        const QString englishChip = QStringLiteral("subjectChip_%1").arg(english);
        // A window made larger before the form is filled in (the panel
        // column goes and the chips rewrap on fewer lines).
        root->resize(1100, 800);
        settle();
        // Measured after the resize has settled. Taken earlier, the places would differ because of
        // the new width and not because of the ticks.
        const QPoint englishAt = placeOf(englishChip);
        const QPoint perSubjectAt = placeOf(QStringLiteral("questionsPerSubjectEdit"));
        const QPoint startAt = placeOf(QStringLiteral("startPracticeButton"));
        click(find(setup, englishChip));
        click(find(setup, QStringLiteral("subjectChip_%1").arg(maths)));
        settle();
        QCOMPARE(placeOf(englishChip), englishAt);
        QCOMPARE(placeOf(QStringLiteral("questionsPerSubjectEdit")), perSubjectAt);
        QCOMPARE(find<QLabel>(setup, "selectedCount")->text(), QStringLiteral("2 selected"));
        // The ids come in the order of the clicks, English first. The same order is expected again
        // below for the subjects of the question screen.
        QCOMPARE(setup->selectedSubjectIds(), QList<qint64>({english, maths}));
        auto *mathsChip = find<QPushButton>(setup, QStringLiteral("subjectChip_%1").arg(maths));
        QCOMPARE(mathsChip->text(), QStringLiteral("Screen Maths"));
        QVERIFY(!mathsChip->icon().isNull());
        QTRY_VERIFY(mathsChip->styleSheet().contains(QStringLiteral("background: #512da8")));

        // Before an external examination is chosen no room waits for its
        // year: the questions field follows the class level's row at once.
        auto *classes = find<QComboBox>(setup, "classLevelCombo");
        // The distance from the bottom edge of the upper widget to the top of the questions field.
        // With the upper one at y 100 and 40 high and the field at y 170, it is 170 - 140 = 30.
        const auto gapUnder = [&](const char *above) {
            QWidget *upper = find(setup, QString::fromLatin1(above));
            return placeOf(QStringLiteral("questionsPerSubjectEdit")).y() - (upper->mapTo(setup, QPoint()).y() + upper->height());
        };
        QVERIFY(!find(setup, "examYearSection")->isVisible());
        const int gapUnderClass = gapUnder("classLevelCombo");
        QVERIFY2(gapUnderClass < 70, qPrintable(QString::number(gapUnderClass)));
        QCOMPARE(classes->count(), 7);
        QCOMPARE(classes->itemText(0), QStringLiteral("Junior Certificate Examination (JSS1–JSS3)"));
        // JAMB shows its years, newest first; JSS 2 hides them again.
        classes->setCurrentIndex(1);
        // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), so it
        // is sent by hand to make the form react as it would to a learner.
        emit classes->activated(1);
        QTRY_VERIFY(find<QComboBox>(setup, "examYearCombo")->isVisible());
        auto *years = find<QComboBox>(setup, "examYearCombo");
        QCOMPARE(years->itemText(0), QStringLiteral("Any year (mixed)"));
        // Index 0 is the "Any year" entry and findText() gives -1 for a missing text, so being
        // above 0 proves that the year is really listed.
        QVERIFY(years->findText(QStringLiteral("2021")) > 0);
        // A lower index stands higher in the list. Should 2018 be missing, its -1 would make this
        // fail as well.
        QVERIFY(years->findText(QStringLiteral("2021")) < years->findText(QStringLiteral("2018")));
        settle();
        // The year stands between them, and the fields after it move down
        // by its height only.
        const int gapUnderYear = gapUnder("examYearSection");
        QVERIFY2(gapUnderYear < 70, qPrintable(QString::number(gapUnderYear)));
        const int yearHeight = find(setup, "examYearSection")->height();
        QCOMPARE(placeOf(QStringLiteral("questionsPerSubjectEdit")).x(), perSubjectAt.x());
        QVERIFY(placeOf(QStringLiteral("questionsPerSubjectEdit")).y() > perSubjectAt.y());
        // The year section's own height plus at most 30 pixels of spacing is all that the field
        // may move down.
        QVERIFY(placeOf(QStringLiteral("questionsPerSubjectEdit")).y() <= perSubjectAt.y() + yearHeight + 30);
        QCOMPARE(placeOf(QStringLiteral("startPracticeButton")).x(), startAt.x());
        // Every box of the form has the one height.
        const int boxHeight = find(setup, "classLevelCombo")->height();
        for (const char *box : {"examYearCombo", "questionsPerSubjectEdit", "hoursCombo", "minutesCombo"})
            QCOMPARE(find(setup, box)->height(), boxHeight);
        // Looked up by the stored level code and not by position, so the test does not depend on
        // the order of the list.
        const int jss2 = classes->findData(QStringLiteral("jss2"));
        classes->setCurrentIndex(jss2);
        emit classes->activated(jss2);
        QVERIFY(!find(setup, "examYearSection")->isVisible());

        auto *perSubject = find<QLineEdit>(setup, "questionsPerSubjectEdit");
        perSubject->clear();
        QTest::keyClicks(perSubject, "abc");
        // Letters give no number, and the count is then 20.
        QCOMPARE(setup->questionsPerSubject(), 20);
        perSubject->clear();
        QTest::keyClicks(perSubject, "2");
        QCOMPARE(setup->questionsPerSubject(), 2);
        snap(root.get(), "setup_filled");

        click(find(setup, "startPracticeButton"));
        QuestionScreen *screen = nullptr;
        // The assignment is repeated on each try, so `screen` is set as soon as the navigator's
        // top page is a question screen, and it stays null until then.
        QTRY_VERIFY((screen = qobject_cast<QuestionScreen *>(nav()->top())));
        QCOMPARE(nav()->depth(), 2); // the setup screen was replaced
        QCOMPARE(screen->args().questionsBySubject.keys(), QStringList({"Screen English", "Screen Maths"}));
        // Hours and minutes were left untouched in the form, so this is its preset time limit.
        QCOMPARE(find<QLabel>(screen, "timeChip")->text(), QStringLiteral("0h 30m 0s"));
        auto *submit = find<QPushButton>(screen, "submitButton");
        QVERIFY(!submit->isEnabled());
        // Two subjects with 2 questions each make 4. The button shows answered against total and
        // stays disabled until the two are equal.
        QCOMPARE(submit->text(), QStringLiteral("0/4"));

        answerAll(screen, 2);
        QCOMPARE(screen->answeredCount(), 4);
        QVERIFY(submit->isEnabled());
        QCOMPARE(submit->text(), QStringLiteral("SUBMIT"));
        snap(root.get(), "exam_all_answered");
        // Copied before the click, because the result screen takes the place of this one and the
        // id is still needed for the queries.
        const qint64 session = screen->args().sessionId;
        click(submit);
        // The session's result replaces the question screen and reads it back.
        QTRY_VERIFY(nav()->top() && nav()->top()->objectName() == QStringLiteral("sessionResultScreen"));
        QCOMPARE(nav()->depth(), 2);
        QTRY_VERIFY(nav()->top()->findChild<QLabel *>(QStringLiteral("scoreValue")));
        QCOMPARE(nav()->top()->findChild<QLabel *>(QStringLiteral("scoreValue"))->text(), QStringLiteral("4"));
        const db::Row row = query(QStringLiteral("SELECT * FROM practice_sessions WHERE id = ?"), {session}).first();
        QCOMPARE(row.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(row.value("score").toInt(), 4);
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers WHERE session_id = ?", {session}).toInt(), 4);
    }

    void subjectNameWithAnAmpersandShowsAsItStands()
    {
        const qint64 subject = addSubject(QStringLiteral("Maths & Stats"), -3);
        addQuestion(subject);
        // cleanup() does not touch subjects or questions, so this test removes its own. The guard
        // also runs when a failed check returns early, and it deletes the question before the
        // subject it refers to.
        const auto removeRows = qScopeGuard([subject] {
            exec(QStringLiteral("DELETE FROM likely_questions WHERE subject_id = ?"), {subject});
            exec(QStringLiteral("DELETE FROM subjects WHERE id = ?"), {subject});
        });
        openRoot();
        QVERIFY(nav()->pushNamed(QStringLiteral("/practice-setup")));
        auto *setup = qobject_cast<PracticeSetupScreen *>(nav()->top());
        QTRY_VERIFY(find(setup, "subjectChips")->isVisible());
        auto *chip = find<QPushButton>(setup, QStringLiteral("subjectChip_%1").arg(subject));
        QVERIFY(chip);
        // In Qt a single "&" in a button's text marks a shortcut and a doubled one shows as "&".
        // The accessible name has this already resolved, so it tells whether the name was passed
        // on correctly.
        QCOMPARE(shownText(QAccessible::queryAccessibleInterface(chip)), QStringLiteral("Maths & Stats"));

        // The question screen's subject tabs likewise.
        PracticeSessionArgs args = sessionArgs(QStringLiteral("exam"), 600, 1);
        QList<SessionQuestion> maths = args.questionsBySubject.value(QStringLiteral("Screen Maths"));
        // The name is set in the question's row as well as used as the map's key, so both places a
        // tab title could come from agree.
        maths[0].set(QStringLiteral("subject_name"), QStringLiteral("Maths & Stats"));
        QuestionsBySubject bySubject;
        bySubject.insert(QStringLiteral("Maths & Stats"), maths);
        args.questionsBySubject = bySubject;
        // This opens a new window in place of the first, so `setup` and `chip` must not be used
        // from here on.
        QuestionScreen *screen = openQuestionScreen(args);
        QStringList tabs;
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(find<QTabBar>(screen, "subjectTabs"));
        // A tab bar's accessible children include its scroll buttons besides the tabs, so the
        // check looks for the name among the texts and does not compare the whole list.
        for (int i = 0; i < bar->childCount(); ++i)
            tabs << shownText(bar->child(i));
        QVERIFY2(tabs.contains(QStringLiteral("Maths & Stats")), qPrintable(tabs.join(" | ")));
    }

    void startWithoutQuestionsSaysSoAndKeepsTheForm()
    {
        // The refused start must leave nothing behind: the form stays on top, its button works
        // again and no setup row is stored.
        openRoot();
        QVERIFY(nav()->pushNamed(QStringLiteral("/practice-setup")));
        auto *setup = qobject_cast<PracticeSetupScreen *>(nav()->top());
        QTRY_VERIFY(find(setup, "subjectChips")->isVisible());
        const qint64 english = scalar("SELECT id FROM subjects WHERE name = 'Screen English'").toLongLong();
        click(find(setup, QStringLiteral("subjectChip_%1").arg(english)));
        click(find(setup, "startPracticeButton"));
        QTRY_COMPARE(root->snackBars()->currentText(), QStringLiteral("Please select a class level"));
        auto *classes = find<QComboBox>(setup, "classLevelCombo");
        // The fixture adds no questions for this level, which is what makes the start fail.
        const int neco = classes->findData(QStringLiteral("neco"));
        classes->setCurrentIndex(neco);
        emit classes->activated(neco);
        // Either answer about the years will do. The wait only makes sure that the form has dealt
        // with the new level before the next click.
        QTRY_VERIFY(find(setup, "noYearsNote")->isVisible() || find<QComboBox>(setup, "examYearCombo")->isVisible());
        click(find(setup, "startPracticeButton"));
        // Shown once the earlier message has had its 4 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(root->snackBars()->currentText(),
                                  QStringLiteral("No questions available for the selected subjects and class level."), 6000);
        QCOMPARE(nav()->top(), setup);
        QVERIFY(!setup->starting());
        QVERIFY(find(setup, "startPracticeButton")->isEnabled());
        QCOMPARE(scalar("SELECT count(*) FROM practice_setups").toInt(), 0);
    }

    void submitAndTimeUpTogetherStoreOnce()
    {
        // The first tick, a second from now, submits and replaces the screen.
        QPointer<QuestionScreen> screen = openQuestionScreen(sessionArgs(QStringLiteral("exam"), 0, 1));
        // Both answers have to be in before the first tick, because a countdown starting at 0
        // submits on it.
        answerAll(screen, 2);
        QVERIFY2(screen, "the screen was submitted before both answers were given");
        // SUBMIT and the tick at zero during the same save.
        screen->submitSession();
        screen->onCountdownTick();
        screen->submitSession();
        QTRY_VERIFY(nav()->top() && nav()->top()->objectName() == QStringLiteral("sessionResultScreen"));
        // Longer than one second, so a further countdown tick would have had time to submit again
        // or push a second result.
        QTest::qWait(1200);
        QCOMPARE(nav()->depth(), 2);
        // One question for each of the two subjects gives two answers, and so two rows.
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers").toInt(), 2);
    }

    void failedSaveShowsRedMessageAndSubmitRetries()
    {
        // One second and two questions, of which only one is answered. The first tick shows zero
        // and the next one submits, about two seconds in, so the 4 seconds allowed below are
        // enough.
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("exam"), 1, 1));
        click(find(screen, "optionTile_A"));
        // Aborts each insert into practice_answers with a text that must reappear in the message.
        // Being TEMP it is not written to the store file, but it lasts until dropped, and the
        // retry can only succeed after that.
        exec(QStringLiteral("CREATE TEMP TRIGGER fail_save BEFORE INSERT ON practice_answers "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // The countdown reaches zero and submits; the save fails.
        QTRY_VERIFY_WITH_TIMEOUT(root->snackBars()->currentText().startsWith("Failed to save your answers: "), 4000);
        QVERIFY(root->snackBars()->currentText().contains("disk full"));
        QCOMPARE(nav()->top(), screen);
        auto *submit = find<QPushButton>(screen, "submitButton");
        QVERIFY(submit->isEnabled()); // time is up: SUBMIT retries with what was answered
        QCOMPARE(screen->answeredCount(), 1);
        snap(root.get(), "exam_save_failed");
        exec(QStringLiteral("DROP TRIGGER fail_save"));
        click(submit);
        QTRY_VERIFY(nav()->top() && nav()->top()->objectName() == QStringLiteral("sessionResultScreen"));
        // The question left open gets no row, so only the one given answer is stored.
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers").toInt(), 1);
    }

    void countdownRunsDownAndSubmitsAfterZero()
    {
        // Starting at 2, the first tick shows 1, the second shows 0 and the third submits, so the
        // session ends about a second after zero is reached.
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("exam"), 2));
        auto *bar = find<QProgressBar>(screen, "timeProgress");
        // The bar starts at 1000, whatever the session's length, and is at 0 when the time is up.
        QCOMPARE(bar->value(), 1000);
        // Each wait is longer than one tick but shorter than two, so a countdown running at half
        // speed would be noticed.
        QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>(screen, "timeChip")->text(), QStringLiteral("0h 0m 1s"), 1600);
        QTRY_COMPARE_WITH_TIMEOUT(find<QLabel>(screen, "timeChip")->text(), QStringLiteral("0h 0m 0s"), 1600);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(nav()->top(), screen); // zero shows for one tick
        // Time running out submits on its own; SUBMIT still waits for every answer.
        QVERIFY(!find(screen, "submitButton")->isEnabled());
        QCOMPARE(find<QPushButton>(screen, "submitButton")->text(), QStringLiteral("0/6"));
        QTRY_VERIFY_WITH_TIMEOUT(nav()->top()->objectName() == QStringLiteral("sessionResultScreen"), 1600);
        QCOMPARE(scalar("SELECT status FROM practice_sessions").toString(), QStringLiteral("completed"));
        // A session without a single answer is still completed; it just has no answer rows.
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers").toInt(), 0);
    }

    void studyFeedbackLocksTheAnsweredQuestion()
    {
        // A study session has neither countdown nor submit, and choosing an option shows the
        // verdict at once.
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("study"), 0));
        QVERIFY(!screen->findChild<QWidget *>("timeChip"));
        QVERIFY(!screen->findChild<QWidget *>("submitButton"));
        QCOMPARE(find<QLabel>(screen, "modeBadge")->text(), QStringLiteral("STUDY MODE"));
        click(find(screen, "optionTile_C")); // correct is B
        QTRY_COMPARE(find<QLabel>(screen, "statusChip")->text(), QStringLiteral("Wrong"));
        QCOMPARE(find<QLabel>(screen, "feedbackVerdict")->text(), QStringLiteral("Incorrect"));
        QVERIFY(screen->findChild<QWidget *>("feedbackCorrectAnswer"));
        QVERIFY(screen->findChild<QWidget *>("feedbackExplanation"));
        QVERIFY(!find(screen, "optionTile_B")->isEnabled());
        snap(root.get(), "study_wrong");
        click(find(screen, "optionTile_B"));
        // The click on B came after the question was locked, so the first choice, C, must still be
        // the recorded one.
        QCOMPARE(screen->answers().value(screen->currentQuestion()->value("id").toLongLong()), QStringLiteral("C"));
        QVERIFY(find<QPushButton>(screen, "gridCell_1")->styleSheet().contains("#7B1FA2")); // current stays purple

        click(find(screen, "nextButton"));
        click(find(screen, "optionTile_B"));
        QTRY_COMPARE(find<QLabel>(screen, "statusChip")->text(), QStringLiteral("Correct"));
        QCOMPARE(find<QLabel>(screen, "feedbackVerdict")->text(), QStringLiteral("Correct!"));
        QVERIFY(!screen->findChild<QWidget *>("feedbackCorrectAnswer"));
        // The cell was purple while its question was the current one. Its verdict colour appears
        // only now that the second question is open.
        QVERIFY(find<QPushButton>(screen, "gridCell_1")->styleSheet().contains("#E53935")); // wrong: red
        QCOMPARE(find<QLabel>(screen, "gridPosition")->text(), QStringLiteral("2 of 3"));

        // Passage and instruction of the second subject; a tab switch starts at its first question.
        find<QTabBar>(screen, "subjectTabs")->setCurrentIndex(1);
        // The first English question carries the 101 characters and shows them as a passage. The
        // second, reached with "next", has the short text and shows it as an instruction line.
        QVERIFY(screen->findChild<QWidget *>("passageBlock"));
        QVERIFY(screen->findChild<QWidget *>("passageChip"));
        QVERIFY(!find(screen, "prevButton")->isEnabled());
        click(find(screen, "nextButton"));
        QVERIFY(screen->findChild<QWidget *>("instructionLine"));
        find<QTabBar>(screen, "subjectTabs")->setCurrentIndex(0);
        // Maths was left at its second question, yet coming back opens the first one again.
        QCOMPARE(find<QLabel>(screen, "gridPosition")->text(), QStringLiteral("1 of 3"));
        // Answers given in study mode stay in the screen and are not written to the store.
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers").toInt(), 0);
    }

    void layoutSwitchesBetween900And901_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("grid");
        // The two widths lie on either side of the switch: at 900 the question grid is still
        // hidden, at 901 it shows.
        QTest::newRow("900 narrow") << 900 << false;
        QTest::newRow("901 wide") << 901 << true;
    }
    void layoutSwitchesBetween900And901()
    {
        QFETCH(int, width);
        QFETCH(bool, grid);
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("exam"), 600), width);
        // A window system may apply the size late, so the real width is awaited before the layout
        // is judged.
        QTRY_COMPARE(root->width(), width);
        QCOMPARE(find(screen, "questionGridPanel")->isVisible(), grid);
        snap(root.get(), QStringLiteral("exam_%1").arg(width));
    }

    void panelsOpenCloseAndCalculatorWorks()
    {
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("exam"), 600), 1400);
        click(find(screen, "instructionsButton"));
        QVERIFY(find(screen, "instructionsOverlay")->isVisible());
        const QList<QLabel *> tips = find(screen, "tipList")->findChildren<QLabel *>("tipRow");
        QCOMPARE(tips.size(), 5);
        QCOMPARE(tips.last()->text(), QStringLiteral("Submit before timer reaches zero"));
        // 1260 is nine tenths of the 1400 pixel wide window.
        QCOMPARE(find(screen, "instructionsCard")->width(), 1260);
        snap(root.get(), "instructions");
        click(find(screen, "instructionsGotIt"));
        QVERIFY(!find(screen, "instructionsOverlay")->isVisible());

        click(find(screen, "calculatorButton"));
        QVERIFY(find(screen, "calculatorOverlay")->isVisible());
        QCOMPARE(find(screen, "calculatorCard")->width(), 280);
        // The keys spell 12 + 3.5 =, which gives the 15.5 read below and covers the decimal point
        // too.
        for (const char *key : {"calcKey_1", "calcKey_2", "calcKey_plus", "calcKey_3", "calcKey_point", "calcKey_5",
                                "calcKey_equals"})
            click(find(screen, key));
        QCOMPARE(find<QLabel>(screen, "calculatorDisplay")->text(), QStringLiteral("15.5"));
        snap(root.get(), "calculator");
        // Tabs still switch while a panel is open; the display survives.
        find<QTabBar>(screen, "subjectTabs")->setCurrentIndex(1);
        // Asked from the screen and not from the label, so it shows that the value outlives the
        // change of tab. Closing the panel is what discards it, and the next opening starts at 0.
        QCOMPARE(screen->calculatorDisplay(), QStringLiteral("15.5"));
        click(find(screen, "calculatorClose"));
        QCOMPARE(screen->calculatorDisplay(), QString());
        click(find(screen, "calculatorButton"));
        QCOMPARE(find<QLabel>(screen, "calculatorDisplay")->text(), QStringLiteral("0"));
    }

    void calculatorCardWidthFollowsTheWindow_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("card");
        // The card does not simply scale: doubling the window from 1000 to 2000 takes it only from
        // 250 to 300. The 1400 pixel window of the panel test lies between, at 280.
        QTest::newRow("1000") << 1000 << 250;
        QTest::newRow("2000") << 2000 << 300;
    }
    void calculatorCardWidthFollowsTheWindow()
    {
        QFETCH(int, window);
        QFETCH(int, card);
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("study"), 0), window);
        click(find(screen, "calculatorButton"));
        QCOMPARE(find(screen, "calculatorCard")->width(), card);
    }

    void picturesComeOnlyFromTheLocalFolder()
    {
        QTemporaryDir documents;
        QVERIFY(savePicture(documents, QStringLiteral("pic.png"), QSize(300, 200), Qt::darkCyan));
        // The first value is a web address under .invalid, a name reserved never to resolve, so
        // the picture can only have come from the local folder, found by its last part, pic.png.
        // The second names a file that was not saved.
        QuestionScreen *screen = openQuestionScreen(withMathsPictures(sessionArgs(QStringLiteral("study"), 0, 2),
                                                                      QStringLiteral("https://host.invalid/uploads/q/pic.png"),
                                                                      QStringLiteral("uploads/missing.png")));
        QTRY_VERIFY(screen->findChild<QLabel *>("questionImage"));
        QVERIFY(!screen->findChild<QLabel *>("questionImage")->pixmap().isNull());
        QCOMPARE(screen->findChild<QWidget *>("questionImageBox")->height(), 150);
        snap(root.get(), "study_picture");

        // No local file: at most the placeholder while looking, then no box.
        click(find(screen, "nextButton"));
        QTRY_VERIFY(!screen->findChild<QWidget *>("questionImageBox"));
        // The temporary folder is deleted when the test returns, so the setting must not go on
        // pointing to it.
        setDocumentsFolder(QString());
    }

    void aNewerQuestionsPictureWinsOverALateDecodeOfAnOlderOne()
    {
        // The first picture is large and slow to decode, the second small.
        QTemporaryDir documents;
        // 3000 by 2000 is 6 million pixels against 2400 in the other picture, so the first decode
        // very likely ends after the second.
        QVERIFY(savePicture(documents, QStringLiteral("slow.png"), QSize(3000, 2000), Qt::red));
        QVERIFY(savePicture(documents, QStringLiteral("quick.png"), QSize(60, 40), Qt::blue));
        QuestionScreen *screen = openQuestionScreen(withMathsPictures(sessionArgs(QStringLiteral("exam"), 600, 2),
                                                                      QStringLiteral("uploads/slow.png"),
                                                                      QStringLiteral("uploads/quick.png")));
        // The box is there at once, before the large picture has been decoded, and the test moves
        // on while that work is still pending.
        QVERIFY(find(screen, "questionImageBox"));
        click(find(screen, "nextButton"));
        // Gives an invalid colour while no picture is shown, which equals neither red nor blue, so
        // the polling below simply goes on. The middle pixel avoids any effect at the edges.
        const auto shownColour = [screen] {
            auto *label = screen->findChild<QLabel *>("questionImage");
            if (!label || label->pixmap().isNull())
                return QColor();
            const QImage image = label->pixmap().toImage();
            return image.pixelColor(image.width() / 2, image.height() / 2);
        };
        QTRY_COMPARE(shownColour(), QColor(Qt::blue));
        // However late the first picture arrives, the second stays.
        const QString slowPath = documents.filePath(QStringLiteral("question_images/slow.png"));
        // Asks the cache until it holds the large picture, which is how the test knows that the
        // slow decode is over. Checking the colour earlier would prove nothing, and 20 seconds
        // leave room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(questions::PictureCache::instance()
                                     .picture(slowPath, kQuestionPictureSide, kQuestionPictureBox)
                                     .has_value(),
                                 20000);
        // Gives a late arrival the chance to reach the screen before the colour is read a second
        // time.
        QTest::qWait(20);
        QCOMPARE(shownColour(), QColor(Qt::blue));
        setDocumentsFolder(QString());
    }

    void pictureValueEndingInSlashShowsNoBox()
    {
        // Opens the window by itself and not through openQuestionScreen(), because the screen must
        // be examined before it is pushed and any event has been handled.
        openRoot();
        PracticeSessionArgs args = sessionArgs(QStringLiteral("study"), 0, 1);
        QList<SessionQuestion> maths = args.questionsBySubject.value(QStringLiteral("Screen Maths"));
        maths[0].set(QStringLiteral("question_image"), QStringLiteral("uploads/q/"));
        args.questionsBySubject.insert(QStringLiteral("Screen Maths"), maths);
        // An empty file name finds nothing at once: its first view already
        // shows no box, and no placeholder is left behind to spin.
        auto *screen = new QuestionScreen(args);
        QVERIFY(screen->findChild<QWidget *>("questionText"));
        QVERIFY(!screen->findChild<QWidget *>("questionImageBox"));
        nav()->push(screen);
        // Checked again after events have run, in case a lookup that finished later had added a
        // box.
        QTest::qWait(50);
        QVERIFY(!screen->findChild<QWidget *>("questionImageBox"));
    }

    // A study session left unfinished comes back in exam mode: with its
    // setup's time limit counting down, or, set up without one, with no
    // countdown at all, waiting for SUBMIT.
    void resumeCardOffersAndReopensTheSession_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::newRow("a limit of one minute counts down") << 1;
        QTest::newRow("no time limit: no countdown, only SUBMIT ends it") << 0;
    }
    void resumeCardOffersAndReopensTheSession()
    {
        // The card is first seen with nothing to resume, then with an unfinished session, and at
        // last, after that session was submitted, with nothing again.
        QFETCH(int, minutes);
        openRoot();
        auto *card = new ResumeExamCard;
        nav()->push(card);
        QTRY_VERIFY(!card->loading());
        QCOMPARE(find<QLabel>(card, "resumeTileLine")->text(), QStringLiteral("Start a new exam mode practice"));
        click(find(card, "resumeTile")); // does nothing
        QCOMPARE(nav()->top(), card);

        const PracticeSessionArgs args = sessionArgs(QStringLiteral("study"), 0, 2);
        const qint64 maths = scalar("SELECT id FROM subjects WHERE name = 'Screen Maths'").toLongLong();
        // No WHERE is needed, as cleanup() leaves the table empty and sessionArgs() has just added
        // its only row. The time limit is taken from here and not from the session's arguments.
        exec(QStringLiteral("UPDATE practice_setups SET hours = 0, minutes = ?, practice_mode = 'practice', "
                            "exam_category = 'junior_certificate'"),
             {minutes});
        // Only maths is attached, so the reopened session has a single subject tab although the
        // fixture built questions for two.
        exec(QStringLiteral("INSERT INTO practice_setup_subjects (setup_id, subject_id) SELECT id, ? FROM practice_setups"),
             {maths});
        // The session was stored after the card had finished loading, so the card has to be told
        // to look again.
        card->findAbandonedSession();
        QTRY_VERIFY(card->abandonedSession().has_value());
        // The total comes from the session: 2 questions for each of 2 subjects make 4, none of
        // them answered.
        QCOMPARE(find<QLabel>(card, "resumeTileLine")->text(), QStringLiteral("0 of 4 answered · JSS 2 · 4 left"));
        QVERIFY(find(card, "examModeBadge"));
        snap(card, "resume_card");

        click(find(card, "resumeTile"));
        QuestionScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<QuestionScreen *>(nav()->top())));
        QCOMPARE(screen->args().mode, QStringLiteral("exam"));
        // The same session is continued, not a copy under a new id.
        QCOMPARE(screen->args().sessionId, args.sessionId);
        QCOMPARE(find<QLabel>(screen, "modeBadge")->text(), QStringLiteral("EXAM MODE"));
        if (minutes > 0) {
            // One minute becomes 60 seconds, read before the first tick has taken any off.
            QCOMPARE(screen->remainingSeconds(), 60);
            QCOMPARE(find<QLabel>(screen, "timeChip")->text(), QStringLiteral("0h 1m 0s"));
        } else {
            QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("timeChip")));
            QVERIFY(!screen->findChild<QProgressBar *>(QStringLiteral("timeProgress")));
            // Past the moment a countdown from zero would have submitted it.
            QPointer<QuestionScreen> open(screen);
            // A countdown from zero would submit on its first tick, after about a second, so 2.5
            // seconds give it more than enough time to show itself.
            QTest::qWait(2500);
            QVERIFY(open);
            QCOMPARE(nav()->top(), screen);
            QVERIFY(!find(screen, "submitButton")->isEnabled());
            QCOMPARE(scalar("SELECT status FROM practice_sessions WHERE id = ?", {args.sessionId}).toString(),
                     QStringLiteral("in_progress"));
        }
        answerAll(screen, 1);
        click(find(screen, "submitButton"));
        QTRY_VERIFY(nav()->top()->objectName() == QStringLiteral("sessionResultScreen"));
        // Going back makes the card look again without being asked. The session is completed by
        // now, so it is no longer offered.
        nav()->pop();
        QTRY_VERIFY(!card->loading());
        QCOMPARE(find<QLabel>(card, "resumeTileLine")->text(), QStringLiteral("Start a new exam mode practice"));
        click(find(card, "resultsTile"));
        QCOMPARE(nav()->top()->objectName(), QStringLiteral("historyStub"));
    }

    // Last of all: the store it leaves behind is a recovered one.
    void submitStoresASessionWhosePageWasSetAside_data()
    {
        QTest::addColumn<bool>("metBySubmit");
        QTest::newRow("found by the page check") << false;
        QTest::newRow("met by SUBMIT, which is pressed again") << true;
    }
    void submitStoresASessionWhosePageWasSetAside()
    {
        // Both rows damage the page that holds the running session and expect the answers, kept
        // only in the open screen until then, to be stored in the end. They differ in who meets
        // the damage first.
        QFETCH(bool, metBySubmit);
        QuestionScreen *screen = openQuestionScreen(sessionArgs(QStringLiteral("exam"), 600, 1));
        const qint64 session = screen->args().sessionId;
        answerAll(screen, 2);
        // The few sessions of this store share one page: damaged, it takes
        // the running session's row with it.
        const qint64 page = scalar("SELECT rootpage FROM sqlite_master WHERE name = 'practice_sessions'").toLongLong();
        // Counted beforehand because the environment is shared: the second row starts with what
        // the first has already set aside.
        const auto before = test::asideFiles(*env).size();
        test::damagePage(*env, page);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // itself here.
        QVERIFY(!QTest::currentTestFailed());
        // A new file alone is not enough. The database must also be open again, or the queries
        // that follow would have nothing to ask.
        const auto setAside = [&] { return db::AppDatabase::isOpen() && test::asideFiles(*env).size() > before; };
        auto *submit = find<QPushButton>(screen, "submitButton");
        // The save itself runs into the damaged page here. The learner sees the failure and keeps
        // the screen with the answers, while the recovery goes on in the background and is given
        // 10 seconds.
        if (metBySubmit) {
            click(submit);
            QTRY_VERIFY(root->snackBars()->currentText().startsWith("Failed to save your answers: "));
            QTRY_VERIFY_WITH_TIMEOUT(setAside(), 10000);
            QCOMPARE(nav()->top(), screen);
        } else {
            // The check reports that it found damage, and once it is done the store has already
            // been set aside, so no further waiting is needed.
            QVERIFY(await(db::AppDatabase::checkForDamage()).value());
            QVERIFY(setAside());
        }
        // The running session comes back from the history's copy, still running.
        QCOMPARE(scalar("SELECT status FROM practice_sessions WHERE id = ?", {session}).toString(), QStringLiteral("in_progress"));

        // The same button as before the damage: the screen was never rebuilt, so its answers are
        // still there to be saved.
        click(submit);
        QTRY_VERIFY(nav()->top() && nav()->top()->objectName() == QStringLiteral("sessionResultScreen"));
        QTRY_VERIFY(nav()->top()->findChild<QLabel *>(QStringLiteral("scoreValue")));
        QCOMPARE(nav()->top()->findChild<QLabel *>(QStringLiteral("scoreValue"))->text(), QStringLiteral("2"));
        const db::Row row = query(QStringLiteral("SELECT * FROM practice_sessions WHERE id = ?"), {session}).first();
        QCOMPARE(row.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(row.value("total_questions").toInt(), 2);
        // Both answers belong to the old session id, so the recovered row and not a new one was
        // completed.
        QCOMPARE(scalar("SELECT count(*) FROM practice_answers WHERE session_id = ?", {session}).toInt(), 2);
        // Its own setup, as it was stored.
        QCOMPARE(scalar("SELECT class_level FROM practice_setups WHERE id = ?", {row.value("setup_id")}).toString(),
                 QStringLiteral("jss2"));
        // The recovery must also have left a notice about the history.
        QVERIFY(await(db::takeHistoryNotice()).has_value());
    }
};

// Supplies main() with the application object that widgets need. The include below it is required
// because the Q_OBJECT class is declared in a source file, so its generated code has to be
// compiled here.
QTEST_MAIN(TestPracticeScreens)
#include "tst_practice_screens.moc"
