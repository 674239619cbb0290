#include "results_screen_test.h"

#include "database/app_database.h"
#include "questions/question_text.h"
#include "results/chart_view.h"
#include "ui/lazy_column.h"
#include "results/progress_summary_card.h"
#include "results/question_detail_dialog.h"
#include "results/results_history_screen.h"
#include "results/session_card.h"
#include "ui/navigator.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::results;
using tavimo::test::shoot;
using tavimo::test::text;

namespace {

QString pillText(QWidget *root, const char *name)
{
    auto *w = root->findChild<QWidget *>(QString::fromLatin1(name));
    return w ? w->findChild<QLabel *>("pillText")->text() : QStringLiteral("<missing>");
}

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
}

SessionCard *cardAt(ResultsHistoryScreen *screen, int index)
{
    auto *item = screen->list()->itemWidget(index + (screen->history().size() >= 2 ? 2 : 1));
    return qobject_cast<SessionCard *>(item);
}

HistoryAnswer answerRow(const QVariant &correct, const QVariant &selected, const QVariant &isCorrect)
{
    db::Row row;
    row.set("subject_name", "Physics");
    row.set("class_level", "ss2");
    row.set("exam_category", "");
    row.set("exam_year", 2019);
    row.set("question_text", QVariant());
    for (const char *letter : {"a", "b", "c", "d"})
        row.set(QStringLiteral("option_") + QLatin1String(letter), QStringLiteral("Option ") + QLatin1String(letter));
    row.set("correct_option", correct);
    row.set("selected_option", selected);
    row.set("is_correct", isCorrect);
    row.set("explanation", "");
    return row;
}

} // namespace

class TestHistoryScreens : public test::ResultsScreenTest {
    Q_OBJECT

