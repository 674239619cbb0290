#include "account/device_identity.h"
#include "account/splash_screen.h"
#include "app/app_root.h"
#include "database/app_database.h"
#include "platform/url_launcher.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/fake_url_launcher.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;
using test::FakeBackend;

namespace {

// The control that leads back from a screen: an app-bar arrow or a Back
// button, whichever the screen shows.
QAbstractButton *wayBack(QWidget *screen)
{
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(screen) || !button->isEnabled())
            continue;
        if (button->toolTip() == QLatin1String("Back") || button->text() == QLatin1String("Back"))
            return button;
    }
    return nullptr;
}

// What a learner would miss at the screen's present width: a sideways scroll
// bar, a scrolled page wider than its view, or a layout squeezed below what
// its contents need (texts cut, controls lying over each other).
QStringList sidewaysTrouble(QWidget *screen)
{
    QStringList trouble;
    for (QAbstractScrollArea *area : screen->findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisible())
            continue;
        const QString name = area->objectName().isEmpty() ? QString::fromLatin1(area->metaObject()->className())
                                                          : area->objectName();
        if (area->horizontalScrollBar()->isVisible())
            trouble << name + QStringLiteral(" scrolls sideways");
        auto *scroll = qobject_cast<QScrollArea *>(area);
        if (scroll && scroll->widget() && scroll->widget()->width() > scroll->viewport()->width())
            trouble << name + QStringLiteral(" is cut at the right");
    }
    const int needed = screen->minimumSizeHint().width();
    if (needed > screen->width())
        trouble << QStringLiteral("%1 needs %2 but has %3").arg(screen->objectName()).arg(needed).arg(screen->width());
    return trouble;
}

// The real window, from the start-up gate to the dashboard, against the fake
// backend.
struct Journey {
    test::TestEnv env;
    QTemporaryDir prefs;
    FakeBackend backend;
    std::shared_ptr<test::FakeConnectivity> net = std::make_shared<test::FakeConnectivity>();
    QPointer<app::AppRoot> root;
    QWidget *home = nullptr;

    explicit Journey(QSize size = QSize(1366, 768))
    {
        account::setPreferencesFile(prefs.filePath("preferences.ini"));
        if (!test::pointApiAt(prefs.path(), backend.baseUrl()))
            qFatal("the fake backend's address could not be set");
        const QJsonObject empty{{"success", true}, {"data", QJsonArray()}};
        for (const char *route : {"/v1/conversations", "/v1/groups/available", "/v1/notifications"})
            backend.on("GET", QString::fromLatin1(route), FakeBackend::json(200, empty));
        // The gate starts offline and makes the local account; the screens
        // then find the connection back and ask the fake backend.
        net->kinds = {"none"};
        account::setConnectivity(net);
        account::SplashScreen::setTimeScale(0.05);
        root = new app::AppRoot;
        root->resize(size);
        root->show();
    }
    ~Journey()
    {
        delete root;
        account::SplashScreen::setTimeScale(1.0);
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
        setUrlLauncher(nullptr);
    }
    // Waits for the dashboard; false when it never came.
    bool reachHome()
    {
        if (!QTest::qWaitFor([this] { return root->navigator()->top()->objectName() == QLatin1String("homeScreen"); },
                             5000))
            return false;
        home = root->navigator()->top();
        net->kinds = {"wifi"};
        env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok"));
        return true;
    }
    // Presses the dashboard's control named `control` (a header button stands
    // in a holder with its badge) and answers the screen it opened.
    QWidget *open(const QString &control)
    {
        QWidget *holder = home->findChild<QWidget *>(control);
        if (!holder || !holder->isVisibleTo(home))
            return nullptr;
        auto *button = qobject_cast<QAbstractButton *>(holder);
        if (!button)
            button = holder->findChild<QAbstractButton *>();
        if (!button)
            return nullptr;
        button->click();
        if (!QTest::qWaitFor([this] { return root->navigator()->depth() == 2; }, 5000))
            return nullptr;
        return root->navigator()->top();
    }
    ui::SnackBarHost *snacks() const { return root->findChild<ui::SnackBarHost *>(); }
};

