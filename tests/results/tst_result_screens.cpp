/*
 * Drives the session result, answer review and results history screens as real widgets and checks
 * what they display by finding child widgets by object name. The base class supplies the navigator
 * and the stored sessions, while show() pushes a new screen, sizes the window and waits for the
 * screen's load before a test looks at it. Some tests leave the navigator out and build a single
 * answer card or picture box from a hand-made row. The slots share one set of stored data and Qt
 * Test runs them in declaration order, so the two that insert rows stand at the end.
 */
#include "results_screen_test.h"

#include "database/app_database.h"
#include "questions/question_text.h"
#include "results/answer_card.h"
#include "ui/lazy_column.h"
#include "results/results_history_screen.h"
#include "results/session_card.h"
#include "results/answer_review_screen.h"
#include "results/session_result_screen.h"
#include "ui/app_theme.h"
#include "ui/navigator.h"
#include "ui/side_column_host.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QBuffer>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::results;
using tavimo::test::shoot;
using tavimo::test::text;

// Expected figures come from the fixture's sessions, which are addressed here by the numbers 1, 2
// and 5. Session 1 has ten answers, seven of them right, spread over three subjects; session 2
// lacks a setup and a stored total. A slot whose name ends in _data fills the table for the test
// of the same name, which then runs once per row.
class TestResultScreens : public test::ResultsScreenTest {
    Q_OBJECT

