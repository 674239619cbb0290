#include "results/chart_painters.h"

#include "results/results_format.h"
#include "ui/app_theme.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>
#include <QHash>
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
    if (!m_values || m_values->isEmpty() || m_palette.isEmpty())
        return;
    const QPointF c(size.width() / 2, size.height() / 2);
    const double side = std::min(size.width(), size.height());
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
        QPainterPath slice(c);
        slice.arcTo(circle, angle, -sweep);
        slice.closeSubpath();
        painter.drawPath(slice);
        angle -= sweep;
    }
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
    const qsizetype n = m_values->size();
    const double x = 20 + (width - 40) / double(n - 1) * i;
    const double s = m_max != m_min ? m_chartHeight / (m_max - m_min) : 1.0;
    const double y = std::clamp(20 + (m_max - m_values->at(i)) * s, 20.0, 20 + m_chartHeight);
    return {x, y};
}

namespace {

using ui::colors::kDeepPurple;
const QColor &kValueLabel = ui::colors::kGrey700;
const QColor &kSessionLabel = ui::colors::kGrey600;

// The shaded area under the trend line. With many sessions the area is a comb
// of thin teeth that cuts every row into hundreds of spans, which the general
// polygon fill handles very slowly; filled column by column into an image it
// costs one short run of pixels per column.
void fillAreaUnder(QPainter &painter, const QPolygonF &points, double base, const QSizeF &size, const QColor &shade)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int width = qCeil(size.width() * ratio);
    const int height = qCeil(size.height() * ratio);
    if (width <= 0 || height <= 0)
        return;
    QImage area(width, height, QImage::Format_ARGB32_Premultiplied);
    area.fill(Qt::transparent);
    const QRgb colour = qPremultiply(shade.rgba());
    const auto scaled = [colour](double coverage) {
        return qRgba(qRound(qRed(colour) * coverage), qRound(qGreen(colour) * coverage), qRound(qBlue(colour) * coverage),
                     qRound(qAlpha(colour) * coverage));
    };
    const double bottom = std::min(base * ratio, double(height));
    qsizetype segment = 0;
    const int first = std::max(0, int(std::floor(points.first().x() * ratio)));
    const int last = std::min(width - 1, int(std::ceil(points.last().x() * ratio)));
    for (int column = first; column <= last; ++column) {
        const double x = (column + 0.5) / ratio;
        if (x < points.first().x() || x > points.last().x())
            continue;
        while (segment < points.size() - 2 && points.at(segment + 1).x() < x)
            ++segment;
        const QPointF a = points.at(segment);
        const QPointF b = points.at(segment + 1);
        const double t = b.x() == a.x() ? 0.0 : (x - a.x()) / (b.x() - a.x());
        const double top = std::max(0.0, (a.y() + t * (b.y() - a.y())) * ratio);
        for (int row = int(std::floor(top)); row < int(std::ceil(bottom)); ++row) {
            const double coverage = std::min(row + 1.0, bottom) - std::max(double(row), top);
            if (coverage <= 0)
                continue;
            reinterpret_cast<QRgb *>(area.scanLine(row))[column] = coverage >= 1.0 ? colour : scaled(coverage);
        }
    }
    painter.drawImage(QRectF(QPointF(0, 0), size), area);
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

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QColor shade = kDeepPurple;
    shade.setAlphaF(0.1f);
    fillAreaUnder(painter, points, 20 + m_chartHeight, size, shade);

    painter.setPen(QPen(kDeepPurple, 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i < n; ++i)
        painter.drawLine(points.at(i - 1), points.at(i));

    QFont valueFont = painter.font();
    valueFont.setPixelSize(9);
    valueFont.setWeight(QFont::DemiBold);
    QFont sessionFont = valueFont;
    sessionFont.setWeight(QFont::Normal);
    // Labels are placed by their top-left corner: their baseline lies one
    // ascent lower.
    const double valueAscent = QFontMetricsF(valueFont).ascent();
    const double sessionAscent = QFontMetricsF(sessionFont).ascent();

    for (int i = 0; i < n; ++i) {
        const QPointF p = points.at(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(p, 4, 4);
        painter.setBrush(kDeepPurple);
        painter.drawEllipse(p, 2, 2);
        painter.setFont(valueFont);
        painter.setPen(kValueLabel);
        painter.drawText(QPointF(p.x() - 15, p.y() - 20 + valueAscent), formatFixed(m_values->at(i), 0) + QLatin1Char('%'));
    }
    painter.setFont(sessionFont);
    painter.setPen(kSessionLabel);
    for (int i = 0; i < n; ++i) {
        const QPointF p = points.at(i);
        painter.drawText(QPointF(p.x() - 8, 25 + m_chartHeight + sessionAscent), QLatin1Char('S') + QString::number(i + 1));
    }
    painter.restore();
}

} // namespace tavimo::results