void addEveryScreen()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("screen");
    QTest::newRow("News") << "sidebarNews" << "tavimo::community::BlogScreen";
    QTest::newRow("CBT Simulator") << "sidebarCbtSimulator" << "tavimo::practice::PracticeSetupScreen";
    QTest::newRow("Past Questions") << "sidebarPastQuestions" << "tavimo::questions::QuestionBankScreen";
    QTest::newRow("CBT Practice Results") << "sidebarResults" << "tavimo::results::ResultsHistoryScreen";
    QTest::newRow("Study Groups") << "sidebarStudyGroups" << "tavimo::community::DiscoverGroups";
    QTest::newRow("Study Materials") << "sidebarStudyMaterials" << "tavimo::questions::StudyMaterialsScreen";
    QTest::newRow("Account") << "sidebarAccount" << "tavimo::shell::AccountScreen";
    QTest::newRow("FAQ") << "sidebarFaq" << "tavimo::shell::FaqScreen";
    QTest::newRow("Support") << "sidebarSupport" << "tavimo::shell::ContactSupportScreen";
    QTest::newRow("How It Works") << "sidebarHowItWorks" << "tavimo::shell::HowItWorksScreen";
    QTest::newRow("header chats") << "headerChatsButton" << "tavimo::community::ChatScreen";
    QTest::newRow("header account") << "headerAccountButton" << "tavimo::shell::AccountScreen";
    QTest::newRow("header notifications") << "headerNotificationsButton" << "tavimo::community::NotificationsScreen";
}

} // namespace

class TestJourney : public QObject {
    Q_OBJECT

private slots:
    void everyMenuEntryAndHeaderButtonLeadsToAScreenAndBack_data() { addEveryScreen(); }

