/*
 * Starts the application's root offline and follows it from the splash screen to the home screen.
 * Preferences file, connectivity and time scale are set outside the root, so they are in place
 * before it is built and put back after it is deleted.
 */
#include "account/splash_screen.h"
#include "app/app_root.h"
#include "app/app_routes.h"
#include "support/fake_connectivity.h"
#include "support/test_env.h"
#include "account/device_identity.h"
#include "ui/navigator.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;

class TestStartGate : public QObject {
    Q_OBJECT

private slots:
    void windowOpensOnTheGateAndEndsOnHome()
    {
        test::TestEnv env;
        QTemporaryDir prefs;
        account::setPreferencesFile(prefs.filePath("preferences.ini"));
        auto net = std::make_shared<test::FakeConnectivity>();
        net->kinds = {"none"}; // offline: the gate creates the local account, no request is made
        account::setConnectivity(net);
        account::SplashScreen::setTimeScale(0.05);

        QVERIFY(app::appRoutes().contains("/home"));
        QPointer<app::AppRoot> root = new app::AppRoot;
        QCOMPARE(root->navigator()->top()->objectName(), QStringLiteral("splashScreen"));
        QTRY_COMPARE_WITH_TIMEOUT(root->navigator()->top()->objectName(), QStringLiteral("homeScreen"), 5000);
        // A depth of 1 shows that home took the splash screen's place; home pushed on top of it
        // would give 2.
        QCOMPARE(root->navigator()->depth(), 1);
        delete root;

        account::SplashScreen::setTimeScale(1.0);
        account::setConnectivity(nullptr);
        account::setPreferencesFile({});
    }
};

QTEST_MAIN(TestStartGate)
#include "tst_start_gate.moc"
