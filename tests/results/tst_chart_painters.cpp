#include "results/chart_painters.h"
#include "results/chart_view.h"
#include "ui/app_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace tavimo::results;

namespace {

const QList<QColor> kPalette{Qt::red, Qt::green, Qt::blue};

template <typename Painter>
QImage render(const Painter &painter, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QSizeF(w, h));
    return image;
}

// The pixel at `radius` from the centre, `clock` hours round from 12.
QColor at(const QImage &image, double clock, double radius)
{
    const double a = clock / 12.0 * 2 * M_PI;
    return image.pixelColor(int(image.width() / 2 + radius * std::sin(a)), int(image.height() / 2 - radius * std::cos(a)));
}

// The box of the grey or black (text) pixels inside `area`.
QRect greyInk(const QImage &image, const QRect &area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 200 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

SliceValues slices(QList<int> values)
{
    return std::make_shared<const QList<int>>(std::move(values));
}

} // namespace

class TestChartPainters : public QObject {
    Q_OBJECT

private slots:
    void oneShareIsAWholeRingAroundAWhiteHole()
    {
        const QImage img = render(SubjectDistributionDonutPainter(slices({5}), kPalette), 300, 150);
        for (double clock : {0.0, 3.0, 6.0, 9.0})
            QCOMPARE(at(img, clock, 50), QColor(Qt::red));
        QCOMPARE(at(img, 0, 0), QColor(Qt::white));
        QCOMPARE(at(img, 0, 30), QColor(Qt::white)); // inside the hole of 36.54
        QCOMPARE(at(img, 0, 40), QColor(Qt::red));   // ring runs from 36.54 to 63
        QCOMPARE(at(img, 0, 66), QColor(Qt::white));
    }

    void slicesRunClockwiseFromTwelve()
    {
        // 3 and 1: the first slice from 12 round to 9 o'clock, the second from 9 back to 12.
        const QImage img = render(SubjectDistributionDonutPainter(slices({3, 1}), kPalette), 300, 150);
        for (double clock : {1.0, 4.0, 7.0, 8.5})
            QCOMPARE(at(img, clock, 50), QColor(Qt::red));
        for (double clock : {9.5, 11.0})
            QCOMPARE(at(img, clock, 50), QColor(Qt::green));
    }

    void coloursRepeatAfterThePaletteEnds()
    {
        QList<int> eleven(11, 1);
        const QImage img = render(SubjectDistributionDonutPainter(slices(eleven), kPalette), 300, 150);
        // Slice i covers 12/11 hours from i * 12/11; slice 3 takes colour 0, slice 10 colour 1.
        QCOMPARE(at(img, 3.5 * 12.0 / 11, 50), QColor(Qt::red));
        QCOMPARE(at(img, 10.5 * 12.0 / 11, 50), QColor(Qt::green));
    }

