/*
 * Looks up three paths in the app's route table, builds each screen from an empty argument and
 * checks its class. The account and chat tests also wait on the screen's loading before they
 * return.
 */
#include "app/app_routes.h"
#include "community/chat_list_screen.h"
#include "shell/account_screen.h"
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
        // For a missing key value() gives a default-constructed entry, so the key is checked
        // before that entry is called.
        QVERIFY(routes.contains(QStringLiteral("/home")));
        // Declared after env, so the screen is destroyed first, while the environment still
        // exists.
        std::unique_ptr<QWidget> screen(routes.value(QStringLiteral("/home"))(QVariant()));
        QVERIFY(qobject_cast<shell::HomeScreen *>(screen.get()));
    }

    void accountRouteBuildsTheAccountPage()
    {
        test::TestEnv env;
        const ui::Navigator::Routes routes = app::appRoutes();
        QVERIFY(routes.contains(QStringLiteral("/account")));
        std::unique_ptr<QWidget> screen(routes.value(QStringLiteral("/account"))(QVariant()));
        QVERIFY(qobject_cast<shell::AccountScreen *>(screen.get()));
        // Let its loads finish before the database closes: no account row yet.
        QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("accountError"))->isVisibleTo(screen.get()));
    }

    void chatRouteBuildsTheChatOnItsList()
    {
        test::TestEnv env;
        const ui::Navigator::Routes routes = app::appRoutes();
        QVERIFY(routes.contains(QStringLiteral("/chat")));
        std::unique_ptr<QWidget> screen(routes.value(QStringLiteral("/chat"))(QVariant()));
        // The cast gives null for another class, so it is checked before use.
        auto *chat = qobject_cast<community::ChatScreen *>(screen.get());
        QVERIFY(chat);
        QVERIFY(chat->showConversationList());
        QTRY_VERIFY(!chat->isLoadingConversations());
    }
};

// Supplies the application object, which must exist before a widget is built.
QTEST_MAIN(TestHomeRoute)
#include "tst_home_route.moc"
