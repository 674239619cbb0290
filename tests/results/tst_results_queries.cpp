/*
 * Checks the loading and arithmetic behind the result, review, history and progress views without
 * creating a widget. Some tests run the real queries against a database filled once for the whole
 * class, others feed hand-made rows to the pure functions that round, band, group and colour
 * figures. Load results are awaited and carry either a value or an error. The last test renames a
 * table to make queries fail and then restores the name, so the order of the slots matters.
 */
#include "results_fixture.h"
#include "support/test_env.h"

#include "database/app_database.h"
#include "results/answer_review.h"
#include "results/progress_summary.h"
#include "results/results_format.h"
#include "results/results_history.h"
#include "results/session_result.h"

#include <QCoroTask>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::results;

// The fixture's sessions 1, 2, 3 and 5 have answers: 7 of 10, 3 of 4, 7 of 10 and 1 of 3 right.
// Session 4 has none. Most expected figures below follow from these counts.
class TestResultsQueries : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> env;
    test::ResultsFixture f;

private slots:
    void initTestCase()
    {
        // The environment comes first because the fixture is built inside it. The fixture itself
        // only hands back the ids that the tests use.
        env = std::make_unique<test::TestEnv>();
        f = test::buildResultsFixture();
    }
    void cleanupTestCase() { env.reset(); }

    void formatFixedRoundsTiesUp_data()
    {
        // Exact ties go up: 62.5 gives 63 and 0.25 gives 0.3, where rounding half to even would
        // give 62 and 0.2. What counts is the stored double, so 2.675, which is held slightly
        // below the tie, gives 2.67. A carry may add a digit, as 99.96 becomes 100.0.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("62.5") << 62.5 << 0 << "63";
        QTest::newRow("66.5") << 66.5 << 0 << "67";
        QTest::newRow("two thirds") << 200.0 / 3 << 1 << "66.7";
        QTest::newRow("zero") << 0.0 << 1 << "0.0";
        QTest::newRow("0.25 tie") << 0.25 << 1 << "0.3";
        QTest::newRow("2.675 below tie") << 2.675 << 2 << "2.67";
        QTest::newRow("99.96") << 99.96 << 1 << "100.0";
        QTest::newRow("two decimals") << 1.0 / 3 * 100 << 2 << "33.33";
    }
    void formatFixedRoundsTiesUp()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatFixed(value, decimals), text);
    }

    void roundingHalvesAwayFromZero()
    {
        // 1 of 8 is 12.5 and becomes 13, 139 of 200 is 69.5 and becomes 70, and 33.33 stays at 33.
        QCOMPARE(roundHalfAwayFromZero(1.0 / 8 * 100), 13);
        QCOMPARE(roundHalfAwayFromZero(139.0 / 200 * 100), 70);
        QCOMPARE(roundHalfAwayFromZero(1.0 / 3 * 100), 33);
    }

    void sessionResultBands_data()
    {
        // Colour and message have separate limits: 66.7% is amber but still reads "Good job!", and
        // 30.0% is orange while 28.8% is red with the same message. The badge is the first word of
        // the message.
        QTest::addColumn<QVariant>("score");
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QString>("pct");
        QTest::addColumn<QColor>("band");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<int>("wrong");
        const QColor green(0xFF4CAF50), amber(0xFFFFC107), orange(0xFFFF9800), red(0xFFF44336);
        QTest::newRow("7/10") << QVariant(7) << QVariant(10) << 0 << "70.0%" << green << "Good job!" << "Good" << 3;
        QTest::newRow("8/10") << QVariant(8) << QVariant(10) << 0 << "80.0%" << green << "Excellent!" << "Excellent!" << 2;
        QTest::newRow("5/10") << QVariant(5) << QVariant(10) << 0 << "50.0%" << amber << "Getting there!" << "Getting" << 5;
        QTest::newRow("3/10") << QVariant(3) << QVariant(10) << 0 << "30.0%" << orange << "More practice!" << "More" << 7;
        QTest::newRow("2/3") << QVariant(2) << QVariant(3) << 0 << "66.7%" << amber << "Good job!" << "Good" << 1;
        // A null score counts as 0, so all ten questions are wrong.
        QTest::newRow("none of 10") << QVariant() << QVariant(10) << 0 << "0.0%" << red << "More practice!" << "More" << 10;
        // The number of answers stands in for a null total only. A stored total of 0 is kept, and
        // the row after this one shows that it gives 0.0% and not a division by zero.
        QTest::newRow("total from answers") << QVariant(3) << QVariant() << 4 << "75.0%" << green << "Good job!" << "Good" << 1;
        QTest::newRow("total 0") << QVariant(0) << QVariant(0) << 0 << "0.0%" << red << "More practice!" << "More" << 0;
        // 28.75 exactly: a tie, which the division-first form had just below.
        QTest::newRow("23/80") << QVariant(23) << QVariant(80) << 0 << "28.8%" << red << "More practice!" << "More" << 57;
    }
    void sessionResultBands()
    {
        QFETCH(QVariant, score);
        QFETCH(QVariant, total);
        QFETCH(int, answers);
        db::Row session;
        session.set("score", score);
        session.set("total_questions", total);
        const SessionResultFigures fig = sessionResultFigures(session, answers);
        QTEST(fig.percentageText, "pct");
        QTEST(fig.bandColor, "band");
        QTEST(fig.message, "message");
        QTEST(fig.badgeText, "badge");
        QTEST(fig.wrong, "wrong");
    }

    void sessionDetailCarriesSetupCategoryAndYear()
    {
        const auto d1 = test::awaitResult(loadSessionDetail(f.session[1]));
        QVERIFY(d1.ok());
        QCOMPARE(d1->answers.size(), 10);
        // The title joins the category's display name and the year with a middle dot, which is why
        // the text goes through fromUtf8.
        QCOMPARE(sessionResultFigures(*d1->session, 10).title, QString::fromUtf8("WAEC (WASSCE) · 2021"));

        const auto d2 = test::awaitResult(loadSessionDetail(f.session[2])); // setup row gone
        const SessionResultFigures fig2 = sessionResultFigures(*d2->session, int(d2->answers.size()));
        // Without the setup row both parts of the title are gone and it falls back to "Results".
        // The total is taken from the four answers.
        QCOMPARE(fig2.title, QStringLiteral("Results"));
        QVERIFY(!fig2.examYear);
        QCOMPARE(fig2.total, 4);
        QCOMPARE(fig2.percentageText, QStringLiteral("75.0%"));

        const auto d3 = test::awaitResult(loadSessionDetail(f.session[3]));
        // A title without a year has no dot either. The category in session 5 has no display name
        // and appears as it is stored.
        QCOMPARE(sessionResultFigures(*d3->session, 10).title, QStringLiteral("JAMB (UTME)"));
        const auto d5 = test::awaitResult(loadSessionDetail(f.session[5]));
        QCOMPARE(sessionResultFigures(*d5->session, 3).title, QString::fromUtf8("cambridge · 2020"));

        const auto missing = test::awaitResult(loadSessionDetail(424242));
        // An unknown id is not an error: the load succeeds and the session in it is empty. Callers
        // must test both.
        QVERIFY(missing.ok());
        QVERIFY(!missing->session);
    }

    void progressSummaryAveragesSessionsAndRanksSubjects()
    {
        // Clearing the log first limits the check at the end to the lines written by this one
        // call.
        env->log.clear();
        const ProgressSummary s = QCoro::waitFor(loadProgressSummary());
        QCOMPARE(s.testsTaken, 4);
        // The average is taken over sessions, not over answers: (70 + 75 + 70 + 33.33) / 4 =
        // 62.08. Pooling the answers would give 18 of 27, or 66.7%. Session 4 has no answers and
        // is not counted as a test taken.
        QCOMPARE(s.averageAccuracy, (70.0 + 75.0 + 70.0 + 1.0 / 3 * 100) / 4);
        QCOMPARE(s.bestSubject, QStringLiteral("Biology"));
        QCOMPARE(s.weakestSubject, QStringLiteral("English Language"));
        QVERIFY(env->log.inOrder({"Total unique sessions: 4",
                                  QStringLiteral("Session %1: 7/10 correct = 70.00%").arg(f.session[1]),
                                  QStringLiteral("Session %1: 1/3 correct = 33.33%").arg(f.session[5]),
                                  "Average accuracy: 62.1%", "Subjects with answers: 3", "Best subject: Biology",
                                  "Weakest subject: English Language"}));
    }

    void reviewLoadsInNameOrderWithShares_data()
    {
        // Shares come largest first, with equal counts in name order. Each one is rounded by
        // itself, so they need not add up to 100: for the correct answers 3/7, 2/7 and 2/7 read
        // 43, 29 and 29, which makes 101.
        QTest::addColumn<int>("session");
        QTest::addColumn<QVariant>("filter");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QStringList>("shares");
        QTest::newRow("all") << 1 << QVariant() << 10
                             << QStringList{"English Language 4 40", "Mathematics 4 40", "Biology 2 20"};
        QTest::newRow("correct") << 1 << QVariant("correct") << 7
                                 << QStringList{"Mathematics 3 43", "Biology 2 29", "English Language 2 29"};
        QTest::newRow("wrong") << 1 << QVariant("wrong") << 3
                               << QStringList{"English Language 2 67", "Mathematics 1 33"};
        // A filter text other than the two known ones does not narrow the review.
        QTest::newRow("other text keeps all") << 1 << QVariant("maybe") << 10
                                              << QStringList{"English Language 4 40", "Mathematics 4 40", "Biology 2 20"};
        // Session 2 has four answers, but the one whose question was deleted cannot be reviewed,
        // so three remain and all of them are Mathematics.
        QTest::newRow("deleted question left out") << 2 << QVariant() << 3 << QStringList{"Mathematics 3 100"};
        QTest::newRow("unknown subject counted") << 3 << QVariant("wrong") << 3
                                          << QStringList{"Mathematics 2 67", "Unknown Subject 1 33"};
    }
    void reviewLoadsInNameOrderWithShares()
    {
        QFETCH(int, session);
        QFETCH(QVariant, filter);
        const ReviewFilter rf = filter.isNull() ? ReviewFilter() : ReviewFilter(filter.toString());
        const auto data = test::awaitResult(loadAnswerReviewData(f.session[session], rf));
        QVERIFY(data.ok());
        QVERIFY(data->session);
        QTEST(int(data->answers.size()), "answers");
        QStringList shares;
        // Each share is flattened to "name count percentage", so one list comparison covers the
        // values and their order.
        for (const SubjectShare &s : data->subjectShares)
            shares << QStringLiteral("%1 %2 %3").arg(s.name).arg(s.count).arg(s.percentage);
        QTEST(shares, "shares");
    }

    void reviewAnswerFallbacksAndFigures()
    {
        const auto data = test::awaitResult(loadAnswerReviewData(f.session[3], {}));
        const ReviewAnswer &first = data->answers.first();
        // An answer without a subject is given a name to group under and sorts before the named
        // subjects.
        QCOMPARE(first.value("subject_name").toString(), QStringLiteral("Unknown Subject"));
        QCOMPARE(first.value("explanation").toString(), QString(""));
        // QString treats null and empty as equal in the comparison above, so this separate check
        // is what shows that a missing explanation arrives as an empty text. A missing picture, in
        // contrast, stays null.
        QVERIFY(!first.value("explanation").isNull());
        QVERIFY(first.value("question_image").isNull());
        const ReviewFigures fig = reviewFigures(data->answers);
        QCOMPARE(fig.total, 10);
        QCOMPARE(fig.correct, 7);
        QCOMPARE(fig.wrong, 3);
        QCOMPARE(fig.accuracyText, QStringLiteral("70.0"));
        const auto groups = reviewSubjectGroups(data->answers);
        QCOMPARE(groups.size(), 2);
        // The second group is Mathematics with 6 of 8 right, which is 75. The two answers without
        // a subject form the first group.
        QCOMPARE(groups[1].percentage, 75);
        // The limits are inclusive from below: 70 is the first value in the top colour and 69
        // falls to the middle one.
        QCOMPARE(reviewGroupColor(70), reviewColors::kRight);
        QCOMPARE(reviewGroupColor(69), reviewColors::kMiddle);
        QCOMPARE(reviewGroupColor(49), reviewColors::kWrong);
        QCOMPARE(reviewImageRequestValue(QStringLiteral("img/q12.png?v=3")), QStringLiteral("img/q12.png"));
        QCOMPARE(reviewFilterTitle(QStringLiteral("wrong")), QStringLiteral("Incorrect Answers"));
        QCOMPARE(reviewFilterTitle(std::nullopt), QStringLiteral("All Answers"));
        // Each paragraph becomes one part and loses its p tags, while entities such as &amp; stay
        // encoded. Text without paragraphs is kept whole as a single part.
        QCOMPARE(reviewPassageParts(QStringLiteral("<p>One &amp; a</p>\n\n<p>Two</p>")),
                 QStringList({"One &amp; a", "Two"}));
        QCOMPARE(reviewPassageParts(QStringLiteral("<b>kept</b>")), QStringList({"<b>kept</b>"}));
        // Answers with an unexpected mark count in neither column.
        db::Row odd;
        odd.set("is_correct", 2);
        const ReviewFigures oddFig = reviewFigures({odd});
        QCOMPARE(oddFig.correct + oddFig.wrong, 0);
    }

    void countsThatGiveAnExactHalfRoundUp()
    {
        // 23 of 40 is 57.5 exactly, so every whole-number percentage reads 58.
        db::Row right, wrong;
        right.set("is_correct", 1);
        right.set("subject_name", "Physics");
        wrong.set("is_correct", 0);
        wrong.set("subject_name", "Physics");
        QList<db::Row> answers;
        for (int i = 0; i < 40; ++i)
            answers << (i < 23 ? right : wrong);
        QCOMPARE(reviewSubjectGroups(answers).first().percentage, 58);
        QCOMPARE(historyGroupFigures(answers).percentage, 58);
        QList<SubjectShare> shares;
        buildSubjectShare(shares, QStringLiteral("Physics"), 23, 40);
        QCOMPARE(shares.first().percentage, 58);
        // 23 of 80 is 28.75 exactly: one decimal reads 28.8.
        for (int i = 0; i < 40; ++i)
            answers << wrong;
        // The list now holds 80 answers with the same 23 right.
        QCOMPARE(reviewFigures(answers).accuracyText, QStringLiteral("28.8"));
    }

    void historyListsSessionsWithAnswersOldestFirst()
    {
        const auto history = test::awaitResult(fetchResultsHistory());
        QVERIFY(history.ok());
        // List positions and fixture numbers drift apart because session 4 is skipped: position 0
        // is session 1, but position 3 is session 5.
        QCOMPARE(history->size(), 4); // session 4 has no answers
        const SessionHistoryEntry &e1 = history->at(0);
        QCOMPARE(e1.overall.value("session_id").toLongLong(), f.session[1]);
        QCOMPARE(e1.overall.value("setup_exam_category").toString(), QStringLiteral("waec"));
        QCOMPARE(e1.overall.value("percentage").toDouble(), 70.0);
        // The list carries the overall figures only. The detail stays empty until
        // fetchSessionCardDetail reads it for one session.
        QVERIFY(!e1.detail); // read when the card opens
        const auto d1 = test::awaitResult(fetchSessionCardDetail(f.session[1]));
        QStringList subjects;
        for (const auto &s : d1->subjects)
            subjects << s.value("subject_name").toString() + QLatin1Char(' ') + s.value("percentage").toString();
        // Subjects on a card are ordered by percentage, best first, unlike the review's sections,
        // which go by name.
        QCOMPARE(subjects, QStringList({"Biology 100", "Mathematics 75", "English Language 50"}));
        QCOMPARE(d1->subjects.first().value("total_answers").toInt(), 2);

        const SessionHistoryEntry &e2 = history->at(1);
        QCOMPARE(e2.overall.value("total_questions").toInt(), 4); // the deleted question still counts
        // The deleted question counts here, so 3 of 4 gives 75, while the subject figures below
        // know only the one subject that can still be found.
        QCOMPARE(e2.overall.value("percentage").toDouble(), 75.0);
        QVERIFY(e2.overall.value("setup_exam_category").isNull());
        QCOMPARE(test::awaitResult(fetchSessionCardDetail(f.session[2]))->subjects.size(), 1);
        // Answers without a subject take no part in the subject figures.
        QCOMPARE(test::awaitResult(fetchSessionCardDetail(f.session[3]))->subjects.size(), 1);
        // The stored percentage is already rounded to two decimals, so it is 33.33 and not the
        // full third.
        QCOMPARE(history->at(3).overall.value("percentage").toDouble(), 33.33);
    }

    void sessionQuestionsGroupUnknownSubjectFirst()
    {
        const auto detail = test::awaitResult(fetchSessionCardDetail(f.session[3]));
        QVERIFY(detail.ok());
        // The pointer looks into detail, which lives until the end of the test.
        const QuestionsBySubject *groups = &detail->questionsBySubject;
        QCOMPARE(groups->size(), 2);
        QCOMPARE(groups->at(0).name, QStringLiteral("Unknown Subject"));
        // The two answers without a subject are kept as a group here, although the subject figures
        // of the same detail leave them out.
        QCOMPARE(groups->at(0).answers.size(), 2);
        QCOMPARE(groups->at(1).answers.size(), 8);
        // Pins the number of columns that each answer row carries, so a change to the query's
        // column list has to be matched here.
        QCOMPARE(groups->at(1).answers.first().columns().size(), 15);
        const auto s2 = test::awaitResult(fetchSessionCardDetail(f.session[2]));
        QCOMPARE(s2->questionsBySubject.size(), 1); // the deleted question is left out
        QCOMPARE(s2->questionsBySubject.first().answers.size(), 3);
        const auto none = test::awaitResult(fetchSessionCardDetail(424242));
        QVERIFY(none->questionsBySubject.isEmpty());
    }

    void historyColoursAndTexts()
    {
        // The first argument is the newer score. The change is the difference in points and not a
        // ratio: from 40 to 80 is +40.0%, not +100%.
        QCOMPARE(progressChangeText(80, 40), QStringLiteral("+40.0% improvement"));
        QCOMPARE(progressChangeText(40, 80), QStringLiteral("-40.0% decrease"));
        QCOMPARE(progressChangeText(55.5, 55.5), QStringLiteral("No change"));
        QCOMPARE(progressChangeText(65.0, 72.5), QStringLiteral("-7.5% decrease"));
        // The score is compared unrounded, so 69.99 stays in the band below 70 even though it
        // would be displayed as 70.0.
        QCOMPARE(historyScoreBandColor(69.99), historyColors::kOrange);
        QCOMPARE(historyScoreBandColor(70.0), historyColors::kGreen);
        QCOMPARE(historyScoreBandColor(49.99), historyColors::kRed);
        QCOMPARE(historyScoreBandColor(50.0), historyColors::kOrange);
        // With no earlier session there is nothing to compare with, and the optional keeps that
        // apart from an earlier score of 0.
        QCOMPARE(sessionTrend(60, std::nullopt).label, QStringLiteral("NEW"));
        QCOMPARE(sessionTrend(60, 60.0).label, QStringLiteral("SAME"));
        QCOMPARE(sessionTrend(65, 72.5).color, historyColors::kRed);
        db::Row a, b;
        a.set("is_correct", 1);
        // A null mark counts as wrong on the history side: one right and seven nulls give 7 wrong
        // and 12.5, rounded to 13. The review's figures treat an unexpected mark differently and
        // leave it out of both columns.
        b.set("is_correct", QVariant());
        QList<HistoryAnswer> eight{a};
        for (int i = 0; i < 7; ++i)
            eight << b;
        const HistoryGroupFigures g = historyGroupFigures(eight);
        QCOMPARE(g.wrong, 7);
        QCOMPARE(g.percentage, 13);
        QCOMPARE(historyGroupFigures({a, a, b}).percentage, 67);
    }

    void failingQueryIsAValue()
    {
        // The filter's text does not become part of the SQL. A value that is not recognised yields
        // exactly the statement for no filter.
        QCOMPARE(reviewAnswersSql(QStringLiteral("x' OR 1=1 --")), reviewAnswersSql(std::nullopt));
        // Renaming the table makes each query that reads answers fail for real, without losing the
        // rows.
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute("ALTER TABLE practice_answers RENAME TO pa_gone")).ok());
        QVERIFY(!test::awaitResult(fetchResultsHistory()).ok());
        QVERIFY(!test::awaitResult(loadAnswerReviewData(f.session[1], {})).ok());
        env->log.clear();
        const ProgressSummary s = QCoro::waitFor(loadProgressSummary());
        // The progress summary has no error to return. It logs one line and gives its defaults, no
        // tests taken and a dash for the subject.
        QCOMPARE(s.testsTaken, 0);
        QCOMPARE(s.bestSubject, QString::fromUtf8("—"));
        QVERIFY(env->log.lines().filter("Error loading progress: ").size() == 1);
        // Puts the name back so that the database is whole again for whatever uses it afterwards.
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute("ALTER TABLE pa_gone RENAME TO practice_answers")).ok());
    }
};

QTEST_MAIN(TestResultsQueries)
#include "tst_results_queries.moc"