    void everyMenuEntryAndHeaderButtonLeadsToAScreenAndBack()
    {
        QFETCH(QString, control);
        QFETCH(QString, screen);
        Journey j;
        QVERIFY(j.reachHome());
        QWidget *opened = j.open(control);
        QVERIFY2(opened, qPrintable(control));
        QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), screen);
        QTest::qWait(100); // let the screen's first loads run
        QAbstractButton *back = wayBack(opened);
        QVERIFY2(back, "the screen offers no way back");
        back->click();
        QTRY_COMPARE(j.root->navigator()->depth(), 1);
        QCOMPARE(j.root->navigator()->top(), j.home);
    }

    void everyScreenShowsAllItsColumnsInTheSmallestWindow_data() { addEveryScreen(); }

    void everyScreenShowsAllItsColumnsInTheSmallestWindow()
    {
        QFETCH(QString, control);
        Journey j(QSize(1, 1));
        QVERIFY(j.reachHome());
        QTest::qWait(200); // the dashboard's cards fill in
        j.root->resize(1, 1);
        QTRY_COMPARE(j.root->size(), j.root->minimumSize());
        const QStringList homeTrouble = sidewaysTrouble(j.home);
        QVERIFY2(homeTrouble.isEmpty(), qPrintable(homeTrouble.join(QStringLiteral("; "))));
        QWidget *opened = j.open(control);
        QVERIFY2(opened, qPrintable(control));
        QTest::qWait(300); // the screen's first loads, and what they show
        j.root->resize(1, 1);
        QTRY_COMPARE(j.root->size(), j.root->minimumSize());
        QCOMPARE(opened->width(), j.root->width());
        const QStringList trouble = sidewaysTrouble(opened);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(QStringLiteral("; "))));
    }

    void dialogsCloseOnAClickBesideThem_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("prepare");
        QTest::newRow("About") << "sidebarAccount" << "aboutAppTile" << "aboutAppDialog" << "";
        QTest::newRow("data removal") << "sidebarAccount" << "requestRemovalButton" << "dataRemovalDialog" << "";
        // Only a store that holds study materials asks before replacing them.
        QTest::newRow("replace study materials")
            << "sidebarStudyMaterials" << "downloadButton" << "replaceDataDialog"
            << "INSERT INTO likely_questions (uuid, subject_id, class_level, exam_category, question_text, option_a, "
               "option_b, option_c, option_d, correct_option) "
               "SELECT 'journey-q', id, 'ss3', 'waec', 'Q?', 'a', 'b', 'c', 'd', 'A' FROM subjects LIMIT 1";
    }

    void dialogsCloseOnAClickBesideThem()
    {
        QFETCH(QString, control);
        QFETCH(QString, opener);
        QFETCH(QString, dialogName);
        QFETCH(QString, prepare);
        Journey j;
        auto launcher = std::make_shared<test::FakeUrlLauncher>();
        setUrlLauncher(launcher);
        QVERIFY(j.reachHome());
        if (!prepare.isEmpty())
            QVERIFY(test::await(db::AppDatabase::rawExecute(prepare)));
        QWidget *screen = j.open(control);
        QVERIFY(screen);
        QAbstractButton *button = nullptr;
        QTRY_VERIFY((button = screen->findChild<QAbstractButton *>(opener)) && button->isVisible() && button->isEnabled());
        if (!prepare.isEmpty()) // once the screen has read the store
            QTRY_COMPARE(button->text(), QStringLiteral("Check for Updates"));
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<QWidget> dialog;
        QTRY_VERIFY((dialog = j.root->findChild<QWidget *>(dialogName)) && dialog->isVisible());
        QVERIFY(!dialog->isWindow());

        // A press inside the dialog keeps it; presses come through the
        // window system, as real ones do.
        QTest::mouseClick(j.root->windowHandle(), Qt::LeftButton, {}, dialog->mapTo(j.root, QPoint(8, 8)));
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());

        // A press beside it.
        const QPoint beside = dialog->mapTo(j.root, QPoint(-12, -12));
        QVERIFY(j.root->rect().contains(beside));
        QTest::mouseClick(j.root->windowHandle(), Qt::LeftButton, {}, beside);
        QTRY_VERIFY(!dialog || !dialog->isVisible());

        // It counted as no: nothing was opened, nothing was downloaded.
        QTest::qWait(100);
        QVERIFY(launcher->checked.isEmpty());
        QCOMPARE(j.backend.count("POST", "/v1/sync/download-full"), 0);
        QCOMPARE(j.root->navigator()->top(), screen);
    }

    // The desktop of the test platform has no program for any link, as a
    // computer without a browser or mail program: its launch fails after
    // the launcher said it could open the link.
    void aLaunchTheDesktopRefusesIsSaidAndLogged_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        const QString demo = QStringLiteral("Could not open the demo request page");
        QTest::newRow("dashboard Learn More") << "" << QStringList{"promoLearnMore"} << demo << "Error opening demo request: ";
        QTest::newRow("Request a demo") << "sidebarFaq" << QStringList{"promoRequestDemo"} << demo
                                        << "Error opening demo request: ";
        QTest::newRow("data removal") << "sidebarAccount" << QStringList{"requestRemovalButton", "removalOpenWhatsApp"}
                                      << "Could not open WhatsApp. Please message us at +2348000000000"
                                      << "Error opening WhatsApp: ";
        QTest::newRow("contact by e-mail") << "sidebarSupport" << QStringList{"contactEmail"}
                                           << "Could not open an email app on this computer"
                                           << "Error opening support link: ";
    }

    void aLaunchTheDesktopRefusesIsSaidAndLogged()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, presses);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        // Never a real browser from a test.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        Journey j(QSize(1400, 800));
        QVERIFY(j.reachHome());
        QWidget *screen = control.isEmpty() ? j.home : j.open(control);
        QVERIFY(screen);
        for (const QString &name : presses) {
            QAbstractButton *button = nullptr;
            QTRY_VERIFY((button = j.root->findChild<QAbstractButton *>(name)) && button->isVisible());
            button->click();
        }
        QTRY_COMPARE(j.snacks()->currentText(), message);
        const QStringList lines = j.env.log.lines().filter(logged);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() > logged.size(), "the log line gives no reason");
    }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