    template <typename Screen>
    Screen *show(Screen *screen, int width = 1000)
    {
        // Resizing the navigator after the push gives the new screen its final width, which the
        // tests of width limits rely on. At the default of 1000 a session result shows its side
        // column, while a review, which needs 1200, does not.
        nav->push(screen);
        nav->resize(width, 900);
        QElapsedTimer waited;
        waited.start();
        // Loading finishes through the event loop, so the loop has to be turned by hand here. The
        // wait gives up after 5 seconds without failing the test; a screen that is still loading
        // then shows up in the caller's own checks.
        while (screen->loading() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // One more pass handles events that the end of loading may have queued, such as layout and
        // resize work, so that sizes and visibility have settled when the caller looks.
        QCoreApplication::processEvents();
        return screen;
    }

private slots:
    void resultOfAStoredSessionShowsItsBandAndCounts()
    {
        // The session holds 7 right of 10, so the percentage is 70.0% and the wrong tile shows 10
        // - 7 = 3. The badge carries a shorter text than the message: "Good" against "Good job!".
        auto *screen = show(new SessionResultScreen(f.session[1]));
        QVERIFY(screen->findChild<QWidget *>("resultView"));
        QCOMPARE(text(screen, "appBarTitle"), QString::fromUtf8("WAEC (WASSCE) · 2021"));
        QCOMPARE(text(screen, "scoreValue"), QStringLiteral("7"));
        QCOMPARE(text(screen, "scoreTotal"), QStringLiteral("/10"));
        QCOMPARE(text(screen, "percentageText"), QStringLiteral("70.0%"));
        QCOMPARE(screen->findChild<QWidget *>("bandBadge")->findChild<QLabel *>("pillText")->text(), QStringLiteral("Good"));
        QCOMPARE(screen->findChild<QWidget *>("yearChip")->findChild<QLabel *>("pillText")->text(), QStringLiteral("Year: 2021"));
        QCOMPARE(text(screen, "resultMessage"), QStringLiteral("Good job!"));
        QCOMPARE(text(screen, "tileTotalValue"), QStringLiteral("10"));
        QCOMPARE(text(screen, "tileCorrectValue"), QStringLiteral("7"));
        QCOMPARE(text(screen, "tileWrongValue"), QStringLiteral("3"));
        shoot(screen, "session_result");

        // Refresh keeps the result on screen and shows it again.
        screen->findChild<QToolButton *>("refreshButton")->click();
        // The refresh may finish only after click() has returned, so both conditions are polled:
        // the score must be there and the loading view must be gone before the value is compared
        // again.
        QTRY_VERIFY(screen->findChild<QLabel *>("scoreValue"));
        QTRY_VERIFY(!screen->findChild<QWidget *>("resultLoading"));
        QCOMPARE(text(screen, "scoreValue"), QStringLiteral("7"));
    }

    void sessionWithoutSetupOrTotalFallsBack()
    {
        // With no setup there is no exam category or year, so the title falls back to "Results"
        // and no year chip is created. With no stored total the number of answers takes its place:
        // 3 right of 4 gives 75.0%.
        auto *screen = show(new SessionResultScreen(f.session[2]));
        QCOMPARE(text(screen, "appBarTitle"), QStringLiteral("Results"));
        QVERIFY(!screen->findChild<QWidget *>("yearChip"));
        QCOMPARE(text(screen, "tileTotalValue"), QStringLiteral("4"));
        QCOMPARE(text(screen, "percentageText"), QStringLiteral("75.0%"));
    }

    void missingSessionShowsNotFoundAndGoesBack()
    {
        // No session has this id. Finding nothing is a view of its own with a way back, not a load
        // that never ends.
        auto *screen = show(new SessionResultScreen(424242));
        QVERIFY(screen->findChild<QWidget *>("resultNotFound"));
        QCOMPARE(text(screen, "appBarTitle"), QStringLiteral("Results"));
        shoot(screen, "session_not_found");
        screen->findChild<QPushButton *>("goBackButton")->click();
        // One screen lies under whatever a test pushes, so the depth is 2 while this screen is up
        // and 1 after going back.
        QCOMPARE(nav->depth(), 1);
    }

    void reviewFiltersChangeTheFigures_data()
    {
        // A null filter means every answer. The stats are total, correct, wrong and accuracy,
        // counted over the filtered answers only, so the correct filter always reads 100.0% and
        // the wrong filter 0.0%. The menu column records that the filter button exists on the
        // unfiltered review alone.
        QTest::addColumn<QVariant>("filter");
        QTest::addColumn<QStringList>("stats");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("menu");
        QTest::newRow("all") << QVariant() << QStringList{"10", "7", "3", "70.0%"} << "All Answers" << true;
        QTest::newRow("correct") << QVariant("correct") << QStringList{"7", "7", "0", "100.0%"} << "Correct Answers" << false;
        QTest::newRow("wrong") << QVariant("wrong") << QStringList{"3", "0", "3", "0.0%"} << "Incorrect Answers" << false;
    }
    void reviewFiltersChangeTheFigures()
    {
        QFETCH(QVariant, filter);
        // The table holds a QVariant because a row must be able to say "no filter"; a null one
        // becomes an empty ReviewFilter, which is not the same as a filter holding an empty text.
        const ReviewFilter rf = filter.isNull() ? ReviewFilter() : ReviewFilter(filter.toString());
        auto *screen = show(new AnswerReviewScreen(f.session[1], rf));
        QFETCH(QStringList, stats);
        QCOMPARE((QStringList{text(screen, "statTotal"), text(screen, "statCorrect"), text(screen, "statWrong"),
                              text(screen, "statAccuracy")}),
                 stats);
        QTEST(text(screen, "reviewTitle"), "title");
        QFETCH(bool, menu);
        QCOMPARE(screen->findChild<QToolButton *>("filterButton") != nullptr, menu);
    }

    void reviewFilterMenuReplacesTheScreen()
    {
        auto *result = show(new SessionResultScreen(f.session[1]));
        result->findChild<QPushButton *>("reviewQuestionsButton")->click();
        // The button pushes the review itself, so show() is not involved and the test has to wait
        // for the load on its own.
        auto *review = qobject_cast<AnswerReviewScreen *>(nav->top());
        QVERIFY(review);
        QTRY_VERIFY(!review->loading());
        // The bottom screen, the result and the review make three. The same depth after a filter
        // is chosen shows that the filtered review took the place of the first one instead of
        // being stacked on it.
        QCOMPARE(nav->depth(), 3);
        QCOMPARE(text(review, "reviewTitle"), QStringLiteral("All Answers"));
        auto *menu = review->findChild<QMenu *>("filterMenu");
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 3);
        shoot(review, "review_all");
        // The menu is never opened on screen; triggering the action directly runs the same handler
        // without a popup that would block or need a mouse. The index relies on the order of the
        // three actions.
        menu->actions().at(1)->trigger(); // Correct Only
        auto *filtered = qobject_cast<AnswerReviewScreen *>(nav->top());
        QVERIFY(filtered && filtered != review);
        QCOMPARE(filtered->filter(), ReviewFilter(QStringLiteral("correct")));
        QCOMPARE(nav->depth(), 3);
        QTRY_VERIFY(!filtered->loading());
        // A filtered review offers no further filtering. Another filter is reached by going back
        // to the result and opening the review again.
        QVERIFY(!filtered->findChild<QToolButton *>("filterButton"));
        filtered->findChild<QToolButton *>("backButton")->click();
        QCOMPARE(nav->top(), result); // back to the result, not to the unfiltered review
    }

