#include "support/fake_url_launcher.h"
#include "support/test_env.h"
#include "ui/school_promo_panel.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::ui;
using tavimo::test::FakeUrlLauncher;

namespace {

// A window with a snack-bar host and one screen holding a full panel.
struct Window {
    QMainWindow window;
    SnackBarHost *snacks;
    QWidget *screen;
    SchoolPromoPanel *panel;
    Window()
    {
        window.resize(900, 700);
        snacks = new SnackBarHost(&window);
        screen = new QWidget;
        panel = new SchoolPromoPanel(screen, screen);
        window.setCentralWidget(screen);
        window.show();
    }
    QPushButton *button(const char *name) { return panel->findChild<QPushButton *>(name); }
};

const QString kCouldNotOpen = QStringLiteral("Could not open the demo request page");

} // namespace

class TestSchoolPromoPanel : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeUrlLauncher> launcher;

private slots:
    void init()
    {
        launcher = std::make_shared<FakeUrlLauncher>();
        setUrlLauncher(launcher);
    }
    void cleanup() { setUrlLauncher(nullptr); }

    void demoRequestOutcomes_data()
    {
        QTest::addColumn<bool>("can");
        QTest::addColumn<QString>("canError");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("snackBar");
        QTest::addColumn<QString>("logged");
        QTest::newRow("opens the page") << true << "" << true << false << "";
        QTest::newRow("no handler for web links") << false << "" << false << true << "";
        QTest::newRow("launcher fails") << false << "no launcher" << false << true << "Error opening demo request: no launcher";
    }

    void demoRequestOutcomes()
    {
        QFETCH(bool, can);
        QFETCH(QString, canError);
        QFETCH(bool, opens);
        QFETCH(bool, snackBar);
        QFETCH(QString, logged);
        test::LogCapture log;
        launcher->canAnswer = {can, canError};
        Window w;
        QTest::mouseClick(w.button("promoRequestDemo"), Qt::LeftButton);
        QCOMPARE(launcher->checked.value(0), QUrl("https://www.example.com/demo-request"));
        QCOMPARE(launcher->opened.size(), opens ? 1 : 0);
        QCOMPARE(w.snacks->currentText(), snackBar ? kCouldNotOpen : QString());
        QCOMPARE(log.lines(), logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    void quickTapsQueueTheirSnackBars()
    {
        launcher->canAnswer = {false, {}};
        Window w;
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(w.button("promoLearnMore"), Qt::LeftButton);
        QCOMPARE(w.snacks->currentText(), kCouldNotOpen);
        QCOMPARE(w.snacks->pendingCount(), 2);
    }

    void aClosedHostShowsNothing()
    {
        launcher->canAnswer = {false, {}};
        launcher->delayMs = 50;
        Window w;
        QTest::mouseClick(w.button("promoLearnMore"), Qt::LeftButton);
        delete w.screen; // the host goes away while the launcher is still checking
        QTest::qWait(120);
        QCOMPARE(w.snacks->currentText(), QString());
    }

    void columnFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1199 of 1200") << 1200 << 1199 << false;
        QTest::newRow("1200 of 1200") << 1200 << 1200 << true;
        QTest::newRow("999 of 1000") << 1000 << 999 << false;
        QTest::newRow("1000 of 1000") << 1000 << 1000 << true;
        QTest::newRow("always, narrow") << 0 << 700 << true;
    }

    void columnFollowsTheWindowWidth()
    {
        QFETCH(int, threshold);
        QFETCH(int, width);
        QFETCH(bool, shown);
        QMainWindow window;
        auto *host = new SideColumnHost(new QLabel("content"), threshold);
        window.setCentralWidget(host);
        window.resize(width, 800);
        window.show();
        QCOMPARE(host->isPanelShown(), shown);
        if (shown) {
            QCOMPARE(host->findChild<QWidget *>("promoColumn")->width(), SideColumnHost::kColumnWidth);
            host->setPanelAllowed(false); // e.g. while the screen is loading
            QVERIFY(!host->isPanelShown());
        }
        window.resize(1600, 800);
        host->setPanelAllowed(true);
        QVERIFY(host->isPanelShown());
    }

    void panelShowsItsFixedContent()
    {
        QWidget host;
        SchoolPromoPanel panel(&host);
        QStringList texts;
        for (auto *l : panel.findChildren<QLabel *>())
            texts << l->text();
        for (const char *t : {"SPONSORED", "Recommended for schools", "Quillora School Management System",
                              "Everything your school needs, in one place:", "Library & inventory management",
                              "Trusted by schools nationwide", "Why schools choose Quillora", "4.9", "from 200+ schools",
                              "Need more info?", "0800 000 0000", "www.example.com"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // Without the logo asset the tile shows the drawn school icon.
        QVERIFY(!panel.findChild<QLabel *>("promoLogoTile")->pixmap().isNull());
        CompactSchoolPromoPanel compact(&host);
        QVERIFY(compact.findChild<QPushButton *>("promoLearnMore"));
        QVERIFY(!compact.findChild<QPushButton *>("promoRequestDemo"));
        panel.resize(320, 1400);
        panel.show();
        // Nothing may stick out of the 320-wide column.
        QVERIFY2(panel.widget()->minimumSizeHint().width() <= 320, qPrintable(QString::number(panel.widget()->minimumSizeHint().width())));
        if (!qEnvironmentVariableIsEmpty("TAVIMO_SCREENSHOTS"))
            panel.grab().save(qEnvironmentVariable("TAVIMO_SCREENSHOTS") + "/promo_panel.png");
    }
};

QTEST_MAIN(TestSchoolPromoPanel)
#include "tst_school_promo_panel.moc"
