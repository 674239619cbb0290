/*
 * Checks the application window and its start-up by what they leave behind: the look of the first
 * frame, whether the database is open, and the lines in the log. Each test makes its own TestEnv
 * before anything else, and the tests that judge the log clear it just before the step in
 * question, so that earlier lines don't count. Coroutines are run to their end with QCoro::waitFor
 * before the results are read.
 */
#include "app/app_root.h"
#include "app/startup.h"
#include "database/app_database.h"
#include "platform/env_settings.h"
#include "support/test_env.h"
#include "ui/app_theme.h"
#include "ui/navigator.h"

#include <QPointer>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::app;
using tavimo::test::TestEnv;

class TestAppRoot : public QObject {
    Q_OBJECT

private slots:
    void frameHasTitleThemeAndFirstScreen()
    {
        TestEnv env;
        // Set before the window is built, because a widget takes the default locale when it is
        // constructed. Were AppRoot not to choose its own, the comparisons with US English below
        // would meet French.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); // a machine set to French
        AppRoot root;
        QCOMPARE(root.windowTitle(), QStringLiteral("Tavimo (Desktop)"));
        QCOMPARE(root.navigator()->depth(), 1);
        QCOMPARE(root.palette().color(QPalette::Highlight), ui::colors::kPrimary);
        QCOMPARE(root.palette().color(QPalette::Window), QColor(Qt::white));
        const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(root.locale(), usEnglish);
        QCOMPARE(root.navigator()->top()->locale(), usEnglish);
        root.resize(900, 600);
        const QImage shot = root.grab().toImage();
        QVERIFY(!shot.isNull());
    }

    void closingTheWindowClosesTheDatabaseFirst()
    {
        TestEnv env;
        QVERIFY(QCoro::waitFor(db::AppDatabase::getDatabase()).ok());
        // On the heap and behind a QPointer, since the window deletes itself some time after
        // close(); the pointer turning null is how the test sees it.
        QPointer<AppRoot> root = new AppRoot;
        root->show();
        env.log.clear();
        root->close();
        // No event loop runs between close() and this line, so the database has to be shut by the
        // time close() returns, not later.
        QVERIFY(!db::AppDatabase::isOpen());
        QCOMPARE(env.log.lines(), (QStringList{"Window close requested - encrypting database before exit", "Database closed"}));
        QTRY_VERIFY(root.isNull());

        // A reply that arrives after the close (a late sign-in answer)
        // finds the database closed for good instead of opening it again.
        env.log.clear();
        QVERIFY(!QCoro::waitFor(db::AppDatabase::rawQuery("SELECT count(*) FROM users")).ok());
        QVERIFY(!db::AppDatabase::isOpen());
        QVERIFY(!env.log.contains("Database ready for use"));
    }

    void onlyPausedAndDetachedCloseTheDatabase_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("closes");
        QTest::newRow("resumed") << int(LifecycleState::Resumed) << false;
        QTest::newRow("inactive") << int(LifecycleState::Inactive) << false;
        QTest::newRow("hidden") << int(LifecycleState::Hidden) << false;
        QTest::newRow("paused") << int(LifecycleState::Paused) << true;
        QTest::newRow("detached") << int(LifecycleState::Detached) << true;
    }

    void onlyPausedAndDetachedCloseTheDatabase()
    {
        QFETCH(int, state);
        QFETCH(bool, closes);
        TestEnv env;
        QVERIFY(QCoro::waitFor(db::AppDatabase::getDatabase()).ok());
        AppRoot root;
        env.log.clear();
        root.onLifecycleChange(LifecycleState(state));
        QCOMPARE(db::AppDatabase::isOpen(), !closes);
        if (closes)
            QCOMPARE(env.log.lines().first(), "App lifecycle: " + lifecycleName(LifecycleState(state)) + " - closing/encrypting database");
        QCOMPARE(lifecycleFromQt(Qt::ApplicationSuspended), LifecycleState::Paused);
    }

    void startupGoesOnPastEveryFailure()
    {
        TestEnv env;
        EnvSettings::reset();
        env.keys->failReads = true; // the database cannot be opened
        QCoro::waitFor(runStartup());
        const QStringList lines = env.log.lines();
        QVERIFY(lines.first().startsWith("Warning: Could not load .env file: "));
        // Two steps report the failed opening under the same prefix, and neither ends the
        // start-up: the maths renderer is still warmed up after them.
        QCOMPARE(lines.filter("Error initializing database: ").size(), 2);
        QVERIFY(!lines.contains("Practice data retention check complete"));
        QVERIFY(mathRendererWarmedUp());

        // The second run in the same process shows that a failed opening does not stick: once the
        // keys can be read, the same call opens the database.
        env.keys->failReads = false;
        env.log.clear();
        QCoro::waitFor(runStartup());
        QVERIFY(env.log.inOrder({"Database ready for use", "Database initialized successfully",
                                 "Purged practice data older than 30 days (0 sessions)",
                                 "Practice data retention check complete"}));
    }
};

QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
