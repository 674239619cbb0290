/*
 * Checks how icons are rendered from a name, colour, logical size and density. The tests sample
 * single pixels of the result for colour and transparency, compare pixel sizes with the density in
 * force, and follow a missing icon to its null result and log line. The last test reads the
 * licence text from the program's resources.
 */
#include "platform/logging.h"
#include "support/test_env.h"
#include "ui/material_icons.h"

#include <QFile>
#include <QImage>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::ui;

class TestMaterialIcons : public QObject {
    Q_OBJECT

private slots:
    void iconIsDrawnInTheAskedColourAtTheAskedDensity()
    {
        // 24 logical pixels at density 2.0 give a 48 by 48 pixmap, so the points sampled below are
        // in device pixels.
        const QPixmap pixmap = materialPixmap(QStringLiteral("check_circle"), QColor(0x4C, 0xAF, 0x50), 24, 2.0);
        QCOMPARE(pixmap.size(), QSize(48, 48));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        const QImage image = pixmap.toImage();
        // The ring of the circle is drawn; its corner stays transparent.
        QCOMPARE(image.pixelColor(24, 4).rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // Run once more on a double-density screen (see CMakeLists.txt).
    void iconIsDrawnForTheScreensDensityByDefault()
    {
        // Without the variable the expected density is 1.0 and the icon 24 by 24; with a factor of
        // 2 it is 48 by 48.
        const qreal density = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
        QCOMPARE(qApp->devicePixelRatio(), density);
        const QPixmap pixmap = materialPixmap(QStringLiteral("check_circle"), Qt::black, 24);
        QCOMPARE(pixmap.devicePixelRatio(), density);
        QCOMPARE(pixmap.size(), QSize(24, 24) * density);
        const QPixmap fromIcon = materialIcon(QStringLiteral("check_circle"), Qt::black, 24).pixmap(QSize(24, 24), density);
        QCOMPARE(fromIcon.size(), QSize(24, 24) * density);
    }

    void otherStylesAreReachableByTheirFolder()
    {
        // Scaling back to 24 by 24 keeps the sample point (6, 12) on the same spot of the drawing
        // whatever the screen's density.
        const QImage filled = materialPixmap(QStringLiteral("help"), Qt::black, 24).toImage().scaled(24, 24);
        const QImage outlined = materialPixmap(QStringLiteral("outlined/help_outline"), Qt::black, 24).toImage().scaled(24, 24);
        QVERIFY(!filled.isNull());
        QVERIFY(!outlined.isNull());
        // Filled is solid at the centre's left; the outline is hollow there.
        QVERIFY(filled.pixelColor(6, 12).alpha() > 200);
        QVERIFY(outlined.pixelColor(6, 12).alpha() < 50);
    }

    void unknownIconIsNullAndLogged()
    {
        // The capture must exist before the lookups, whose message it checks.
        test::LogCapture log;
        QVERIFY(materialPixmap(QStringLiteral("no_such_icon"), Qt::black, 24).isNull());
        QVERIFY(materialIcon(QStringLiteral("no_such_icon"), Qt::black).isNull());
        QVERIFY(log.contains(QStringLiteral("Icon not found: no_such_icon")));
    }

    void licenceIsShippedWithTheProgram()
    {
        QFile licence(QStringLiteral(":/material/LICENSE"));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        QVERIFY(licence.readAll().contains("Apache License"));
    }
};

QTEST_MAIN(TestMaterialIcons)
#include "tst_material_icons.moc"