    void wrongFilterWithoutWrongAnswersShowsTheEmptyView()
    {
        // Session 2 reads 3 right of 4 on its result screen, yet its review has no wrong answer to
        // list, so the result's figures and the review do not cover the same rows.
        auto *screen = show(new AnswerReviewScreen(f.session[2], QStringLiteral("wrong")));
        QVERIFY(screen->findChild<QWidget *>("reviewEmpty"));
        QCOMPARE(text(screen, "appBarTitle"), QStringLiteral("Incorrect Answers"));
        // The sentence is built around the filter's own word, hence "no wrong to review". Without
        // a filter the word is "answers", as the unknown session below shows.
        QCOMPARE(text(screen, "emptySentence"), QStringLiteral("This session has no wrong to review"));
        shoot(screen, "review_empty");
        auto *none = show(new AnswerReviewScreen(424242, std::nullopt));
        QCOMPARE(text(none, "emptySentence"), QStringLiteral("This session has no answers to review"));
    }

    void reviewSideMarginFollowsTheWidth()
    {
        auto *screen = show(new AnswerReviewScreen(f.session[1], std::nullopt), 900);
        // The limit is inclusive: 900 still has the narrow margin of 16, and one pixel more
        // switches to 32 on the same screen, without a reload.
        QCOMPARE(screen->sideMargin(), 16);
        nav->resize(901, 900);
        QCoreApplication::processEvents();
        QCOMPARE(screen->sideMargin(), 32);
    }

    void promotionColumnFollowsTheWindowWidth_data()
    {
        // The screen column picks the type: 0 is the result, 1 the review and 2 the history. The
        // result and review rows sit on both sides of their limits, 1000 and 1200, while the
        // history already shows its column at 600.
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("result 999") << 0 << 999 << false;
        QTest::newRow("result 1000") << 0 << 1000 << true;
        QTest::newRow("review 1199") << 1 << 1199 << false;
        QTest::newRow("review 1200") << 1 << 1200 << true;
        QTest::newRow("history 600") << 2 << 600 << true;
    }
    void promotionColumnFollowsTheWindowWidth()
    {
        QFETCH(int, screen);
        QFETCH(int, width);
        // The casts give the branches of the conditional one common type, since show() returns the
        // concrete screen type it was given.
        QWidget *shownScreen = screen == 0 ? static_cast<QWidget *>(show(new SessionResultScreen(f.session[1]), width))
            : screen == 1 ? static_cast<QWidget *>(show(new AnswerReviewScreen(f.session[1], std::nullopt), width))
                          : static_cast<QWidget *>(show(new ResultsHistoryScreen, width));
        // Widgets released with deleteLater() are still found by findChildren(), and
        // processEvents() does not run their deletion here. Flushing the deferred deletes keeps a
        // host left from an earlier layout out of the count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto hosts = shownScreen->findChildren<ui::SideColumnHost *>();
        QCOMPARE(hosts.size(), 1);
        QTEST(hosts.first()->isPanelShown(), "shown");
    }

