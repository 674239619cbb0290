#include "results/results_history_screen.h"
#include "shell/history_notice_banner.h"
#include "support/damaged_store.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QtTest>

using namespace tavimo;

namespace {
const QString kNoticeStart = QStringLiteral("Your earlier practice history could not be opened, so a new one was started.");
} // namespace

// A damaged page met while the window is up, by a screen loading from it.
class TestLateSetAside : public QObject {
    Q_OBJECT

private slots:
    void damageMetByTheResultsIsToldAtOnceAndTheResultsLoadAgain()
    {
        test::TestEnv env;
        test::writeHistory(30);
        QVERIFY(test::damagePageHolding(env, QStringLiteral("UPDATE practice_setups SET num_questions = 2 WHERE id = 1")));

        QMainWindow window;
        auto *nav = new ui::Navigator;
        window.setCentralWidget(nav);
        auto *snacks = new ui::SnackBarHost(&window);
        window.resize(1280, 800);
        // The dashboard's banner, beneath the screen the learner is on.
        auto *dashboard = new QWidget;
        auto *banner = new shell::HistoryNoticeBanner;
        (new QVBoxLayout(dashboard))->addWidget(banner);
        nav->push(dashboard);
        window.show();
        QTest::qWait(50);
        QVERIFY(!banner->isVisible());

        auto *screen = new results::ResultsHistoryScreen;
        nav->push(screen);
        // Its first load meets the damaged page; the file is set aside, its
        // readable rows saved, and the screen loads again from the new file.
        QTRY_COMPARE_WITH_TIMEOUT(screen->history().size(), 30, 20000);
        QCOMPARE(test::asideFiles(env).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(snacks->currentText().startsWith(kNoticeStart), 5000);
        if (!qEnvironmentVariableIsEmpty("TAVIMO_SCREENSHOTS")) {
            QTest::qWait(400);
            QVERIFY(window.grab().save(qEnvironmentVariable("TAVIMO_SCREENSHOTS") + "/late_set_aside.png"));
        }

        // Back on the dashboard the banner holds the same notice.
        nav->pop();
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->findChild<QLabel *>("historyNoticeText")->text(), snacks->currentText());
    }
};

QTEST_MAIN(TestLateSetAside)
#include "tst_late_set_aside.moc"
