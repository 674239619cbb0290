/*
 * Checks the question bank from the SQL it builds to the widgets it shows, against the app's
 * database and its seeded questions. The first tests call the query builder, the search, the row
 * mapping and the filter loading directly. The later ones open the screen in an app root, work its
 * widgets and read back both the widgets and the screen state. Most expected counts are added up
 * from the seed groups, so they follow the seeds. Tests that need other rows insert them and have
 * them deleted afterwards, which keeps those counts true for the next test.
 */
#include "app/app_root.h"
#include "database/app_database.h"
#include "database/seed.h"
#include "platform/image_files.h"
#include "questions/question_bank_card.h"
#include "questions/question_bank_detail.h"
#include "questions/question_bank_grid.h"
#include "questions/question_bank_screen.h"
#include "questions/question_bank_search.h"
#include "questions/question_network_image.h"
#include "questions/tex_typesetter.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTextDocument>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::questions;
using tavimo::test::await;

namespace {

// Screenshots of the screen go to the folder named by TAVIMO_SCREENSHOTS,
// when it is set, for a person to look at.
QString grabDir()
{
    // An unset variable gives an empty string, which shoot() takes as the sign to do nothing.
    // mkpath also succeeds when the folder is already there, so repeated calls do no harm.
    const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// Questions seeded for a subject, category, class level or year (none = any).
int seededCount(const char *subject, const char *category, const char *level = nullptr)
{
    int count = 0;
    for (const db::SeedGroup &group : db::seedGroups()) {
        // A null argument switches its condition off, and the others narrow together:
        // seededCount(nullptr, "jamb") adds up the jamb groups of every subject.
        if ((!subject || qstrcmp(group.subject, subject) == 0) && (!category || qstrcmp(group.examCategory, category) == 0) &&
            (!level || qstrcmp(group.classLevel, level) == 0))
            count += int(group.questions.size());
    }
    return count;
}

// Counts questions, not hits: the break leaves after the first matching field, so a word in the
// question and in two options still counts once. That is how the search behaves, whose statement
// joins the same five fields with OR.
int seededMatching(const QString &word)
{
    int count = 0;
    for (const db::SeedGroup &group : db::seedGroups()) {
        for (const auto &q : group.questions) {
            for (const char *text : {q.q, q.a, q.b, q.c, q.d}) {
                if (QString::fromUtf8(text).contains(word, Qt::CaseInsensitive)) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

Status exec(const QString &sql, const QVariantList &params = {})
{
    // Waits for the statement to finish, so the caller can rely on its effect in the next line.
    return await(db::AppDatabase::rawExecute(sql, params));
}

// A question of the test subject, found by the marker "ZQX" in its text.
void addQuestion(const QString &text, const QVariantMap &extra = {})
{
    // Defaults for a complete question. The category "test_exam" is what cleanup() deletes by, so
    // a row given another category would stay in the database for the tests that follow.
    QVariantMap c{{"uuid", QUuid::createUuid().toString()},
                  {"class_level", "ss2"},
                  {"exam_category", "test_exam"},
                  {"question_text", text},
                  {"option_a", "$\\frac{1}{2}$"},
                  {"option_b", "Beta"},
                  {"option_c", "Gamma"},
                  {"option_d", "Delta"},
                  {"correct_option", "B"},
                  {"explanation", "Because beta."}};
    // Inserting under an existing key replaces the default, so {"option_d", ""} stores an empty
    // option, while a new key such as "question_image" adds a column.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        c.insert(it.key(), it.value());
    // The values are looked up in the order of this list, which keeps each placeholder in step
    // with its column.
    QStringList columns = c.keys();
    QVariantList values;
    for (const QString &column : columns)
        values << c.value(column);
    // Added after the values are gathered, because the subject is found by a subquery and not
    // bound. The ten default columns give ten placeholders, followed by the subquery as the
    // eleventh value.
    columns << "subject_id";
    const QString sql = QStringLiteral("INSERT INTO likely_questions (%1) VALUES (%2(SELECT id FROM subjects WHERE name = 'Physics'))")
                            .arg(columns.join(", "), QString("?, ").repeated(values.size()));
    // In a helper a failed check leaves only the helper: the test is marked as failed, but the
    // calling test runs on.
    QVERIFY2(exec(sql, values).ok(), qPrintable(sql));
}

template <typename T>
T *find(QWidget *root, const QString &name)
{
    // Returns null when nothing matches. Most callers use the pointer at once, so the warning is
    // what tells which name was missing.
    T *widget = root->findChild<T *>(name);
    if (!widget)
        qWarning() << "missing widget" << name;
    return widget;
}

void choose(QComboBox *combo, const QString &text)
{
    // findText matches the whole label and its case, and gives -1 when there is none. Passing -1
    // on would quietly clear the selection, so the check stops before that.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

} // namespace

// The database is opened once and shared by all the tests, while each screen test opens a screen
// of its own. Members are destroyed in reverse order, so the environment outlives the documents
// folder and the root.
class TestQuestionBank : public QObject {
    Q_OBJECT
    test::TestEnv env;
    // Takes the place of the documents folder for the whole run. Tests put pictures into its
    // question_images subfolder.
    QTemporaryDir documents;
    std::unique_ptr<app::AppRoot> root;
    // Handed to root in openScreen() and cleared together with it in cleanup(), so no test can
    // reach the screen of the one before.
    QuestionBankScreen *screen = nullptr;

    QString snackText() const { return root->snackBars()->currentText(); }

    void openScreen(int width = 1440, int height = 900)
    {
        screen = new QuestionBankScreen;
        root = std::make_unique<app::AppRoot>(screen);
        root->resize(width, height);
        root->show();
        // The filter lists load while the event loop runs. Without this wait a test could choose
        // from a combo box that has no entries yet.
        QTRY_VERIFY(!screen->state().loadingFilters);
    }

    void clickSearch()
    {
        auto *button = find<QPushButton>(screen, "searchButton");
        // A disabled button ignores the click, and the test would go on with the old results.
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Relies on the click having set the searching flag by the time it returns; otherwise this
        // would pass at once on the previous results.
        QTRY_VERIFY(!screen->state().searching);
    }

    QList<QuestionBankCard *> cards() const
    {
        // Holds the cards built so far, in grid order. A position here equals the position in the
        // results only when every card before it is built, which is why tests that index further
        // in first wait for the full count.
        QList<QuestionBankCard *> built;
        for (int i = 0; i < screen->grid()->count(); ++i) {
            if (auto *card = qobject_cast<QuestionBankCard *>(screen->grid()->card(i)))
                built << card;
        }
        return built;
    }

    void shoot(QWidget *widget, const QString &name)
    {
        // Without a folder a run spends no time on waiting or drawing, so no check may depend on
        // this call.
        if (grabDir().isEmpty())
            return;
        QTest::qWait(50); // let pending layouts settle, as they would before a real paint
        widget->grab().save(QDir(grabDir()).filePath(name + ".png")); }

private slots:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        setDocumentsFolder(documents.path());
        // Opened here once; the tests count on the seeded questions being there from now on.
        QVERIFY(await(db::AppDatabase::getDatabase()).ok());
    }

    void cleanup()
    {
        // Qt Test calls this after each test and each data row, also after a failure. The screen
        // goes first, so no widget is still at work on the rows deleted below.
        root.reset();
        screen = nullptr;
        QVERIFY(exec("DELETE FROM likely_questions WHERE exam_category = 'test_exam'").ok());
    }

    // --- The statement -------------------------------------------------------

    void statementBindsEveryValue_data()
    {
        QTest::addColumn<QuestionBankCriteria>("criteria");
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QVariantList>("params");
        QuestionBankCriteria category;
        // Fields left unset add neither a condition nor a value, so this row expects a single
        // placeholder.
        category.examCategory = "waec";
        QTest::newRow("category") << category << " AND q.exam_category = ?" << QVariantList{"waec"};
        QuestionBankCriteria three;
        // The builder fixes the order of the conditions, not the order in which fields are set;
        // the expected values must follow that order.
        three.subject = "Mathematics";
        three.classLevel = "ss3";
        three.examYear = 2023;
        QTest::newRow("subject, level, year")
            << three << " AND q.subject_id = (SELECT id FROM subjects WHERE name = ?) AND q.class_level = ? AND q.exam_year = ?"
            << QVariantList{"Mathematics", "ss3", 2023};
        QuestionBankCriteria blanks;
        // Spaces are text to look for and are not trimmed: two of them become "%  %", bound five
        // times, once for the question and once for each option.
        blanks.searchText = "  ";
        const QString like = " AND (q.question_text LIKE ? OR q.option_a LIKE ? OR q.option_b LIKE ? OR q.option_c LIKE ? "
                             "OR q.option_d LIKE ?)";
        QTest::newRow("blanks") << blanks << like << QVariantList(5, "%  %");
        // Every criterion at once gives nine values: category, subject, level and year, then the
        // text five times.
        QuestionBankCriteria all = three;
        all.examCategory = "jamb";
        // The quote stays inside the bound value, so the statement has the same placeholders as
        // for any other text.
        all.searchText = "x'); DROP TABLE subjects; --";
        QTest::newRow("everything")
            << all
            << " AND q.exam_category = ? AND q.subject_id = (SELECT id FROM subjects WHERE name = ?) AND q.class_level = ?"
               " AND q.exam_year = ?" + like
            << (QVariantList{"jamb", "Mathematics", "ss3", 2023} + QVariantList(5, "%x'); DROP TABLE subjects; --%"));
    }

    void statementBindsEveryValue()
    {
        QFETCH(QuestionBankCriteria, criteria);
        QFETCH(QString, conditions);
        QFETCH(QVariantList, params);
        const QuestionBankQuery query = buildQuestionBankQuery(criteria);
        // Compared to the letter, spaces included. The active flag, the order and the limit of 100
        // belong to every statement, and the LEFT JOIN keeps a question whose subject is missing.
        QCOMPARE(query.sql, "SELECT q.*, s.name as subject_name FROM likely_questions q LEFT JOIN subjects s ON "
                            "q.subject_id = s.id WHERE q.is_active = 1" +
                                conditions + " ORDER BY q.class_level, q.id LIMIT 100");
        QCOMPARE(query.params, params);
    }

    void searchFindsTheSeededQuestions_data()
    {
        QTest::addColumn<QuestionBankCriteria>("criteria");
        QTest::addColumn<int>("expected");
        QuestionBankCriteria c;
        c.examCategory = "jamb";
        QTest::newRow("category") << c << seededCount(nullptr, "jamb");
        // Starts from empty criteria again, or the category above would also narrow this search.
        c = {};
        c.subject = "Physics";
        c.classLevel = "ss3";
        QTest::newRow("subject and level") << c << seededCount("Physics", nullptr, "ss3");
        c = {};
        c.examCategory = "waec";
        c.examYear = 2023;
        // seededCount knows no year. The filter test below finds 2023 as the one year in the
        // database, so the full waec count is expected here and none for 2022.
        QTest::newRow("category and year") << c << seededCount(nullptr, "waec");
        c.examYear = 2022;
        QTest::newRow("another year") << c << 0;
        c = {};
        // Upper case here against lower case in the expected count shows that the search ignores
        // case.
        c.searchText = "HEART";
        QTest::newRow("text in any case") << c << seededMatching("heart");
        c = {};
        c.searchText = "'; DROP TABLE subjects; --";
        QTest::newRow("quote in text") << c << 0;
    }

    void searchFindsTheSeededQuestions()
    {
        QFETCH(QuestionBankCriteria, criteria);
        QFETCH(int, expected);
        // The search returns at most 100 rows, so a larger expected count could not be met. This
        // points at the seeds, should they grow that far, and not at the search.
        QVERIFY(expected < 100);
        const auto rows = await(runQuestionBankSearch(buildQuestionBankQuery(criteria)));
        QVERIFY2(rows.ok(), qPrintable(rows.error()));
        QCOMPARE(rows->size(), expected);
        for (const QuestionBankRow &row : *rows) {
            // A right count could still be made of wrong rows, so each row is held against the
            // criteria that are set; those left unset are skipped.
            if (criteria.examCategory)
                QCOMPARE(row.exam_category, criteria.examCategory);
            if (criteria.subject)
                QCOMPARE(row.subject_name, criteria.subject);
            if (criteria.classLevel)
                QCOMPARE(row.class_level, criteria.classLevel);
        }
        // Matters most after the row whose text contains DROP TABLE: the subjects table must still
        // exist and hold rows.
        const auto subjects = await(db::AppDatabase::rawQuery("SELECT count(*) AS n FROM subjects"));
        QVERIFY(subjects->first().value("n").toInt() > 0);
    }

    void searchStopsAtOneHundredOrderedByLevelThenId()
    {
        QuestionBankCriteria c;
        c.subject = "Mathematics";
        // With 100 questions or fewer the limit would not show, and the size check below would
        // prove nothing.
        QVERIFY(seededCount("Mathematics", nullptr) > 100);
        const auto rows = await(runQuestionBankSearch(buildQuestionBankQuery(c)));
        QCOMPARE(rows->size(), 100);
        for (qsizetype i = 1; i < rows->size(); ++i) {
            const auto &a = rows->at(i - 1);
            const auto &b = rows->at(i);
            // Checks neighbours, which is enough to prove the whole order. A jss3 row comes before
            // an ss3 row whatever their ids, and within one level the ids must rise strictly, so a
            // row returned twice in a row also fails.
            QVERIFY(*a.class_level < *b.class_level || (*a.class_level == *b.class_level && a.id < b.id));
        }
    }

    void mappingNeedsTheRequiredColumns()
    {
        // Both rows share this list, and their values match it by position.
        auto columns = std::make_shared<QStringList>(QStringList{"id", "question_text", "option_a", "option_b",
                                                                 "option_c", "option_d", "correct_option", "difficulty"});
        // The null difficulty is replaced by "medium", and the missing subject_name column leaves
        // that field unset; neither makes the mapping fail.
        const db::Row good(columns, {qint64(4), "Q", "a", "b", "c", "d", "A", QVariant()});
        const auto mapped = mapQuestionBankRow(good);
        QVERIFY(mapped.ok());
        QCOMPARE(mapped->difficulty, QStringLiteral("medium"));
        QCOMPARE(mapped->subject_name, std::nullopt);
        // The same shape with a null option_d, which is required, so the whole row is refused even
        // though its difficulty is present.
        const db::Row broken(columns, {qint64(5), "Q", "a", "b", "c", QVariant(), "A", "hard"});
        QVERIFY(!mapQuestionBankRow(broken).ok());
    }

    void filterListsComeFromTheActiveRows()
    {
        // waitFor runs the event loop until the coroutine has finished and then hands over its
        // result.
        const QuestionBankFilters filters = QCoro::waitFor(fetchQuestionBankFilters());
        QVERIFY(filters.error.isEmpty());
        // Each value appears once and in sorted order. The list has no "test_exam" because
        // cleanup() has removed the rows of earlier tests.
        QCOMPARE(filters.categories, QStringList({"jamb", "junior_certificate", "neco", "senior_certificate", "waec"}));
        QCOMPARE(filters.classLevels, QStringList({"jamb", "jss3", "neco", "ss3", "waec"}));
        QCOMPARE(filters.years, QList<int>{2023});
        QCOMPARE(filters.subjects.first().second, QStringLiteral("Basic Science"));
        QCOMPARE(bankClassLevelLabel("ss2"), QStringLiteral("SS 2"));
        QCOMPARE(bankClassLevelLabel("waec"), QStringLiteral("WAEC (WASSCE)"));
        // A code without a label of its own comes back unchanged.
        QCOMPARE(bankClassLevelLabel("senior_certificate"), QStringLiteral("senior_certificate"));
    }

    // --- The screen ----------------------------------------------------------

    void searchWithoutAnyCriterionOnlyWarns()
    {
        openScreen();
        QVERIFY(find<QWidget>(screen, "emptyState")->isVisible());
        shoot(root.get(), "bank-empty-1440");
        // Criteria without any field would give a statement with no condition, matching every
        // active question up to the limit. The screen warns instead and leaves the results empty.
        clickSearch();
        QCOMPARE(snackText(), QString::fromUtf8(QuestionBankScreen::kNeedCriterion));
        QVERIFY(screen->state().results.isEmpty());
    }

    void examYearFieldFollowsTheCategory()
    {
        openScreen();
        auto *category = find<QComboBox>(screen, "examCategoryField");
        auto *year = find<QComboBox>(screen, "examYearField");
        QCOMPARE(category->itemText(0), QStringLiteral("Any category"));
        // The year field stays hidden until a category that uses it is chosen: here WAEC, JAMB and
        // NECO do, Junior Certificate does not.
        QVERIFY(!year->isVisible());
        choose(category, "WAEC (WASSCE)");
        QVERIFY(year->isVisible());
        choose(year, "2023");
        QCOMPARE(screen->state().examYear, std::optional(2023));
        // Moving between two categories that both use a year keeps the chosen one.
        choose(category, "JAMB (UTME)");
        QCOMPARE(screen->state().examYear, std::optional(2023));
        // Hiding the field also clears the year, in the state and in the combo box; a hidden 2023
        // would otherwise go on narrowing the search unseen.
        choose(category, "Junior Certificate");
        QVERIFY(!year->isVisible());
        QCOMPARE(screen->state().examYear, std::nullopt);
        QCOMPARE(year->currentIndex(), 0);
        // The field comes back at "Any year": the earlier choice is forgotten, not kept aside.
        choose(category, "NECO (SSCE)");
        QVERIFY(year->isVisible());
        QCOMPARE(year->currentText(), QStringLiteral("Any year"));
        // Certificates show their stored code in the Class Level field.
        QVERIFY(find<QComboBox>(screen, "classLevelField")->findText("ss3") < 0);
        QVERIFY(find<QComboBox>(screen, "classLevelField")->findText("SS 3") >= 0);
    }

    void searchShowsCardsWithCountAndReveal()
    {
        openScreen();
        choose(find<QComboBox>(screen, "examCategoryField"), "JAMB (UTME)");
        choose(find<QComboBox>(screen, "subjectField"), "Physics");
        clickSearch();
        // The combination of JAMB and Physics has no questions, so the search succeeds with no
        // rows, which shows a message and leaves the empty state in place.
        QCOMPARE(snackText(), QString::fromUtf8(QuestionBankScreen::kNothingFound));
        QVERIFY(find<QWidget>(screen, "emptyState")->isVisible());

        // The category stays as chosen, so this search is for Mathematics within JAMB.
        choose(find<QComboBox>(screen, "subjectField"), "Mathematics");
        clickSearch();
        const int expected = seededCount("Mathematics", "jamb");
        QCOMPARE(find<QLabel>(screen, "resultCount")->text(), QString::number(expected) + " results");
        QVERIFY(!find<QWidget>(screen, "emptyState")->isVisible());
        QTRY_VERIFY(!cards().isEmpty());
        QVERIFY2(screen->grid()->builtCount() < expected, "cards are built as they come into view");
        shoot(root.get(), "bank-results-1440");

        QuestionBankCard *card = cards().first();
        // The grid starts at its top, so the first built card belongs to the first result. Option
        // widgets are named by letter: a stored answer "B" is found as "optionB".
        const QuestionBankRow row = screen->state().results.first();
        auto *reveal = find<QPushButton>(card, "revealButton");
        auto *correct = find<BankOptionRow>(card, "option" + row.correct_option);
        QCOMPARE(reveal->text(), QStringLiteral("Show Answer"));
        QVERIFY(!correct->isMarked());
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(reveal->text(), QStringLiteral("Hide Answer"));
        QVERIFY(correct->isMarked());
        // Revealing must mark exactly one option, so every row is compared and not just the
        // correct one.
        for (auto *option : card->findChildren<BankOptionRow *>())
            QCOMPARE(option->isMarked(), option == correct);
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(reveal->text(), QStringLiteral("Show Answer"));
        QVERIFY(!correct->isMarked());

        // The full view marks the answer whatever the card shows.
        QTest::mouseClick(find<QPushButton>(card, "fullViewButton"), Qt::LeftButton);
        auto *dialog = root->findChild<QuestionBankDetailDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(find<BankOptionRow>(dialog, "option" + row.correct_option)->isMarked());
        QCOMPARE(find<QLabel>(dialog, "detailTitle")->text(), QStringLiteral("JAMB · 2023"));
        QCOMPARE(find<QLabel>(dialog, "detailSubtitle")->text(), QStringLiteral("Mathematics · jamb"));
        // The view takes 60% of the width and 85% of the height of the root: 864 by 765 for 1440
        // by 900.
        QCOMPARE(dialog->size(), QSize(qRound(1440 * 0.6), qRound(900 * 0.85)));
        shoot(root.get(), "bank-detail");
        // The guarded pointer turns null when the dialog is destroyed, so the wait below shows
        // that closing deletes it and does not merely hide it.
        QPointer<QuestionBankDetailDialog> guard(dialog);
        QTest::mouseClick(find<QPushButton>(dialog, "detailCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(!guard);

        // A new search hides every answer again; scrolling builds the rest.
        QTest::mouseClick(find<QPushButton>(cards().first(), "revealButton"), Qt::LeftButton);
        clickSearch();
        // Revealed answers are kept by question id in the screen state. The same search brings
        // back the same ids, so without clearing them the first card would open with its answer
        // showing.
        QVERIFY(screen->state().revealedAnswerIds.isEmpty());
        auto *scroll = find<QScrollArea>(screen, "bankScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // The card at the last position is null until it has been built, so this waits for the
        // grid to catch up with the scroll bar.
        QTRY_VERIFY(screen->grid()->card(expected - 1) != nullptr);
    }

    // A long question pushes its options below the fold of the card's own
    // box: Show Answer brings the marked one into view there.
    void showAnswerScrollsTheMarkedOptionIntoView()
    {
        // About 1,300 characters of question, with the correct answer in the last option, put the
        // marked row as far down the card as it can be.
        addQuestion(QStringLiteral("ZQX fold. ") + QStringLiteral("A long question about the motion of bodies. ").repeated(30),
                    {{"option_d", "The last option, far down"}, {"correct_option", "D"}});
        openScreen();
        find<QLineEdit>(screen, "bankSearchBox")->setText("ZQX fold");
        clickSearch();
        QTRY_VERIFY(!cards().isEmpty());
        QuestionBankCard *card = cards().first();
        auto *box = find<QScrollArea>(card, "cardScroll");
        auto *correct = find<BankOptionRow>(card, "optionD");
        // The option's rectangle is moved into the coordinates of the visible area, and contains()
        // asks for all of it, so a row that is half in view does not count.
        const auto whole = [box, correct] {
            return box->viewport()->rect().contains(QRect(correct->mapTo(box->viewport(), QPoint(0, 0)), correct->size()));
        };
        // The scroll range appears once the card has been laid out; asking before that would
        // measure positions that are not final.
        QTRY_VERIFY(box->verticalScrollBar()->maximum() > 0);
        // The option has to start out of view, or the check after the reveal would pass without
        // any scrolling.
        QVERIFY(!whole());
        auto *reveal = find<QPushButton>(card, "revealButton");
        reveal->setFocus(Qt::TabFocusReason);
        // Space presses the button that has the focus, so this covers the reveal by keyboard;
        // other tests click it with the mouse.
        QTest::keyClick(reveal, Qt::Key_Space);
        QVERIFY(correct->isMarked());
        QTRY_VERIFY(whole());
        shoot(root.get(), "bank-answer-below-the-fold");
    }

    void outsideTextIsShownAsItIs_data()
    {
        QTest::addColumn<QString>("value");
        // Each value would look different if it were read as HTML: the picture tag would leave no
        // text, the bold tags would vanish, and the entity would shrink to a single "&".
        QTest::newRow("picture tag") << R"(<img src="file:///etc/hostname">)";
        QTest::newRow("bold") << "<b>x</b>";
        QTest::newRow("entity") << "&amp;";
    }
    void outsideTextIsShownAsItIs()
    {
        QFETCH(QString, value);
        // The same value serves as subject name, class level and exam category, so one question
        // carries it to every place that shows one of them.
        QVERIFY(exec("INSERT INTO subjects (uuid, name) VALUES ('hostile', ?)", {value}).ok());
        QVERIFY(exec("INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, question_text, "
                     "option_a, option_b, option_c, option_d, correct_option) VALUES ('hostile-q', "
                     "(SELECT id FROM subjects WHERE uuid = 'hostile'), ?, ?, 'ZQX zqxhostile', 'a', 'b', 'c', 'd', 'A')",
                     {value, value})
                    .ok());
        // Runs on every way out, including a failed check. cleanup() would miss this question,
        // since its category is the test value. The question goes before the subject it refers to.
        const auto removeRows = qScopeGuard([] {
            (void)exec("DELETE FROM likely_questions WHERE uuid = 'hostile-q'");
            (void)exec("DELETE FROM subjects WHERE uuid = 'hostile'");
        });
        // Qt draws a label's text as HTML when it looks like markup, unless
        // the label says it is plain.
        auto shownTexts = [](QWidget *parent) {
            QStringList shown;
            for (const QLabel *label : parent->findChildren<QLabel *>()) {
                // Gives the text a person would read: a label drawn as HTML goes through a
                // document first, so "<b>x</b>" there comes out as "x" and fails the comparison.
                if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) {
                    shown << label->text();
                } else {
                    QTextDocument document;
                    document.setHtml(label->text());
                    shown << document.toPlainText();
                }
            }
            return shown;
        };
        // The text itself, or its start cut with an ellipsis where narrow.
        auto showsLiterally = [](const QStringList &shown, const QString &text) {
            for (QString line : shown) {
                line.replace(QLatin1Char('\n'), QLatin1Char(' ')); // a two-line label breaks at a space
                // A cut line such as "<img src…" matches when the part before the ellipsis begins
                // the text. The size check keeps a lone ellipsis out, because its empty start
                // would match anything.
                if (line == text || (line.endsWith(QChar(0x2026)) && line.size() > 1 && text.startsWith(line.chopped(1))))
                    return true;
            }
            return false;
        };
        openScreen();
        find<QLineEdit>(screen, "bankSearchBox")->setText("zqxhostile");
        clickSearch();
        QTRY_COMPARE(cards().size(), 1);
        const QStringList onCard = shownTexts(cards().first());
        QVERIFY2(showsLiterally(onCard, value), qPrintable(onCard.join(" | ")));
        // The card also shows a value in upper case, and this one must be there in full, with no
        // cut allowed.
        QVERIFY2(onCard.contains(value.toUpper()), qPrintable(onCard.join(" | ")));
        QTest::mouseClick(find<QPushButton>(cards().first(), "fullViewButton"), Qt::LeftButton);
        auto *dialog = root->findChild<QuestionBankDetailDialog *>();
        QVERIFY(dialog);
        const QStringList onDialog = shownTexts(dialog);
        // The row has no exam year, so the heading is the upper-cased value alone and not a pair
        // like "JAMB · 2023". It may be cut where space is short.
        QVERIFY2(showsLiterally(onDialog, value.toUpper()), qPrintable(onDialog.join(" | ")));
        QVERIFY2(onDialog.contains(value + QString::fromUtf8(" · ") + value), qPrintable(onDialog.join(" | ")));
    }

    void clickOutsideClosesTheDetail()
    {
        openScreen();
        find<QLineEdit>(screen, "bankSearchBox")->setText("heart");
        clickSearch();
        QTRY_VERIFY(!cards().isEmpty());
        QTest::mouseClick(find<QPushButton>(cards().first(), "fullViewButton"), Qt::LeftButton);
        QPointer<QuestionBankDetailDialog> dialog = root->findChild<QuestionBankDetailDialog *>();
        QVERIFY(dialog);
        // The dialog's parent is the layer around it, and a point 5 pixels from the corner lies
        // outside the panel. The guarded pointer then shows that the dialog is really gone.
        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!dialog);
    }

    void fullViewDimsThePageInsideItsWindow()
    {
        openScreen(1200, 800);
        find<QLineEdit>(screen, "bankSearchBox")->setText("heart");
        clickSearch();
        QTRY_VERIFY(!cards().isEmpty());
        // Taken before the view opens, as the undimmed page to compare with.
        const QImage before = root->grab().toImage();
        QTest::mouseClick(find<QPushButton>(cards().first(), "fullViewButton"), Qt::LeftButton);
        auto *view = root->findChild<QuestionBankDetailDialog *>();
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        // Drawn by the window itself, so it looks the same with or without a
        // compositor: outside the panel the page shows through, darkened.
        QVERIFY(!view->isWindow());
        const QImage after = root->grab().toImage();
        // Three places around the panel. The check inside the loop makes sure none of them lies
        // under it, which a change of panel size could bring about.
        for (const QPoint at : {QPoint(10, 10), QPoint(60, 400), QPoint(1190, 790)}) {
            QVERIFY(!view->geometry().contains(at));
            const QColor page = before.pixelColor(at);
            const QColor shown = after.pixelColor(at);
            // Black laid over the page leaves this share of each colour. With an alpha of 102, for
            // example, it would be 0.6, and a channel of 200 would become 120; the tolerance of 2
            // allows for rounding.
            const double keep = 1.0 - ui::DialogLayer::kDimAlpha / 255.0;
            QVERIFY2(qAbs(shown.red() - page.red() * keep) <= 2 && qAbs(shown.green() - page.green() * keep) <= 2
                         && qAbs(shown.blue() - page.blue() * keep) <= 2,
                     qPrintable(QStringLiteral("%1 over %2").arg(shown.name(), page.name())));
        }
        // Escape closes it.
        QPointer<QuestionBankDetailDialog> guard(view);
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    void typedTextSearchesAndClearEmptiesThePage()
    {
        openScreen(1000, 800);
        auto *box = find<QLineEdit>(screen, "bankSearchBox");
        QTest::keyClicks(box, "heart");
        // The state follows the box as it is typed into, while the results wait for the Search
        // button.
        QCOMPARE(screen->state().searchText, QStringLiteral("heart"));
        QTest::keyClick(box, Qt::Key_Return); // Enter does not search
        QVERIFY(screen->state().results.isEmpty());
        clickSearch();
        // The count comes from the seeds and may be one, so the label is checked with the matching
        // singular or plural.
        const int expected = seededMatching("heart");
        QCOMPARE(find<QLabel>(screen, "resultCount")->text(),
                 QString::number(expected) + (expected == 1 ? " result" : " results"));
        // At a window width of 1000 the results stand in a single column.
        QCOMPARE(screen->grid()->columns(), 1);
        shoot(root.get(), "bank-results-1000");

        // Clear has to empty the box and the state together; text left in either would show one
        // thing and search for another.
        QTest::mouseClick(find<QPushButton>(screen, "clearFiltersLink"), Qt::LeftButton);
        QVERIFY(box->text().isEmpty());
        QVERIFY(screen->state().searchText.isEmpty());
        QVERIFY(screen->state().results.isEmpty());
        QVERIFY(find<QWidget>(screen, "emptyState")->isVisible());
        QVERIFY(!find<QWidget>(screen, "resultCount")->isVisible());
    }

    void enterKeepsTheKeyboardAndTheLearnersWork()
    {
        openScreen(1000, 800);
        auto *box = find<QLineEdit>(screen, "bankSearchBox");
        QTest::keyClicks(box, "heart");
        const int expected = seededMatching("heart");
        QVERIFY(expected > 0);
        // focusWidget() reports a widget only while its window is active, so the focus checks
        // below need this first.
        QApplication::setActiveWindow(root.get());
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        // In the box Enter leaves the text and the keyboard where they are;
        // searches run from Search alone.
        box->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        // Sent to the window and not to the box, so the key takes the way of a real one: to
        // whichever widget has the focus, with the window's own key handling in play.
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->text(), QStringLiteral("heart"));
        QVERIFY(screen->state().results.isEmpty());
        // On Search a stray second Enter searches again; it never reaches Reset.
        QWidget *search = find<QWidget>(screen, "searchButton");
        search->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(root->windowHandle(), Qt::Key_Return);
            // Waits for the search to end with the full result; a press that reached Reset would
            // leave the list empty and time out here.
            QTRY_VERIFY(!screen->state().searching && screen->state().results.size() == expected);
            // Qt moves the focus on when the focused widget is disabled. It must be back on Search
            // before the next press, or that press would land on another widget.
            QTRY_COMPARE(QApplication::focusWidget(), search);
            QCOMPARE(box->text(), QStringLiteral("heart"));
            QVERIFY(find<QWidget>(screen, "resultCount")->isVisible());
        }
    }

    void oneResultHasNoPluralAndAFailingSearchKeepsIt()
    {
        // The made-up word occurs in no other question, so the search finds exactly this one.
        addQuestion("ZQX lone question about a zqxpendulum");
        openScreen();
        find<QLineEdit>(screen, "bankSearchBox")->setText("zqxpendulum");
        clickSearch();
        QCOMPARE(find<QLabel>(screen, "resultCount")->text(), QStringLiteral("1 result"));

        test::LogCapture log;
        // With its table renamed the search statement fails in the database itself, without any
        // replacement for the search code.
        QVERIFY(exec("ALTER TABLE likely_questions RENAME TO likely_questions_away").ok());
        clickSearch();
        // Put back before the checks, because a failed check leaves the test at once and the later
        // tests and cleanup() need the table.
        QVERIFY(exec("ALTER TABLE likely_questions_away RENAME TO likely_questions").ok());
        QVERIFY(snackText().startsWith("Search error: "));
        QCOMPARE(log.lines().filter(QRegularExpression("^Search error: .*likely_questions")).size(), 1);
        // The failed search leaves the earlier result and its count on the page and adds only the
        // message.
        QCOMPARE(screen->state().results.size(), 1);
        QCOMPARE(find<QLabel>(screen, "resultCount")->text(), QStringLiteral("1 result"));
    }

    void cardsShowPicturesPassagesAndOptionsAsStored()
    {
        const QDir images(QDir(documents.path()).filePath("question_images"));
        QVERIFY(images.mkpath("."));
        QImage picture(60, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(images.filePath("local1.png")));
        // A file that exists but cannot be read as a picture is a case of its own, apart from a
        // missing file, which sends the box to the network.
        QFile broken(images.filePath("broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();

        // The stored address is matched to a local file by its last part without the query:
        // "local1.png?v=2" finds local1.png in question_images.
        addQuestion("ZQX 1 local picture", {{"question_image", "https://backend.test/storage/local1.png?v=2"}});
        addQuestion("ZQX 2 remote picture", {{"question_image", "http://127.0.0.1:9/storage/remote.png?v=2"},
                                             {"explanation_image", "broken.png"}});
        // Twenty times "Word " is 100 characters, and the "x" makes 101, which counts as a
        // passage. The next question has the 100 without the "x" and does not.
        addQuestion("ZQX 3 passage", {{"instruction", QString("Word ").repeated(20) + "x"}, {"option_d", ""}});
        addQuestion("ZQX 4 short: solve $x^2 - 4 = 0$ for $x > 0$", {{"instruction", QString("Word ").repeated(20)}, {"explanation", ""},
                                    {"explanation_image", "local1.png"}});
        addQuestion("ZQX 5 html", {{"instruction", "<p>Read the passage.</p>\n\n<p>Second &amp; last.</p>"}});

        openScreen();
        find<QLineEdit>(screen, "bankSearchBox")->setText("ZQX");
        clickSearch();
        // All five share the level ss2, so the search orders them by id, which is the order they
        // were added in. The positions 0 to 4 used below depend on that.
        QCOMPARE(screen->state().results.size(), 5);
        auto *scroll = find<QScrollArea>(screen, "bankScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_COMPARE(cards().size(), 5);
        QList<QuestionBankCard *> c = cards();

        // Pictures: a lookup first, then the local file or the network copy.
        auto *local = find<BankImageBox>(c[0], "questionImageBox");
        // The lookup may already have finished by now, so either state is accepted here; the next
        // line waits for the final one.
        QVERIFY(local->shown() == BankImageBox::Shown::Lookup || local->shown() == BankImageBox::Shown::LocalFile);
        QTRY_COMPARE(local->shown(), BankImageBox::Shown::LocalFile);
        auto *remote = find<BankImageBox>(c[1], "questionImageBox");
        QTRY_COMPARE(remote->shown(), BankImageBox::Shown::Network);
        // The query part is dropped from the address before it is requested.
        QCOMPARE(remote->networkImage()->url(), QStringLiteral("http://127.0.0.1:9/storage/remote.png"));
        // Nothing is expected to answer at this address, so the failed load must end in the
        // placeholder.
        QTRY_COMPARE(remote->networkImage()->shown(), QuestionNetworkImage::Shown::Placeholder);
        QVERIFY(c[2]->findChild<BankImageBox *>() == nullptr);

        // Passages by length; options without an empty one.
        QVERIFY(c[2]->passage());
        QVERIFY(c[2]->findChild<QWidget *>("passageBox"));
        QVERIFY(!c[3]->passage());
        QVERIFY(!c[3]->findChild<QWidget *>("passageBox"));
        // The empty option_d gets no row, leaving three; the first question has all four.
        QCOMPARE(c[2]->findChildren<BankOptionRow *>().size(), 3);
        QCOMPARE(c[0]->findChildren<BankOptionRow *>().size(), 4);
        shoot(root.get(), "bank-pictures-bottom");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        // Formulas are typeset in the background, and this waits up to 20 seconds for them. It
        // runs only when screenshots are wanted, since no check here needs the finished formulas.
        if (!grabDir().isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(TexTypesetter::instance().pendingCount(), 0, 20000);
        shoot(root.get(), "bank-pictures");

        // The dialog: broken local file, no explanation section without text,
        // cleaned paragraphs of an HTML passage.
        showQuestionBankDetail(c[1], screen->state(), screen->state().results[1], c[1]->passage());
        auto *dialog = root->findChild<QuestionBankDetailDialog *>();
        QTRY_COMPARE(find<BankImageBox>(dialog, "explanationImageBox")->shown(), BankImageBox::Shown::BrokenFile);
        QVERIFY(dialog->findChild<QWidget *>("explanationSection"));
        shoot(root.get(), "bank-detail-pictures");
        // The dialog must be gone before the next one opens, or findChild could return the old one
        // and the checks would read the wrong question.
        dialog->reject();
        QTRY_VERIFY(!root->findChild<QuestionBankDetailDialog *>());

        showQuestionBankDetail(c[3], screen->state(), screen->state().results[3], c[3]->passage());
        dialog = root->findChild<QuestionBankDetailDialog *>();
        // This question has an explanation picture but an empty explanation; without the text the
        // picture is left out too.
        QVERIFY(!dialog->findChild<QWidget *>("explanationSection"));
        QVERIFY(!dialog->findChild<BankImageBox *>("explanationImageBox"));
        dialog->reject();
        QTRY_VERIFY(!root->findChild<QuestionBankDetailDialog *>());

        showQuestionBankDetail(c[4], screen->state(), screen->state().results[4], c[4]->passage());
        dialog = root->findChild<QuestionBankDetailDialog *>();
        // The two HTML paragraphs become two text widgets.
        QCOMPARE(dialog->findChildren<QWidget *>("passageText").size(), 2);
        dialog->reject();
        QTRY_VERIFY(!root->findChild<QuestionBankDetailDialog *>());

        // Clearing keeps the lookups: the next search shows the pictures at once.
        QTest::mouseClick(find<QPushButton>(screen, "resetButton"), Qt::LeftButton);
        QVERIFY(screen->state().results.isEmpty());
        // The keys count per use, not per file: local1.png is the picture of the first question
        // and of the fourth explanation, and both entries are there.
        QCOMPARE(screen->state().resolvedImageKeys.size(), 4); // two question and two explanation pictures
        find<QLineEdit>(screen, "bankSearchBox")->setText("ZQX");
        clickSearch();
        QTRY_VERIFY(!cards().isEmpty());
        auto *again = find<BankImageBox>(cards()[0], "questionImageBox");
        // Compared at once and not waited for: a card that started with a new lookup would fail
        // here.
        QCOMPARE(again->shown(), BankImageBox::Shown::LocalFile);
        // A file removed while shown gives way to the network copy at the next drawing.
        QVERIFY(QFile::remove(images.filePath("local1.png")));
        // Drawing is when the box notices that its file is gone, so the test forces a drawing
        // instead of waiting for one.
        again->repaint();
        QTRY_COMPARE(again->shown(), BankImageBox::Shown::Network);
        QCOMPARE(again->networkImage()->url(), QStringLiteral("https://backend.test/storage/local1.png"));
    }

    void aFailingFilterStatementKeepsTheListsBeforeIt()
    {
        test::LogCapture log;
        // The lists are loaded one after another. The categories come before the statement that
        // needs this table, so they survive; the subjects and the class levels do not.
        QVERIFY(exec("ALTER TABLE subjects RENAME TO subjects_away").ok());
        openScreen();
        // openScreen() returns once loading has ended, so the failure has already happened and the
        // table can go back before any check leaves the test.
        QVERIFY(exec("ALTER TABLE subjects_away RENAME TO subjects").ok());
        QCOMPARE(log.lines().filter(QRegularExpression("^Error loading filter data: .*subjects")).size(), 1);
        QVERIFY(!screen->state().categories.isEmpty());
        QVERIFY(screen->state().subjects.isEmpty() && screen->state().classLevels.isEmpty());
        QVERIFY(find<QWidget>(screen, "examCategoryFieldBox")->isVisible());
        // A field whose list is empty is hidden with its box.
        QVERIFY(!find<QWidget>(screen, "subjectFieldBox")->isVisible());
        QVERIFY(!find<QWidget>(screen, "classLevelFieldBox")->isVisible());
    }

    void searchBoxClearButtonEmptiesTheText()
    {
        openScreen();
        auto *box = find<QLineEdit>(screen, "bankSearchBox");
        auto *clear = box->findChild<QAction *>("searchClearButton");
        QVERIFY(!clear->isVisible());
        // Spaces count as text here, as they do in the search, so the clear button must appear for
        // them.
        QTest::keyClicks(box, "  ");
        QVERIFY(clear->isVisible());
        clear->trigger();
        QVERIFY(box->text().isEmpty());
        QVERIFY(screen->state().searchText.isEmpty());
        QVERIFY(!clear->isVisible());
    }

    void narrowWindowStacksTheFilters()
    {
        openScreen(900, 800);
        auto *category = find<QWidget>(screen, "examCategoryFieldBox");
        auto *level = find<QWidget>(screen, "classLevelFieldBox");
        auto *subject = find<QWidget>(screen, "subjectFieldBox");
        // At 900 wide each field has a row of its own, in the order category, level, subject.
        QVERIFY(category->y() < level->y() && level->y() < subject->y());
        shoot(root.get(), "bank-empty-900");
        root->resize(1200, 800);
        // At 1200 the category and the level share a row, with the subject below. The layout
        // follows the resize a little later, so the positions are waited for.
        QTRY_COMPARE(category->y(), level->y());
        QVERIFY(subject->y() > level->y());
        root->resize(1500, 800);
        // At 1500 the category and the subject stand in one row and have the same width.
        QTRY_COMPARE(category->y(), subject->y());
        QCOMPARE(category->width(), subject->width());
    }
};

QTEST_MAIN(TestQuestionBank)
#include "tst_question_bank.moc"
