#include "account/device_identity.h"
#include "account/splash_screen.h"
#include "app/app_root.h"
#include "support/fake_backend.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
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

} // namespace

class TestJourney : public QObject {
    Q_OBJECT

private slots:
    void everyMenuEntryAndHeaderButtonLeadsToAScreenAndBack_data()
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

    void everyMenuEntryAndHeaderButtonLeadsToAScreenAndBack()
    {
        QFETCH(QString, control);
        QFETCH(QString, screen);
        test::TestEnv env;
        QTemporaryDir prefs;
        account::setPreferencesFile(prefs.filePath("preferences.ini"));
        FakeBackend backend;
        QVERIFY(test::pointApiAt(prefs.path(), backend.baseUrl()));
        const QJsonObject empty{{"success", true}, {"data", QJsonArray()}};
        for (const char *route : {"/v1/conversations", "/v1/groups/available", "/v1/notifications"})
            backend.on("GET", QString::fromLatin1(route), FakeBackend::json(200, empty));
        // The gate starts offline and makes the local account; the screens
        // then find the connection back and ask the fake backend.
        auto net = std::make_shared<test::FakeConnectivity>();
        net->kinds = {"none"};
        account::setConnectivity(net);
        account::SplashScreen::setTimeScale(0.05);

        QPointer<app::AppRoot> root = new app::AppRoot;
        root->resize(1366, 768);
        root->show();
        QTRY_COMPARE_WITH_TIMEOUT(root->navigator()->top()->objectName(), QStringLiteral("homeScreen"), 5000);
        QWidget *home = root->navigator()->top();
        net->kinds = {"wifi"};
        env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("tok"));

        // A header button stands in a holder with its badge.
        QWidget *holder = home->findChild<QWidget *>(control);
        QVERIFY2(holder && holder->isVisibleTo(home), qPrintable(control));
        auto *button = qobject_cast<QAbstractButton *>(holder);
        if (!button)
            button = holder->findChild<QAbstractButton *>();
        QVERIFY(button);
        button->click();
        QTRY_COMPARE(root->navigator()->depth(), 2);
        QWidget *opened = root->navigator()->top();
        QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), screen);
        QTest::qWait(100); // let the screen's first loads run
        QAbstractButton *back = wayBack(opened);
        QVERIFY2(back, "the screen offers no way back");
        back->click();
        QTRY_COMPARE(root->navigator()->depth(), 1);
        QCOMPARE(root->navigator()->top(), home);

        delete root;
        account::SplashScreen::setTimeScale(1.0);
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
    }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