    void openedSectionShowsMarkedOptionsAndPictures()
    {
        auto *screen = show(new AnswerReviewScreen(f.session[1], std::nullopt), 1100);
        // Sections in name order: Biology, English Language, Mathematics.
        const auto headers = screen->findChildren<QPushButton *>("subjectSectionHeader");
        QCOMPARE(headers.size(), 3);
        // Three of the four Mathematics answers are right, so 75%. With 2 of 4 in English Language
        // and both Biology answers right, the sections add up to the session's 7 of 10.
        QCOMPARE(headers[2]->findChild<QLabel *>("sectionPercentage")->text(), QStringLiteral("75%"));
        QCOMPARE(headers[1]->findChild<QLabel *>("sectionCounts")->text(), QStringLiteral("2 of 4 correct"));
        // The click opens the section. Later look-ups start at the header's parent, as object
        // names such as questionNumber repeat in every section.
        headers[2]->click();
        QWidget *section = headers[2]->parentWidget();
        const auto numbers = section->findChildren<QLabel *>("questionNumber");
        QCOMPARE(numbers.size(), 4);
        QCOMPARE(numbers.first()->text(), QStringLiteral("Q1"));
        // The fourth answer picked B where C is right.
        QWidget *fourth = numbers.at(3)->parentWidget();
        // Both options are marked after a wrong pick: the right one as "correct" and the chosen
        // one as "wrongPick". A test of the chosen option alone would miss the first.
        QCOMPARE(fourth->findChild<QWidget *>("optionC")->property("mark").toString(), QStringLiteral("correct"));
        QCOMPARE(fourth->findChild<QWidget *>("optionB")->property("mark").toString(), QStringLiteral("wrongPick"));
        QCOMPARE(fourth->findChild<QLabel *>("verdict")->text(), QStringLiteral("Incorrect"));
        // The first carries a passage and both pictures; no local file, so the network view.
        QWidget *first = numbers.at(0)->parentWidget();
        QCOMPARE(first->findChildren<QWidget *>("passagePart").size(), 2);
        // A question picture is keyed by "q_" and the question's id. The key counts as resolved
        // once the look-up has finished, even when it found no local file, and that is when the
        // box leaves its spinner for the network view.
        const QString key = QStringLiteral("q_%1").arg(f.mathQuestion[0]);
        QTRY_VERIFY(screen->images().resolvedImageKeys.contains(key));
        QTRY_COMPARE(first->findChild<ReviewImageBox *>("questionImageBox")->shown(), ReviewImageBox::Shown::Network);
        QTRY_COMPARE(first->findChild<ReviewImageBox *>("explanationImageBox")->shown(), ReviewImageBox::Shown::Network);
        shoot(screen, "review_open_section");
    }

