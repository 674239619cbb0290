/*
 * Drives the FAQ, how-it-works and contact-support pages through the application's own route
 * table, by clicking and reading widgets that are looked up by object name. Each test that needs a
 * page builds its own Window, which lays a plain label page under the page being tested, so that
 * going back has somewhere to land. Before each test a new fake link launcher is installed, and
 * afterwards it is taken out again; the contact tests read from its lists which links were checked
 * and which were opened.
 */
#include "app/app_routes.h"
#include "shell/contact_support_screen.h"
#include "shell/faq_screen.h"
#include "shell/help_page.h"
#include "shell/how_it_works_screen.h"
#include "support/fake_url_launcher.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::shell;
using tavimo::test::FakeUrlLauncher;

namespace {

// The application's window with the real route table, showing a stand-in
// page with the help page pushed over it.
struct Window {
    // Declared first because the snack bar host is built with this window as its parent, so the
    // window must exist by then.
    QMainWindow window;
    // Has no parent until setCentralWidget() hands it to the window, which then owns and deletes
    // it.
    ui::Navigator *nav = new ui::Navigator;
    ui::SnackBarHost *snacks = new ui::SnackBarHost(&window);
    Window(const QString &route, int width = 1280, int height = 800)
    {
        nav->setRoutes(app::appRoutes());
        auto *below = new QLabel(QStringLiteral("below"));
        below->setObjectName(QStringLiteral("below"));
        // Pushed before the page under test: the tests of the back controls recognise a closed
        // page by finding this label on top again.
        nav->push(below);
        window.setCentralWidget(nav);
        window.resize(width, height);
        // Shown before the route is pushed, because isVisible() on a child is true only when its
        // window is shown too.
        window.show();
        nav->pushNamed(route);
    }
    // Asks the navigator each time, so after a click it gives the page that is now on top, not the
    // one the window was opened with.
    QWidget *page() const { return nav->top(); }
    // Searches the top page only and gives null when nothing there has that type and name; pages
    // lower in the stack are not looked at.
    template <typename T> T *find(const char *name) const { return page()->findChild<T *>(QString::fromLatin1(name)); }
};

// Takes the first SideColumnHost under the page and uses it unchecked, so the page must contain
// one.
bool panelShown(const QWidget *page)
{
    return page->findChild<ui::SideColumnHost *>()->isPanelShown();
}

} // namespace

// Qt Test runs the private slots as tests, init() and cleanup() around each of them. A slot whose
// name ends in _data fills the table for its namesake, which then runs once per row.
class TestHelpPages : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeUrlLauncher> launcher;

