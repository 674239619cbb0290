/*
 * Checks the size a first window gets and whether it opens maximized, first as plain calculations
 * on rectangles and then with real windows on the offscreen platform. main() lays out the virtual
 * screens before the QApplication exists, and the window tests depend on those screens and their
 * order.
 */
#include "app/app_root.h"
#include "support/test_env.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::app;

class TestWindowSize : public QObject {
    Q_OBJECT

private slots:
    void firstSizeFitsTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximized");
        // The expected sizes leave 16 of the width and 48 of the height free, within 800x480 and
        // 1280x800. An area of 1366x740 gives 1350, cut to 1280, by 692; for 600x400 the lower
        // limit wins. Where 1280x800 plus the margins doesn't fit, the window opens maximized, but
        // an empty area counts as no screen and keeps the usual size.
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << QSize(1280, 800) << false;
        QTest::newRow("just fits") << QRect(0, 0, 1296, 848) << QSize(1280, 800) << false;
        QTest::newRow("laptop with a panel") << QRect(0, 28, 1366, 740) << QSize(1280, 692) << true;
        QTest::newRow("narrow") << QRect(0, 0, 1024, 900) << QSize(1008, 800) << true;
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QSize(1008, 720) << true;
        QTest::newRow("tiny") << QRect(0, 0, 600, 400) << QSize(800, 480) << true;
        QTest::newRow("no screen") << QRect() << QSize(1280, 800) << false;
    }
    void firstSizeFitsTheAvailableArea()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(bool, maximized);
        QCOMPARE(firstWindowSize(area), size);
        QCOMPARE(opensMaximized(area), maximized);
    }

    void windowOpensWithinASmallScreen()
    {
        test::TestEnv env;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Stops here when the layout from main() isn't in effect, since the size below is worked
        // out from it: 768 - 48 = 720.
        QCOMPARE(area.size(), QSize(1366, 768));
        AppRoot root(new QLabel(QStringLiteral("first")));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QCOMPARE(root.size(), QSize(1280, 720));
        QVERIFY(area.contains(QRect(area.topLeft(), root.frameGeometry().size())));
    }

    void firstWindowFillsAScreenSmallerThanItsUsualSize_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QSize>("restored");
        // The number is an index into QGuiApplication::screens(), in the order of the JSON in
        // main().
        QTest::newRow("1366x768 laptop") << 0 << QSize(1280, 720);
        QTest::newRow("1024x768") << 1 << QSize(1008, 720);
    }
    // As the program opens its window: maximized, inside the free area of
    // the screen it opens on, and restored to a size that fits it too.
    void firstWindowFillsAScreenSmallerThanItsUsualSize()
    {
        QFETCH(int, screen);
        QFETCH(QSize, restored);
        test::TestEnv env;
        QScreen *on = QGuiApplication::screens().at(screen);
        const QRect area = on->availableGeometry();
        AppRoot root(new QLabel(QStringLiteral("first")));
        root.setScreen(on);
        root.move(area.topLeft());
        root.showFirstTime();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(root.isMaximized());
        QCOMPARE(root.screen(), on);
        // Retried, as the geometry may settle a little later. On the laptop the width must exceed
        // 1334, which the restored 1280 would not.
        QTRY_VERIFY2(area.contains(root.frameGeometry()) && root.width() > area.width() - 32,
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(root.frameGeometry().x()).arg(root.frameGeometry().y())
                                    .arg(root.frameGeometry().width()).arg(root.frameGeometry().height())));
        root.showNormal();
        QTRY_COMPARE(root.size(), restored);
    }
};

// Two virtual screens: a common laptop's, 1366×768, and a small one beside it.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                               {"name": "small", "x": 1366, "y": 0, "width": 1024, "height": 768,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // The QApplication constructor loads the platform plugin, so the variable and the closed file
    // must be ready before it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowSize test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_size.moc"