    void performanceRingIsSmallerAndSkipsZeroTotals()
    {
        const QImage img = render(SubjectPerformanceDonutPainter(slices({0, 2}), kPalette), 300, 150);
        QCOMPARE(at(img, 0, 45), QColor(Qt::green)); // radius 52.5, hole 31.5
        QCOMPARE(at(img, 0, 28), QColor(Qt::white));
        QCOMPARE(at(img, 0, 56), QColor(Qt::white));
        const QImage none = render(SubjectPerformanceDonutPainter(slices({0, 0}), kPalette), 300, 150);
        const QImage empty = render(SubjectPerformanceDonutPainter(slices({}), kPalette), 300, 150);
        QImage white(300, 150, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QCOMPARE(none, white);
        QCOMPARE(empty, white);
    }

    void trendPointsSpanTheAreaFromHighToLow()
    {
        const auto values = std::make_shared<const QList<double>>(QList<double>{40, 80});
        const ProgressTrendLinePainter painter(values, 80, 40, 200);
        QCOMPARE(painter.pointAt(0, 440), QPointF(20, 220));
        QCOMPARE(painter.pointAt(1, 440), QPointF(420, 20));
        const QImage img = render(painter, 440, 240);
        QCOMPARE(img.pixelColor(420, 20), tavimo::ui::colors::kDeepPurple); // the point's centre
        QCOMPARE(img.pixelColor(220, 120), tavimo::ui::colors::kDeepPurple); // on the line
        // Under the line: the purple shade at 10% over white.
        const QColor shade = img.pixelColor(300, 200);
        QVERIFY(shade.red() > 230 && shade.blue() > 240 && shade.green() < 245);
        QCOMPARE(img.pixelColor(300, 10), QColor(Qt::white)); // above the line
        // Session labels stand below the band.
        bool labelInk = false;
        for (int x = 12; x < 24; ++x)
            for (int y = 226; y < 238; ++y)
                labelInk |= img.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(labelInk);
    }

    void trendLabelsStandWhereTextLaidOutThereWould()
    {
        // Two high points with a low one between keep the labels of the
        // high ones clear of the line.
        const auto values = std::make_shared<const QList<double>>(QList<double>{80, 40, 79.5});
        const ProgressTrendLinePainter painter(values, 80, 40, 200);
        const QImage img = render(painter, 440, 240);
        QFont valueFont; // a painter on a picture starts with the default font
        valueFont.setPixelSize(9);
        QFont sessionFont = valueFont;
        valueFont.setWeight(QFont::DemiBold);
        const struct {
            QPointF topLeft;
            QString text;
            QFont font;
        } labels[] = {
            {{20 - 15, 20 - 20}, QStringLiteral("80%"), valueFont},
            {{420 - 15, painter.pointAt(2, 440).y() - 20}, QStringLiteral("80%"), valueFont}, // 79.5 rounds up
            {{20 - 8, 225}, QStringLiteral("S1"), sessionFont},
            {{220 - 8, 225}, QStringLiteral("S2"), sessionFont},
            {{420 - 8, 225}, QStringLiteral("S3"), sessionFont},
        };
        for (const auto &label : labels) {
            QImage expected(440, 240, QImage::Format_ARGB32);
            expected.fill(Qt::white);
            {
                QPainter p(&expected);
                p.setFont(label.font);
                p.setPen(Qt::black);
                p.drawText(label.topLeft + QPointF(0, QFontMetricsF(label.font).ascent()), label.text);
            }
            const QRect around = QRectF(label.topLeft - QPointF(4, 4), QSizeF(40, 20)).toRect() & img.rect();
            const QRect drawn = greyInk(img, around);
            const QRect laidOut = greyInk(expected, around);
            QVERIFY2(!drawn.isEmpty(), qPrintable(label.text));
            QVERIFY2(std::abs(drawn.left() - laidOut.left()) <= 1 && std::abs(drawn.top() - laidOut.top()) <= 1
                         && std::abs(drawn.right() - laidOut.right()) <= 1
                         && std::abs(drawn.bottom() - laidOut.bottom()) <= 1,
                     qPrintable(label.text));
        }
    }

    void equalValuesLieOnTheTopLine()
    {
        const auto values = std::make_shared<const QList<double>>(QList<double>{50, 50, 50});
        const ProgressTrendLinePainter painter(values, 50, 50, 200);
        QCOMPARE(painter.pointAt(1, 440).y(), 20.0);
        const QImage img = render(painter, 440, 240);
        QCOMPARE(img.pixelColor(120, 20), tavimo::ui::colors::kDeepPurple);
        QVERIFY(img.pixelColor(120, 210) != QColor(Qt::white)); // shaded down to 220
    }

    void aSingleValueDrawsNothing()
    {
        const auto values = std::make_shared<const QList<double>>(QList<double>{66.5});
        const QImage img = render(ProgressTrendLinePainter(values, 66.5, 66.5, 200), 440, 240);
        QImage white(440, 240, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QCOMPARE(img, white);
    }

    void repaintOnlyForAnotherDataList()
    {
        const SliceValues a = slices({1, 2});
        QVERIFY(!SubjectDistributionDonutPainter(a, kPalette).needsRepaint(SubjectDistributionDonutPainter(a, {})));
        QVERIFY(SubjectDistributionDonutPainter(slices({1, 2}), kPalette)
                    .needsRepaint(SubjectDistributionDonutPainter(a, kPalette)));

        PainterView<SubjectPerformanceDonutPainter> view;
        view.resize(200, 150);
        view.setPainter(SubjectPerformanceDonutPainter(a, kPalette));
        view.grab();
        view.setPainter(SubjectPerformanceDonutPainter(a, kPalette));
        view.grab();
        QCOMPARE(view.paintCount(), 1); // same list: the cached picture stays
        view.setPainter(SubjectPerformanceDonutPainter(slices({1, 2}), kPalette));
        view.grab();
        QCOMPARE(view.paintCount(), 2);
    }
};

QTEST_MAIN(TestChartPainters)
#include "tst_chart_painters.moc"