    ResultsHistoryScreen *showHistory(int width = 1200)
    {
        auto *screen = new ResultsHistoryScreen;
        nav->push(screen);
        nav->resize(width, 900);
        QElapsedTimer waited;
        waited.start();
        while (screen->loading() && waited.elapsed() < 5000)
            QTest::qWait(10);
        QTest::qWait(10);
        return screen;
    }

private slots:
    void loadingShowsOnlyTheIndicator()
    {
        db::AppDatabase::closeDatabase(); // the next query waits for the opening
        auto *screen = new ResultsHistoryScreen;
        nav->push(screen);
        QVERIFY(screen->loading());
        QVERIFY(screen->findChild<QWidget *>("historyLoading"));
        QVERIFY(!screen->list());
        shoot(screen, "history_loading");
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 5000);
    }

    void historyShowsTrendAndSessionCards()
    {
        auto *screen = showHistory();
        QCOMPARE(screen->history().size(), 4);
        QCOMPARE(screen->list()->count(), 6); // header, trend, four cards
        QCOMPARE(pillText(screen, "trendBadge"), QStringLiteral("-36.7% decrease"));
        QCOMPARE(text(screen, "trendFirst"), QStringLiteral("70.0"));
        QCOMPARE(text(screen, "trendLatest"), QStringLiteral("33.3"));
        QCOMPARE(text(screen, "trendChange"), QStringLiteral("36.7%"));
        QCOMPARE(screen->findChild<QLabel *>("trendChange")->property("textColor").value<QColor>(), historyColors::kRed);
        QCOMPARE(pillText(cardAt(screen, 0), "trendPill"), QStringLiteral("NEW 70.0%"));
        QVERIFY(!cardAt(screen, 0)->findChild<QLabel *>("sessionChange"));
        QCOMPARE(pillText(cardAt(screen, 1), "trendPill"), QStringLiteral("UP 75.0%"));
        QCOMPARE(pillText(cardAt(screen, 2), "trendPill"), QStringLiteral("DOWN 70.0%"));
        QCOMPARE(text(cardAt(screen, 2), "sessionChange"), QStringLiteral("-5.0% decrease"));
        QCOMPARE(text(cardAt(screen, 0), "sessionCounts"), QStringLiteral("7/10 correct"));
        QCOMPARE(text(cardAt(screen, 0), "sessionCategory"), QStringLiteral("WAEC (WASSCE)"));
        QCOMPARE(pillText(cardAt(screen, 0), "sessionYear"), QStringLiteral("2021"));
        QVERIFY(!cardAt(screen, 1)->findChild<QWidget *>("sessionCategory")); // setup row gone
        QCOMPARE(text(cardAt(screen, 3), "sessionCategory"), QStringLiteral("cambridge"));
        QCOMPARE(cardAt(screen, 3)->findChild<QLabel *>("sessionNumber")->property("badgeColor").value<QColor>(),
                 historyColors::kRed);
        shoot(screen, "history");
    }

    void openingACardShowsSubjectsAndGroupsThatSurviveRefresh()
    {
        auto *screen = showHistory();
        click(cardAt(screen, 0)->findChild<QWidget *>("sessionHeader"));
        QTRY_VERIFY(screen->history().at(0).detail.has_value());
        QTRY_VERIFY(cardAt(screen, 0) && cardAt(screen, 0)->findChild<QWidget *>("subjectPerformance"));
        SessionCard *card = cardAt(screen, 0);
        QCOMPARE(text(card, "donutValue"), QStringLiteral("70"));
        const auto rows = card->findChildren<QLabel *>("performanceFigures");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first()->text(), QStringLiteral("2/2 - 100%"));
        auto groups = card->findChildren<QWidget *>("subjectGroup");
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(1)->property("groupKey").toString(),
                 QStringLiteral("session_%1_English Language").arg(f.session[1]));
        QCOMPARE(pillText(groups.at(1), "correctChip"), QStringLiteral("2 correct"));
        QCOMPARE(pillText(groups.at(1), "wrongChip"), QStringLiteral("2 wrong"));
        QCOMPARE(pillText(groups.at(1), "groupPercentage"), QStringLiteral("50%"));
        click(groups.at(1)->findChild<QWidget *>("groupHeader"));
        QTRY_COMPARE(cardAt(screen, 0)->findChildren<QWidget *>("questionRow").size(), 4);
        shoot(screen, "history_open_card");

        screen->findChild<QToolButton *>("refreshButton")->click();
        QTRY_VERIFY(cardAt(screen, 0) && cardAt(screen, 0)->findChildren<QWidget *>("questionRow").size() == 4);
        QVERIFY(cardAt(screen, 0)->isOpen());

        // Numbers restart in each group; the row opens the detail dialog.
        const auto numbers = cardAt(screen, 0)->findChildren<QLabel *>("questionNumber");
        QCOMPARE(numbers.first()->text(), QStringLiteral("1"));
        click(cardAt(screen, 0)->findChildren<QWidget *>("questionRow").at(3));
        QWidget *window = screen->window();
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<QWidget *>("questionDetailDialog")) && dialog->isVisible());
        QVERIFY(!dialog->isWindow());
        QCOMPARE(text(dialog, "detailTitle"), QStringLiteral("English Language - Question 4"));
        QCOMPARE(text(dialog, "detailVerdict"), QStringLiteral("Incorrect Answer"));
        shoot(window, "question_detail");
        dialog->findChild<QWidget *>("detailCloseButton")->metaObject()->invokeMethod(
            dialog->findChild<QWidget *>("detailCloseButton"), "click");
        QTRY_VERIFY(!window->findChild<QWidget *>("questionDetailDialog"));

        // A press inside the dialog keeps it; a press beside it closes it.
        click(cardAt(screen, 0)->findChildren<QWidget *>("questionRow").at(3));
        QTRY_VERIFY((dialog = window->findChild<QWidget *>("questionDetailDialog")) && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Through the window system, as a real press: Qt then routes it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, dialog->mapTo(window, QPoint(8, 8)));
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        const QPoint beside = dialog->mapTo(window, QPoint(-12, -12));
        QVERIFY(window->rect().contains(beside));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, beside);
        QTRY_VERIFY(!window->findChild<QWidget *>("questionDetailDialog"));
    }

    void unknownSubjectComesFirstInItsSession()
    {
        auto *screen = showHistory();
        click(cardAt(screen, 2)->findChild<QWidget *>("sessionHeader"));
        QTRY_VERIFY(cardAt(screen, 2) && !cardAt(screen, 2)->findChildren<QWidget *>("subjectGroup").isEmpty());
        const auto groups = cardAt(screen, 2)->findChildren<QWidget *>("subjectGroup");
        QVERIFY(groups.first()->property("groupKey").toString().endsWith(QStringLiteral("_Unknown Subject")));
        QCOMPARE(cardAt(screen, 2)->findChildren<QLabel *>("performanceFigures").size(), 1);
    }

    void sideMarginFollowsTheWindowWidth()
    {
        auto *screen = showHistory(1400);
        QCOMPARE(screen->sideMargin(), 24);
        nav->resize(1401, 900);
        QTest::qWait(10);
        QCOMPARE(screen->sideMargin(), 40);
        QCOMPARE(cardAt(screen, 0)->x(), 40);
        // On a narrow window the card's subtitle wraps onto more lines.
        const int wide = cardAt(screen, 3)->height();
        nav->resize(460, 900);
        QTest::qWait(20);
        shoot(screen, "history_narrow");
        QCOMPARE(screen->sideMargin(), 24);
        QVERIFY(cardAt(screen, 3)->height() > wide);
    }

    void detailDialogMarksOptions_data()
    {
        QTest::addColumn<QVariant>("correct");
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QVariant>("isCorrect");
        QTest::addColumn<QString>("looks");
        QTest::addColumn<int>("yourAnswerMarks");
        QTest::newRow("right") << QVariant("C") << QVariant("C") << QVariant(1) << "plain plain correct plain" << 0;
        QTest::newRow("wrong") << QVariant("C") << QVariant("B") << QVariant(0) << "plain wrongPick correct plain" << 1;
        QTest::newRow("unanswered") << QVariant("C") << QVariant("") << QVariant(0) << "plain plain correct plain" << 0;
        QTest::newRow("lower case pick") << QVariant("C") << QVariant("b") << QVariant(0) << "plain plain correct plain" << 0;
        QTest::newRow("no correct option") << QVariant() << QVariant() << QVariant(0) << "correct plain plain plain" << 0;
        QTest::newRow("stored pick right, mark not 1") << QVariant("D") << QVariant("D") << QVariant(0)
                                                       << "plain plain plain correct" << 1;
        // A question whose row was lost stands in with an empty text.
        QTest::newRow("empty question text") << QVariant("C") << QVariant("B") << QVariant(0)
                                             << "plain wrongPick correct plain" << 1;
    }
    void detailDialogMarksOptions()
    {
        QFETCH(QVariant, correct);
        QFETCH(QVariant, selected);
        QFETCH(QVariant, isCorrect);
        HistoryAnswer answer = answerRow(correct, selected, isCorrect);
        if (QByteArray(QTest::currentDataTag()) == "empty question text")
            answer.set("question_text", "");
        QWidget host;
        host.resize(800, 700);
        auto *dialog = new QuestionDetailDialog(answer, 0, QStringLiteral("Physics"), isCorrect.toInt() == 1,
                                                correct.isNull() ? QStringLiteral("A") : correct.toString(),
                                                selected.isNull() ? QString() : selected.toString(), &host);
        QStringList looks;
        for (const char *letter : {"A", "B", "C", "D"})
            looks << dialog->findChild<QWidget *>(QStringLiteral("detailOption") + QLatin1String(letter))->property("look").toString();
        QTEST(looks.join(QLatin1Char(' ')), "looks");
        QTEST(int(dialog->findChildren<QWidget *>("markYourAnswer").size()), "yourAnswerMarks");
        QCOMPARE(dialog->findChildren<QWidget *>("markCorrect").size(), 1);
        QCOMPARE(text(dialog, "detailTitle"), QStringLiteral("Physics - Question 1"));
        QCOMPARE(dialog->findChild<questions::QuestionText *>("detailQuestionText")->text(), QStringLiteral("No question text"));
        // Tags: subject, class level and year; the empty category is hidden, and so is the empty explanation.
        QCOMPARE(pillText(dialog, "tagClassLevel"), QStringLiteral("SS 2"));
        QVERIFY(!dialog->findChild<QWidget *>("tagCategory"));
        QVERIFY(dialog->findChild<QWidget *>("tagYear"));
        QVERIFY(!dialog->findChild<QWidget *>("detailExplanation"));
        QCOMPARE(dialog->sizeIn(host.size()).width(), 600);
        QCOMPARE(dialog->sizeIn(QSize(500, 700)).width(), 450);
        QVERIFY(dialog->sizeIn(QSize(800, 300)).height() <= 240);
        delete dialog;
    }

    void progressSummaryCardShowsTheFigures()
    {
        QWidget host;
        auto *card = new ProgressSummaryCard(&host);
        host.resize(420, 520);
        card->resize(420, 520);
        host.show();
        QTRY_VERIFY(!card->loading());
        QTest::qWait(10);
        QCOMPARE(text(card, "testsTaken"), QStringLiteral("4"));
        QCOMPARE(text(card, "averageAccuracy"), QStringLiteral("62.1%"));
        QCOMPARE(text(card, "bestSubject"), QStringLiteral("Biology"));
        QCOMPARE(text(card, "weakestSubject"), QStringLiteral("English Language"));
        QCOMPARE(card->findChild<SummaryRing *>("testsRing")->fill(), 0.2);
        shoot(&host, "progress_summary");
    }

    void failedFirstLoadShowsTheEmptyState()
    {
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute("ALTER TABLE practice_answers RENAME TO pa_gone")).ok());
        env->log.clear();
        auto *screen = showHistory();
        QVERIFY(screen->findChild<QWidget *>("historyEmpty"));
        QVERIFY(env->log.lines().filter("Error loading results: ").size() == 1);
        shoot(screen, "history_empty");
        QWidget host;
        auto *card = new ProgressSummaryCard(&host);
        QTRY_VERIFY(!card->loading());
        QVERIFY(card->findChild<QWidget *>("summaryEmpty"));
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute("ALTER TABLE pa_gone RENAME TO practice_answers")).ok());
    }

    void cardWhoseReadFailsClosesAndReadsAgainWhenOpened()
    {
        auto *screen = showHistory();
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute("ALTER TABLE practice_answers RENAME TO pa_gone")).ok());
        env->log.clear();
        click(cardAt(screen, 1)->findChild<QWidget *>("sessionHeader"));
        QTRY_COMPARE(env->log.lines().filter("Error loading results: ").size(), 1);
        QTRY_VERIFY(cardAt(screen, 1) && !cardAt(screen, 1)->isOpen());
        QVERIFY(!cardAt(screen, 1)->findChild<QWidget *>("sessionDetailLoading"));
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute("ALTER TABLE pa_gone RENAME TO practice_answers")).ok());
        click(cardAt(screen, 1)->findChild<QWidget *>("sessionHeader"));
        QTRY_VERIFY(screen->history().at(1).detail.has_value());
        QTRY_VERIFY(cardAt(screen, 1) && cardAt(screen, 1)->findChild<QWidget *>("subjectGroup"));
    }

    void onlyCardsNearTheViewAreBuiltAndTheTrendStaysDrawn()
    {
        const auto added = test::awaitResult(db::AppDatabase::rawExecute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO practice_sessions (user_id, status) SELECT 1, 'completed' FROM n")));
        QVERIFY(added.ok());
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute(QStringLiteral(
                    "INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                    "SELECT id, ?, 'C', id % 2 FROM practice_sessions WHERE started_at IS NULL"),
                    QVariantList{f.mathQuestion[1]}))
                    .ok());
        auto *screen = showHistory();
        QVERIFY(screen->history().size() > 300);
        QVERIFY(screen->list()->builtCount() < 30);
        QPointer<QWidget> chart = screen->findChild<QWidget *>("trendChart");
        QVERIFY(chart);
        chart->grab();
        QCOMPARE(static_cast<ChartCanvas *>(chart.data())->paintCount(), 1);
        screen->list()->scrollToItem(250);
        QTest::qWait(10);
        QVERIFY(screen->list()->itemWidget(250));
        QVERIFY(!screen->list()->itemWidget(5));
        QVERIFY(screen->list()->builtCount() < 40);
        // Back at the top, the chart is the one drawn before.
        screen->list()->scrollToItem(0);
        QTest::qWait(10);
        QVERIFY(chart && chart->isVisible());
        chart->grab();
        QCOMPARE(static_cast<ChartCanvas *>(chart.data())->paintCount(), 1);
    }
};

QTEST_MAIN(TestHistoryScreens)
#include "tst_history_screens.moc"
