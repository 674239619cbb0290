#include "app/app_routes.h"
#include "shell/home_screen.h"
#include "support/test_env.h"

#include <QtTest>

using namespace tavimo;

class TestHomeRoute : public QObject {
    Q_OBJECT

private slots:
    void homeRouteBuildsTheDashboard()
    {
        test::TestEnv env;
        const ui::Navigator::Routes routes = app::appRoutes();
        QVERIFY(routes.contains(QStringLiteral("/home")));
        std::unique_ptr<QWidget> screen(routes.value(QStringLiteral("/home"))(QVariant()));
        QVERIFY(qobject_cast<shell::HomeScreen *>(screen.get()));
    }
};

QTEST_MAIN(TestHomeRoute)
#include "tst_home_route.moc"
