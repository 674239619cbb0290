/*
 * Pushes named routes from the application's route table onto a navigator and checks which screen
 * ends on top and what it took from its arguments. Each test starts with a new environment and a
 * navigator holding one plain widget, so a refused push shows as a depth still at 1.
 */
#include "support/test_env.h"

#include "app/app_routes.h"
#include "results/answer_review_screen.h"
#include "results/results_history_screen.h"
#include "results/session_result_screen.h"
#include "ui/navigator.h"
#include "ui/route_args.h"

#include <QtTest>

using namespace tavimo;

class TestResultRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> env;
    std::unique_ptr<ui::Navigator> nav;

private slots:
    void init()
    {
        env = std::make_unique<test::TestEnv>();
        nav = std::make_unique<ui::Navigator>();
        nav->setRoutes(app::appRoutes());
        nav->push(new QWidget);
    }
    void cleanup()
    {
        // The navigator goes before the environment it was built in, the reverse of init().
        nav.reset();
        env.reset();
    }

    void reviewRouteTakesSessionAndFilter()
    {
        QVERIFY(nav->pushNamed("/practice-review", QVariant::fromValue(ui::SessionRouteArgs{7, QStringLiteral("wrong")})));
        auto *review = qobject_cast<results::AnswerReviewScreen *>(nav->top());
        QVERIFY(review);
        QCOMPARE(review->sessionId(), 7);
        QCOMPARE(review->filter(), std::optional<QString>(QStringLiteral("wrong")));
        // A map serves as well as the struct. This second review lies on top of the first, and
        // with no "filter" key its filter is empty rather than "wrong".
        QVERIFY(nav->pushNamed("/practice-review", QVariantMap{{"sessionId", 8}}));
        QVERIFY(!qobject_cast<results::AnswerReviewScreen *>(nav->top())->filter());
    }

    void resultRouteIgnoresTheFilter()
    {
        QVERIFY(nav->pushNamed("/practice-results", QVariantMap{{"sessionId", 7}, {"filter", "correct"}}));
        auto *result = qobject_cast<results::SessionResultScreen *>(nav->top());
        QVERIFY(result);
        QCOMPARE(result->sessionId(), 7);
    }

    void sessionRoutesNeedAnIntegerSessionId_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("args");
        // Two routes with four bad arguments each make eight rows. The text "7" is refused though
        // it would convert to a number, and so is a bare 7 outside a map.
        for (const char *route : {"/practice-results", "/practice-review"}) {
            QTest::addRow("%s none", route) << route << QVariant();
            QTest::addRow("%s missing", route) << route << QVariant(QVariantMap{{"filter", "wrong"}});
            QTest::addRow("%s text", route) << route << QVariant(QVariantMap{{"sessionId", "7"}});
            QTest::addRow("%s plain int", route) << route << QVariant(7);
        }
    }
    void sessionRoutesNeedAnIntegerSessionId()
    {
        QFETCH(QString, route);
        QFETCH(QVariant, args);
        QVERIFY(!nav->pushNamed(route, args));
        QCOMPARE(nav->depth(), 1);
    }

    void resultsRouteOpensTheHistory()
    {
        QVERIFY(nav->pushNamed("/results"));
        QVERIFY(qobject_cast<results::ResultsHistoryScreen *>(nav->top()));
    }
};

QTEST_MAIN(TestResultRoutes)
#include "tst_result_routes.moc"
