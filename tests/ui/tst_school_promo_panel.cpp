#include "support/fake_url_launcher.h"
#include "support/test_env.h"
#include "ui/school_promo_panel.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

#include <memory>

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
            QVERIFY(panel.grab().save(qEnvironmentVariable("TAVIMO_SCREENSHOTS") + "/promo_panel.png"));
    }

    void contactStripAndBadgeLineKeepTheirPlaces_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRun");
        QTest::addColumn<bool>("fullSize");
        // The full panel's columns, and the widths the dashboard's right-hand
        // column takes: its least (0 here: the card's own least width, which
        // the dashboard never goes below, from the smallest window to about
        // 1100 wide), and those of 1200, 1280 and 1366 wide windows.
        QTest::newRow("full panel, 320") << false << 320 << true << true;
        QTest::newRow("full panel, 340") << false << 340 << true << true;
        QTest::newRow("compact, least") << true << 0 << false << false;
        QTest::newRow("compact, 247") << true << 247 << false << false;
        QTest::newRow("compact, 279") << true << 279 << true << true;
        QTest::newRow("compact, 314") << true << 314 << true << true;
        QTest::newRow("compact, 320") << true << 320 << true << true;
    }

    // The telephone and the web address stand centred, side by side or one
    // under the other; "Recommended for schools" stays whole on one line
    // between its badge and the icon, on the badge's line, at every width
    // its column takes, in its full type where there is room for it.
    void contactStripAndBadgeLineKeepTheirPlaces()
    {
        QFETCH(bool, compact);
        QFETCH(int, width);
        QFETCH(bool, oneRun);
        QFETCH(bool, fullSize);
        QWidget host;
        std::unique_ptr<QWidget> panel(compact ? static_cast<QWidget *>(new CompactSchoolPromoPanel(&host))
                                               : new SchoolPromoPanel(&host));
        if (width == 0)
            width = panel->minimumSizeHint().width();
        // The badge line never leaves the dashboard's column narrower than
        // a small laptop's window gives it.
        QVERIFY2(!compact || panel->minimumSizeHint().width() <= 219, qPrintable(QString::number(panel->minimumSizeHint().width())));
        // The compact panel takes the height its column gives it, no more.
        panel->resize(width, compact ? panel->heightForWidth(width) : 1600);
        panel->show();
        QTest::qWait(20);
        QCOMPARE(panel->width(), width);
        const auto inCard = [&](const char *name) {
            auto *w = panel->findChild<QWidget *>(QString::fromLatin1(name));
            auto *card = panel->findChild<QWidget *>(QStringLiteral("promoProductCard"));
            return QRect(w->mapTo(card, QPoint(0, 0)), w->size());
        };
        const int cardWidth = panel->findChild<QWidget *>(QStringLiteral("promoProductCard"))->width();
        const QRect phone = inCard("promoPhone");
        const QRect web = inCard("promoWeb");
        QCOMPARE(phone.top() == web.top(), oneRun);
        const auto centred = [&](int left, int right) {
            return qAbs(left - (cardWidth - right - 1)) <= 1;
        };
        if (oneRun) {
            QVERIFY2(centred(phone.left(), web.right()), qPrintable(QStringLiteral("%1..%2 of %3").arg(phone.left()).arg(web.right()).arg(cardWidth)));
        } else {
            QVERIFY2(centred(phone.left(), phone.right()), qPrintable(QStringLiteral("%1..%2 of %3").arg(phone.left()).arg(phone.right()).arg(cardWidth)));
            QVERIFY2(centred(web.left(), web.right()), qPrintable(QStringLiteral("%1..%2 of %3").arg(web.left()).arg(web.right()).arg(cardWidth)));
        }

        const QRect badge = inCard("promoSponsoredBadge");
        const QRect icon = inCard("promoOpensElsewhere");
        auto *line = panel->findChild<QLabel *>(QStringLiteral("promoRecommended"));
        QCOMPARE(line->text(), QStringLiteral("Recommended for schools"));
        const QRect recommended = inCard("promoRecommended");
        // Between the badge and the icon, overlapping neither, inside the card.
        QVERIFY(recommended.left() > badge.right());
        QVERIFY(recommended.right() < icon.left());
        QVERIFY(icon.right() < cardWidth);
        // On the badge's line: the two share their middle, and the line is
        // one line high.
        QVERIFY2(qAbs(recommended.center().y() - badge.center().y()) <= 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(recommended.center().y()).arg(badge.center().y())));
        QVERIFY2(recommended.height() < 20, qPrintable(QString::number(recommended.height())));
        // Whole: the line has at least the room the whole text takes in its
        // smallest type (9 px), and its full type's where there is room.
        QFont smallest = line->font();
        smallest.setPixelSize(9);
        QVERIFY(line->minimumSizeHint().width() >= QFontMetrics(smallest).horizontalAdvance(line->text()));
        QVERIFY2(recommended.width() >= line->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(recommended.width()).arg(line->minimumSizeHint().width())));
        QCOMPARE(recommended.width() >= line->sizeHint().width(), fullSize);
        if (const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS"); !dir.isEmpty())
            QVERIFY(panel->grab().save(QStringLiteral("%1/promo_%2_%3.png").arg(dir, compact ? "compact" : "full").arg(width)));
    }
};

QTEST_MAIN(TestSchoolPromoPanel)
#include "tst_school_promo_panel.moc"
