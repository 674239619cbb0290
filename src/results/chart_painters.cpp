/*
 * Paints two charts with a painter handed in by the caller: a ring of slices and a percentage
 * trend line. The ring is drawn directly as vector shapes. The trend line is built up in an image
 * at device resolution, first the shaded area, then the line, then the markers and labels, and
 * that image is drawn at the end. Both read shared lists that may be null, and both draw nothing
 * when the data is too small to show.
 */
#include "results/chart_painters.h"

#include "results/glyph_labels.h"
#include "results/results_format.h"
#include "results/trend_raster.h"
#include "ui/app_theme.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>
#include <QImage>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tavimo::results {

DonutPainter::DonutPainter(SliceValues values, QList<QColor> palette, double radiusFactor, double holeRatio)
    : m_values(std::move(values)), m_palette(std::move(palette)), m_radiusFactor(radiusFactor), m_holeRatio(holeRatio)
{
}

void DonutPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // An empty palette has to stop here too, because the slice colour is picked with a modulo by
    // its size.
    if (!m_values || m_values->isEmpty() || m_palette.isEmpty())
        return;
    const QPointF c(size.width() / 2, size.height() / 2);
    const double side = std::min(size.width(), size.height());
    // A double, so that the division below is not cut to whole numbers: values 1 and 3 give a
    // total of 4 and sweeps of 90 and 270 degrees.
    double total = 0;
    for (int v : *m_values)
        total += v;
    const double r = m_radiusFactor * side;
    if (total == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt counts angles counter-clockwise from 3 o'clock in 1/16 degree:
    // 12 o'clock is 90 degrees, and a clockwise sweep is negative.
    double angle = 90.0;
    for (qsizetype i = 0; i < m_values->size(); ++i) {
        const double sweep = m_values->at(i) / total * 360.0;
        painter.setBrush(m_palette.at(i % m_palette.size()));
        // The path starts at the centre, arcTo adds the straight edge out to the circle, and
        // closing it adds the edge back.
        QPainterPath slice(c);
        slice.arcTo(circle, angle, -sweep);
        slice.closeSubpath();
        painter.drawPath(slice);
        angle -= sweep;
    }
    // The hole is white paint over the slices, not a gap, so it also hides whatever was behind the
    // chart.
    painter.setBrush(Qt::white);
    const double hole = m_holeRatio * r;
    painter.drawEllipse(c, hole, hole);
    painter.restore();
}

ProgressTrendLinePainter::ProgressTrendLinePainter(TrendValues values, double maxValue, double minValue,
                                                   double chartHeight)
    : m_values(std::move(values)), m_max(maxValue), m_min(minValue), m_chartHeight(chartHeight)
{
}

QPointF ProgressTrendLinePainter::pointAt(int i, double width) const
{
    // The caller must make sure that there are at least two values, since n - 1 is a divisor. A
    // width of 240 with 5 values puts the points 50 apart, at x = 20, 70, 120, 170 and 220.
    const qsizetype n = m_values->size();
    const double x = 20 + (width - 40) / double(n - 1) * i;
    // Equal limits would divide by zero, so the scale is then 1. With limits 80 and 30 and a
    // height of 100 the scale is 2, and the value 55 lands at 20 + 25 * 2 = 70.
    const double s = m_max != m_min ? m_chartHeight / (m_max - m_min) : 1.0;
    const double y = std::clamp(20 + (m_max - m_values->at(i)) * s, 20.0, 20 + m_chartHeight);
    return {x, y};
}

namespace {

using ui::colors::kDeepPurple;
const QColor &kValueLabel = ui::colors::kGrey700;
const QColor &kSessionLabel = ui::colors::kGrey600;

// The value with no decimals, a tie away from zero, as `formatFixed` writes
// it, without its cost for each of thousands of points.
QString wholePercent(double value)
{
    // The limit keeps the rounded value within the range of qint64; NaN, infinities and huge
    // values take the slower path.
    if (std::isfinite(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(std::round(value))) + QLatin1Char('%');
    return formatFixed(value, 0) + QLatin1Char('%');
}

} // namespace

void ProgressTrendLinePainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (!m_values || m_values->size() < 2)
        return;
    const int n = int(m_values->size());
    QPolygonF points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points << pointAt(i, size.width());

    // Everything is drawn into one picture in device pixels, which is then
    // laid onto the canvas in one go.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);

    QColor shade = kDeepPurple;
    shade.setAlphaF(0.1f);
    fillAreaUnder(layer, points, 20 + m_chartHeight, ratio, shade);

    strokeSegments(layer, points, 3, ratio, kDeepPurple);

    QFont valueFont = painter.font();
    valueFont.setPixelSize(9);
    valueFont.setWeight(QFont::DemiBold);
    QFont sessionFont = valueFont;
    sessionFont.setWeight(QFont::Normal);
    PointMarkers markers(ratio, kDeepPurple);
    GlyphLabels valueLabels(valueFont, kValueLabel, ratio);
    GlyphLabels sessionLabels(sessionFont, kSessionLabel, ratio);

    // This holds a raw pointer into the layer, so the layer must outlive it and must not be
    // reassigned or painted by other means while it is in use.
    PixelArea pixels(layer);
    for (int i = 0; i < n; ++i) {
        const QPointF p = points.at(i);
        markers.draw(pixels, p);
        valueLabels.draw(pixels, QPointF(p.x() - 15, p.y() - 20), wholePercent(m_values->at(i)));
    }
    for (int i = 0; i < n; ++i) {
        const QPointF p = points.at(i);
        sessionLabels.draw(pixels, QPointF(p.x() - 8, 25 + m_chartHeight), QLatin1Char('S') + QString::number(i + 1));
    }
    // The target rectangle is in logical pixels, which maps the device-sized layer back to the
    // size of the chart.
    painter.drawImage(QRectF(QPointF(0, 0), size), layer);
}

} // namespace tavimo::results