private slots:
    void init()
    {
        launcher = std::make_shared<FakeUrlLauncher>();
        // The test keeps its own share of the launcher, to set its answer beforehand and to read
        // its lists after the click.
        setUrlLauncher(launcher);
    }
    // Runs after a failed test as well, so no test leaves its launcher set for the next.
    void cleanup() { setUrlLauncher(nullptr); }

    void faqHasFiveSectionsAndThirtySevenQuestions()
    {
        Window w(QStringLiteral("/faq"));
        QVERIFY(qobject_cast<FaqScreen *>(w.page()));
        QStringList sections;
        // The titles are gathered in the order the search meets them, so the comparison covers
        // their order as well as their wording.
        for (const QLabel *title : w.page()->findChildren<QLabel *>(QStringLiteral("faqSectionTitle")))
            sections << title->text();
        QCOMPARE(sections, (QStringList{"About Quillora CBT Prep App", "Account & Login", "Practice & Questions",
                                        "Results & Progress", "Technical Support"}));
        const auto items = w.page()->findChildren<FaqItemTile *>();
        // The test of opening answers depends on this count: it uses indexes 35 and 36, the last
        // two of 37.
        QCOMPARE(items.size(), 37);
        for (const FaqItemTile *item : items)
            QVERIFY(!item->isExpanded());
    }

    void headersNameTheProductAsTheLearnerKnowsIt_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("faq") << "/faq" << "Help Center"
                             << "Answers to the most common questions about Quillora CBT Prep App.";
        QTest::newRow("how it works") << "/how-it-works" << "How Quillora CBT Prep App Works"
                                      << "Three simple steps take you from installing the app to being ready for your exam.";
    }

    void headersNameTheProductAsTheLearnerKnowsIt()
    {
        QFETCH(QString, route);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        Window w(route);
        QCOMPARE(w.find<QLabel>("pageHeaderTitle")->text(), title);
        QCOMPARE(w.find<QLabel>("pageHeaderSubtitle")->text(), subtitle);
        if (route == QLatin1String("/faq")) {
            QStringList questions;
            for (const QLabel *question : w.page()->findChildren<QLabel *>(QStringLiteral("faqQuestionText")))
                questions << question->text();
            // value() gives an empty string past the end of the list, so a missing question fails
            // the comparison instead of stopping the program.
            QCOMPARE(questions.value(0), QStringLiteral("What is Quillora CBT Prep App?"));
            QCOMPARE(questions.value(2), QStringLiteral("Which devices support Quillora CBT Prep App?"));
        }
    }

    void answersOpenIndependentlyAndClose()
    {
        Window w(QStringLiteral("/faq"));
        const auto items = w.page()->findChildren<FaqItemTile *>();
        auto question = [](FaqItemTile *item) { return item->findChild<QPushButton *>(QStringLiteral("faqQuestion")); };
        // Opens the first and the last question. If opening one closed the others, the check on
        // items[0] would fail.
        QTest::mouseClick(question(items[0]), Qt::LeftButton);
        QTest::mouseClick(question(items[36]), Qt::LeftButton);
        QVERIFY(items[0]->isExpanded());
        QVERIFY(items[36]->isExpanded());
        QVERIFY(items[0]->findChild<QLabel *>(QStringLiteral("faqAnswerText"))->isVisible());
        // This item is never clicked: its answer label already exists and holds its text while the
        // item is closed.
        QVERIFY(items[35]->findChild<QLabel *>(QStringLiteral("faqAnswerText"))->text().contains("support@example.com"));
        QTest::mouseClick(question(items[0]), Qt::LeftButton);
        QVERIFY(!items[0]->isExpanded());
        QVERIFY(items[36]->isExpanded());
    }

    void faqOpensContactSupportAndBackReturnsToIt()
    {
        Window w(QStringLiteral("/faq"));
        QWidget *faq = w.page();
        QTest::mouseClick(w.find<QPushButton>("contactSupportButton"), Qt::LeftButton);
        QVERIFY(qobject_cast<ContactSupportScreen *>(w.page()));
        QTest::mouseClick(w.find<QPushButton>("backButton"), Qt::LeftButton);
        // Compares pointers: the FAQ page must be the very same widget as before, kept while it
        // was covered, not built anew.
        QCOMPARE(w.page(), faq);
    }

    void bothBackControlsCloseEachPage_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("control");
        // Three routes by two controls give six rows, named like "/faq appBarBack".
        for (const char *route : {"/faq", "/how-it-works", "/contact-support"})
            for (const char *control : {"appBarBack", "backButton"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(route, control))) << route << control;
    }

    void bothBackControlsCloseEachPage()
    {
        QFETCH(QString, route);
        QFETCH(QString, control);
        Window w(route);
        // The app bar's arrow, or the Back button at the end of the page.
        QWidget *holder = control == "appBarBack" ? w.page()->findChild<QWidget *>("appBar") : w.page();
        // Both controls carry the object name "backButton". For the app bar the search is confined
        // to the bar; for the other, buttons whose parent's name starts with "appBar" are passed
        // over. The last match is the one clicked.
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : holder->findChildren<QAbstractButton *>("backButton"))
            if (control == "appBarBack" || !candidate->parentWidget()->objectName().startsWith("appBar"))
                button = candidate;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(w.page()->objectName(), QStringLiteral("below"));
    }

    void panelAndMarginsFollowTheWindowWidth_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("margin");
        // The widths sit on both sides of each switch: margins go from 24 to 40 between 1400 and
        // 1401, those of the contact page from 20 to 24 between 900 and 901, and its panel appears
        // at 1200 but not at 1199.
        QTest::newRow("faq narrow") << "/faq" << 700 << true << 24;
        QTest::newRow("faq 1400") << "/faq" << 1400 << true << 24;
        QTest::newRow("faq 1401") << "/faq" << 1401 << true << 40;
        QTest::newRow("how 1400") << "/how-it-works" << 1400 << true << 24;
        QTest::newRow("how 1401") << "/how-it-works" << 1401 << true << 40;
        QTest::newRow("contact 900") << "/contact-support" << 900 << false << 20;
        QTest::newRow("contact 901") << "/contact-support" << 901 << false << 24;
        QTest::newRow("contact 1199") << "/contact-support" << 1199 << false << 24;
        QTest::newRow("contact 1200") << "/contact-support" << 1200 << true << 24;
    }

    void panelAndMarginsFollowTheWindowWidth()
    {
        QFETCH(QString, route);
        QFETCH(int, width);
        QFETCH(bool, panel);
        QFETCH(int, margin);
        Window w(route, width);
        // Waits for the window to have its width, since the layout checks below mean nothing at
        // another one.
        QTRY_COMPARE(w.window.width(), width);
        QCOMPARE(panelShown(w.page()), panel);
        QCOMPARE(w.page()->findChild<HelpPageColumn *>()->sideMargin(), margin);
    }

    void stepBadgesSitWholeOverTheirTiles()
    {
        Window w(QStringLiteral("/how-it-works"));
        QStringList numbers;
        for (const QLabel *badge : w.page()->findChildren<QLabel *>(QStringLiteral("stepNumber"))) {
            // Collected so that the final comparison also fails when no badge is found, in which
            // case the loop would have checked nothing.
            numbers << badge->text();
            // Inside its holder: nothing of it is clipped.
            QVERIFY(badge->parentWidget()->rect().contains(badge->geometry()));
        }
        QCOMPARE(numbers, (QStringList{"1", "2", "3"}));
    }

    void contactOptionsOpenTheirLinks_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("url");
        QTest::newRow("whatsapp") << "contactWhatsApp" << "https://wa.me/2348000000000";
        QTest::newRow("email") << "contactEmail" << "mailto:support@example.com";
        QTest::newRow("phone") << "contactPhone" << "tel:+2348000000000";
    }

    void contactOptionsOpenTheirLinks()
    {
        QFETCH(QString, option);
        QFETCH(QString, url);
        Window w(QStringLiteral("/contact-support"));
        QTest::mouseClick(w.page()->findChild<QPushButton *>(option), Qt::LeftButton);
        QCOMPARE(launcher->opened.size(), 1);
        QCOMPARE(launcher->opened[0].toString(), url);
        // An opened link must leave the snack bar empty; only a failure is put into words.
        QCOMPARE(w.snacks->currentText(), QString());
    }

    void aLinkThatCannotOpenIsSaid()
    {
        // Set before the click, because the page asks whether the link can be opened first. The
        // address must then appear among the checked links and not among the opened ones.
        launcher->canAnswer = {false, {}};
        Window w(QStringLiteral("/contact-support"));
        QTest::mouseClick(w.find<QPushButton>("contactEmail"), Qt::LeftButton);
        QCOMPARE(launcher->checked.value(0).toString(), QStringLiteral("mailto:support@example.com"));
        QVERIFY(launcher->opened.isEmpty());
        QCOMPARE(w.snacks->currentText(), QStringLiteral("Could not open an email app on this computer"));
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
        // Without a folder the test is reported as skipped, not as passed.
        if (dir.isEmpty())
            QSKIP("TAVIMO_SCREENSHOTS names no folder");
        for (const char *route : {"/faq", "/how-it-works", "/contact-support"}) {
            Window w(QString::fromLatin1(route), 1366, 768);
            // Only the FAQ has such items; its fourth question is opened so that the picture shows
            // an answer too.
            if (auto items = w.page()->findChildren<FaqItemTile *>(); !items.isEmpty())
                items[3]->setExpanded(true);
            QTest::qWait(50);
            // The slash of the route becomes an underscore: "/how-it-works" is written to
            // help_how-it-works.png in the folder.
            const QString file = dir + QStringLiteral("/help") + QString::fromLatin1(route).replace('/', '_') + QStringLiteral(".png");
            QVERIFY2(w.window.grab().save(file), qPrintable(file));
        }
    }
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the moc output, which a Q_OBJECT class declared in a .cpp file requires.
QTEST_MAIN(TestHelpPages)
#include "tst_help_pages.moc"
