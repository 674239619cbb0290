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
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << QSize(1280, 800);
        QTest::newRow("just fits") << QRect(0, 0, 1296, 848) << QSize(1280, 800);
        QTest::newRow("laptop with a panel") << QRect(0, 28, 1366, 740) << QSize(1280, 692);
        QTest::newRow("narrow") << QRect(0, 0, 1024, 900) << QSize(1008, 800);
        QTest::newRow("tiny") << QRect(0, 0, 600, 400) << QSize(800, 480);
        QTest::newRow("no screen") << QRect() << QSize(1280, 800);
    }
    void firstSizeFitsTheAvailableArea()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QCOMPARE(firstWindowSize(area), size);
    }

    void windowOpensWithinASmallScreen()
    {
        test::TestEnv env;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area.size(), QSize(1366, 768));
        AppRoot root(new QLabel(QStringLiteral("first")));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QCOMPARE(root.size(), QSize(1280, 720));
        QVERIFY(area.contains(QRect(area.topLeft(), root.frameGeometry().size())));
    }
};

// A 1366×768 virtual screen, the size of a common laptop's.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowSize test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_size.moc"
