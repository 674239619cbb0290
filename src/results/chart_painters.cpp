#include "results/chart_painters.h"

#include "results/results_format.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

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

void ProgressTrendLinePainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (!m_values || m_values->size() < 2)
        return;
    const int n = int(m_values->size());
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points << pointAt(i, size.width());
    const double base = 20 + m_chartHeight;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath area(QPointF(points.first().x(), base));
    for (const QPointF &p : points)
        area.lineTo(p);
    area.lineTo(points.last().x(), base);
    area.closeSubpath();
    QColor shade = kPurple;
    shade.setAlphaF(0.1f);
    painter.fillPath(area, shade);

    painter.setPen(QPen(kPurple, 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i < n; ++i)
        painter.drawLine(points.at(i - 1), points.at(i));

    QFont valueFont = painter.font();
    valueFont.setPixelSize(9);
    valueFont.setWeight(QFont::DemiBold);
    QFont sessionFont = valueFont;
    sessionFont.setWeight(QFont::Normal);

    for (int i = 0; i < n; ++i) {
        const QPointF p = points.at(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(p, 4, 4);
        painter.setBrush(kPurple);
        painter.drawEllipse(p, 2, 2);
        painter.setFont(valueFont);
        painter.setPen(kValueLabel);
        const QString label = formatFixed(m_values->at(i), 0) + QLatin1Char('%');
        painter.drawText(QRectF(p.x() - 15, p.y() - 20, 200, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    }
    painter.setFont(sessionFont);
    painter.setPen(kSessionLabel);
    for (int i = 0; i < n; ++i) {
        const QPointF p = points.at(i);
        painter.drawText(QRectF(p.x() - 8, 25 + m_chartHeight, 200, 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QLatin1Char('S') + QString::number(i + 1));
    }
    painter.restore();
}

} // namespace tavimo::results