    void sectionHeaderDrawsItsFiguresInTheirColours_data()
    {
        // One row for each colour of the section percentage: 75 is green, 50 amber and 33 red. The
        // last one comes from session 5, where one of three answers is right.
        QTest::addColumn<int>("session");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QColor>("percentageColour");
        QTest::newRow("75% green") << 1 << "Mathematics" << QColor(0xFF059669);
        QTest::newRow("50% amber") << 1 << "English Language" << QColor(0xFFD97706);
        QTest::newRow("33% red") << 5 << "Mathematics" << QColor(0xFFDC2626);
    }
    void sectionHeaderDrawsItsFiguresInTheirColours()
    {
        QFETCH(int, session);
        QFETCH(QString, subject);
        QFETCH(QColor, percentageColour);
        auto *screen = show(new AnswerReviewScreen(f.session[session], std::nullopt), 1100);
        QPushButton *header = nullptr;
        // Sections are matched by the subject property of the header's parent, so the test does
        // not depend on their order.
        for (auto *candidate : screen->findChildren<QPushButton *>("subjectSectionHeader"))
            if (candidate->parentWidget()->property("subject").toString() == subject)
                header = candidate;
        QVERIFY(header);
        // What reaches the screen: the header as drawn, not the labels' palettes.
        QWidget *section = header->parentWidget();
        const QImage drawn = section->grab().toImage();
        // Looks for at least one pixel of the colour inside the label's area of the grabbed image.
        // Smoothed text has few pixels of the pure colour, so the summed difference of the three
        // channels may be up to 23: against (5, 150, 105), a pixel of (10, 152, 110) differs by 5
        // + 2 + 5 = 12 and counts.
        auto drawsIn = [&](const char *name, const QColor &colour) {
            const QLabel *label = header->findChild<QLabel *>(name);
            const QRect area(label->mapTo(section, QPoint(0, 0)), label->size());
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 24)
                        return true;
                }
            return false;
        };
        QVERIFY(drawsIn("sectionPercentage", percentageColour));
        QVERIFY(drawsIn("sectionCounts", ui::colors::kGrey600));
        // Black is the usual colour of text that missed its styling. The same tolerance applies,
        // so (7, 7, 7) with a sum of 21 would count as black and (8, 8, 8) with 24 would not.
        QVERIFY(!drawsIn("sectionCounts", Qt::black));
    }

    // A question asked by its picture alone shows its (empty) text under the
    // picture; "No question text" is for a question with neither.
    void answerCardSaysNoQuestionTextOnlyWithoutAPicture_data()
    {
        // The text and the picture each come as set, empty or null. An empty picture path counts
        // as no picture, so the last row shows the fallback text just as a null path does.
        QTest::addColumn<QVariant>("questionText");
        QTest::addColumn<QVariant>("picture");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text and picture") << QVariant("Name the shape.") << QVariant("img/q.png") << "Name the shape.";
        QTest::newRow("picture, empty text") << QVariant("") << QVariant("img/q.png") << "";
        QTest::newRow("picture, no text") << QVariant() << QVariant("img/q.png") << "";
        QTest::newRow("neither") << QVariant("") << QVariant() << "No question text";
        QTest::newRow("empty text, empty picture") << QVariant("") << QVariant("") << "No question text";
    }
    void answerCardSaysNoQuestionTextOnlyWithoutAPicture()
    {
        QFETCH(QVariant, questionText);
        QFETCH(QVariant, picture);
        QFETCH(QString, shown);
        db::Row answer;
        answer.set("question_id", 7);
        answer.set("subject_name", "Mathematics");
        answer.set("question_text", questionText);
        answer.set("question_image", picture);
        // The card has no parent widget, so the unique_ptr is what deletes it.
        const std::unique_ptr<QWidget> card(buildAnswerCard(answer, 1, ReviewImageState{}));
        QCOMPARE(card->findChild<questions::QuestionText *>("questionText")->text(), shown);
        // The card is never shown, so isVisible() would be false for every child. isHidden() tells
        // whether the box itself was hidden, which is the choice under test.
        QCOMPARE(!card->findChild<ReviewImageBox *>("questionImageBox")->isHidden(), !picture.toString().isEmpty());
    }

    void localPictureIsDecodedOnceAndGivesWayWhenItsFileGoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        db::Row answer;
        answer.set("question_id", 5);
        answer.set("question_image", "img/q.png");
        ReviewImageBox box(answer, ReviewImageBox::Kind::Question);
        ReviewImageState state;
        // Nothing is resolved yet, so the box can only wait. It moves on when the state holds its
        // key, q_5, built from the question id.
        box.refresh(state);
        QCOMPARE(box.shown(), ReviewImageBox::Shown::Spinner);
        state.localImagePaths.insert(QStringLiteral("q_5"), path);
        state.resolvedImageKeys.insert(QStringLiteral("q_5"));
        box.refresh(state);
        QCOMPARE(box.shown(), ReviewImageBox::Shown::LocalFile);
        // The QPointer turns null when the label is deleted. That is how the check after the next
        // refresh tells a label that was kept from one that was rebuilt and would have to decode
        // its file again.
        QPointer<QLabel> picture = box.findChild<QLabel *>("localPicture");
        QVERIFY(picture);
        QTRY_VERIFY(!picture->pixmap().isNull()); // decoded off the window's thread
        // Another picture of the review resolving leaves this one as it is.
        state.resolvedImageKeys.insert(QStringLiteral("e_5"));
        box.refresh(state);
        // A label released with deleteLater() would still look alive at this point. Running the
        // deferred deletes first makes the check on the pointer mean something.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(picture);
        QVERIFY(QFile::remove(path));
        // The state still names the path, but the file is gone. The refresh checks the file again
        // and falls back to the network view instead of holding on to the decoded picture.
        box.refresh(state);
        QCOMPARE(box.shown(), ReviewImageBox::Shown::Network);
    }

    void pictureThatFailsToDecodeShowsTheBrokenImageIcon()
    {
        // A file that starts like a picture but breaks off.
        QTemporaryDir dir;
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        const QString path = dir.filePath(QStringLiteral("cut.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Half of the encoded bytes keep the start of the PNG but lose its end, so the file exists
        // and is recognised, and only decoding it fails.
        file.write(bytes.left(bytes.size() / 2));
        file.close();
        db::Row answer;
        answer.set("question_id", 6);
        answer.set("question_image", "img/cut.png");
        ReviewImageBox box(answer, ReviewImageBox::Kind::Question);
        ReviewImageState state;
        state.localImagePaths.insert(QStringLiteral("q_6"), path);
        state.resolvedImageKeys.insert(QStringLiteral("q_6"));
        box.refresh(state);
        // The failure becomes known some time after refresh() returns, hence the polling. A broken
        // file gets its own state and does not fall back to the network as a missing file does.
        QTRY_COMPARE(box.shown(), ReviewImageBox::Shown::BrokenFile);
        box.refresh(state); // a later look-up of the review keeps the icon
        QCOMPARE(box.shown(), ReviewImageBox::Shown::BrokenFile);
    }

    // Late, as it adds a session to the shared fixture.
    void manySubjectsListTheFirstAndCountTheRest()
    {
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute(
                                      "INSERT INTO practice_sessions (user_id, status) VALUES (1, 'completed')"))
                    .ok());
        // The highest id belongs to the session inserted just above, as nothing else adds sessions
        // in between.
        const auto id = test::awaitResult(db::AppDatabase::rawQuery("SELECT MAX(id) AS id FROM practice_sessions"));
        const qint64 session = id->first().value("id").toLongLong();
        // One right answer in each of seven subjects.
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute(
                                      "INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                                      "SELECT ?, MIN(q.id), 'A', 1 FROM likely_questions q JOIN subjects s ON s.id = q.subject_id "
                                      "WHERE s.name IN ('Basic Science', 'Basic Technology', 'Business Studies', 'Social Studies', "
                                      "'Civic Education', 'Physics', 'Chemistry') GROUP BY q.subject_id",
                                      QVariantList{session}))
                    .ok());
        auto *review = show(new AnswerReviewScreen(session, std::nullopt));
        // The review lists five subjects and counts the other 7 - 5 = 2. The history card further
        // down lists four, which leaves 7 - 4 = 3.
        QCOMPARE(review->findChildren<QWidget *>("legendRow").size(), 5);
        QCOMPARE(text(review, "moreSubjects"), QStringLiteral("+ 2 more subjects"));

        auto *history = new ResultsHistoryScreen;
        nav->push(history);
        nav->resize(1100, 900);
        QTRY_VERIFY(!history->loading());
        // The history lists the oldest session first, so the one just added is the last item. It
        // is scrolled into view before its widget is asked for, because the column need not hold
        // widgets for items out of sight.
        const int last = history->list()->count() - 1;
        history->list()->scrollToItem(last);
        QTest::qWait(10);
        auto *card = qobject_cast<SessionCard *>(history->list()->itemWidget(last));
        QVERIFY(card);
        QTest::mouseClick(card->findChild<QWidget *>("sessionHeader"), Qt::LeftButton, {}, QPoint(10, 10));
        // Opening the card loads its detail and may replace the item's widget, so each try asks
        // the list again and the old card pointer is not used past this point.
        QTRY_VERIFY(history->list()->itemWidget(last)
                    && history->list()->itemWidget(last)->findChild<QLabel *>("moreSubjects"));
        card = qobject_cast<SessionCard *>(history->list()->itemWidget(last));
        QCOMPARE(card->findChildren<QWidget *>("performanceRow").size(), 4);
        QCOMPARE(text(card, "moreSubjects"), QStringLiteral("+ 3 more subjects"));
    }

    // Late, as it adds a question and a session to the shared fixture.
    void aFormulaWiderThanThePageKeepsTheReviewsWidth()
    {
        // The rule is 200em wide, far more than the page of 1000 pixels can hold. The formula is
        // bound as a parameter, so its backslashes and dollar signs reach the table unchanged.
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute(
                                      "INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, "
                                      "question_text, option_a, option_b, option_c, option_d, correct_option) "
                                      "SELECT 'wide', id, 'ss3', 'waec', ?, 'a', 'b', 'c', 'd', 'A' FROM subjects "
                                      "WHERE name = 'Physics'",
                                      QVariantList{QStringLiteral("$$\\rule{200em}{1em}$$")}))
                    .ok());
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute(
                                      "INSERT INTO practice_sessions (user_id, status) VALUES (1, 'completed')"))
                    .ok());
        // Both MAX values are taken over the product of the two tables and give one row: the
        // newest session joined to the newest question. This works only directly after the two
        // inserts above.
        QVERIFY(test::awaitResult(db::AppDatabase::rawExecute(
                                      "INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                                      "SELECT MAX(s.id), MAX(q.id), 'A', 1 FROM practice_sessions s, likely_questions q"))
                    .ok());
        const auto id = test::awaitResult(db::AppDatabase::rawQuery("SELECT MAX(id) AS id FROM practice_sessions"));
        auto *review = show(new AnswerReviewScreen(id->first().value("id").toLongLong(), std::nullopt), 1000);
        auto *header = review->findChild<QPushButton *>("subjectSectionHeader");
        QVERIFY(header);
        header->click();
        // Formulas are rendered after the section opens, and the first one may take long, so this
        // wait is given 30 seconds. The width check that follows makes sure the picture really is
        // at least twice as wide as the page.
        QTRY_VERIFY_WITH_TIMEOUT(review->findChild<QLabel *>("mathPicture"), 30000);
        QVERIFY(review->findChild<QLabel *>("mathPicture")->pixmap().width() >= 2000);
        QCoreApplication::processEvents();

        // The summary of the section stays whole on the page.
        auto *percentage = header->findChild<QLabel *>("sectionPercentage");
        // The label's area is mapped into the review's coordinates. If the wide picture stretched
        // the section, the percentage at its right end would move past the page, for instance
        // beyond x = 999 at a width of 1000.
        const QRect shown(percentage->mapTo(review, QPoint(0, 0)), percentage->size());
        QVERIFY2(review->rect().contains(shown), qPrintable(QStringLiteral("percentage at %1..%2 of %3")
                                                                 .arg(shown.left()).arg(shown.right()).arg(review->width())));
        shoot(review, "review_wide_formula");
    }
};

QTEST_MAIN(TestResultScreens)
#include "tst_result_screens.moc"
