#include "results/trend_raster.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavimo::results {

void fillAreaUnder(QImage &layer, const QPolygonF &points, double base, qreal ratio, const QColor &shade)
{
    // The area is a comb of thin teeth that cuts every row into hundreds of
    // spans; filled column by column it costs one short run per column.
    const int width = layer.width();
    const int height = layer.height();
    const QRgb colour = qPremultiply(shade.rgba());
    const auto scaled = [colour](double coverage) {
        return qRgba(qRound(qRed(colour) * coverage), qRound(qGreen(colour) * coverage), qRound(qBlue(colour) * coverage),
                     qRound(qAlpha(colour) * coverage));
    };
    const double bottom = std::min(base * ratio, double(height));
    uchar *bits = layer.bits();
    const qsizetype bytesPerLine = layer.bytesPerLine();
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
            QRgb &pixel = reinterpret_cast<QRgb *>(bits + row * bytesPerLine)[column];
            if (row >= top && row + 1 <= bottom) {
                pixel = colour;
                continue;
            }
            const double coverage = std::min(row + 1.0, bottom) - std::max(double(row), top);
            if (coverage > 0)
                pixel = coverage >= 1.0 ? colour : scaled(coverage);
        }
    }
}

void strokeSegments(QImage &layer, const QPolygonF &points, double width, qreal ratio, const QColor &color)
{
    const int w = layer.width();
    const int h = layer.height();
    // How much of each pixel the line covers, the most of any segment: the
    // segments make one shape, so their joints are not shaded twice.
    std::vector<quint8> coverage(size_t(w) * size_t(h), 0);
    // A pixel whose centre lies within `inner` of the segment is wholly
    // covered, one beyond `outer` not at all, one between in part.
    const double radius = width / 2 * ratio;
    const double outer = radius + 0.5;
    const double inner = std::max(0.0, radius - 0.5);
    const double outer2 = outer * outer;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const double ax = points.at(i - 1).x() * ratio, ay = points.at(i - 1).y() * ratio;
        const double bx = points.at(i).x() * ratio, by = points.at(i).y() * ratio;
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        const double inverse = length2 > 0 ? 1.0 / length2 : 0.0;
        const double inverseLength = std::sqrt(inverse);
        const int left = std::max(0, int(std::floor(std::min(ax, bx) - outer)));
        const int right = std::min(w - 1, int(std::ceil(std::max(ax, bx) + outer)));
        const int top = std::max(0, int(std::floor(std::min(ay, by) - outer)));
        const int bottom = std::min(h - 1, int(std::ceil(std::max(ay, by) + outer)));
        // On each row only a band around the segment's line can be reached:
        // half as wide as the line's width measured along the row.
        const double halfBand = dy != 0 ? outer * std::sqrt(length2) / std::fabs(dy) : 0.0;
        const bool banded = dy != 0 && halfBand < right - left;
        const double slope = dy != 0 ? dx / dy : 0.0;
        for (int y = top; y <= bottom; ++y) {
            const double py = y + 0.5 - ay;
            quint8 *row = coverage.data() + size_t(y) * size_t(w);
            int from = left;
            int to = right;
            if (banded) {
                // The pixels whose centres lie in the band. Truncating instead
                // of rounding can only take in one more pixel, outside the
                // line, which the distance test below leaves alone.
                const double across = ax + slope * py - 0.5;
                from = std::max(left, int(across - halfBand));
                to = std::min(right, int(across + halfBand) + 1);
            }
            // Away from the ends the nearest point of the segment is the foot
            // of the perpendicular, whose distance grows evenly along the row.
            const double tFrom = ((from + 0.5 - ax) * dx + py * dy) * inverse;
            const double tTo = ((to + 0.5 - ax) * dx + py * dy) * inverse;
            const bool beside = std::min(tFrom, tTo) >= 0 && std::max(tFrom, tTo) <= 1;
            const auto cover = [&](int x, double distance) {
                if (distance >= outer)
                    return;
                const quint8 c = distance <= inner ? 255 : quint8(std::min(1.0, outer - distance) * 255 + 0.5);
                if (c > row[x])
                    row[x] = c;
            };
            if (beside) {
                // The distance to the line, signed, changes by the same step
                // from one pixel to the next.
                double signedDistance = ((from + 0.5 - ax) * dy - py * dx) * inverseLength;
                const double step = dy * inverseLength;
                for (int x = from; x <= to; ++x, signedDistance += step)
                    cover(x, std::fabs(signedDistance));
                continue;
            }
            for (int x = from; x <= to; ++x) {
                const double px = x + 0.5 - ax;
                const double t = std::clamp((px * dx + py * dy) * inverse, 0.0, 1.0);
                const double ex = px - t * dx, ey = py - t * dy;
                const double distance2 = ex * ex + ey * ey;
                if (distance2 < outer2)
                    cover(x, std::sqrt(distance2));
            }
        }
    }
    const QRgb colour = qPremultiply(color.rgba());
    for (int y = 0; y < h; ++y) {
        const quint8 *row = coverage.data() + size_t(y) * size_t(w);
        auto *to = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (row[x] == 255)
                to[x] = colour;
            else if (row[x] != 0)
                to[x] = pixelOver(scaledPixel(colour, row[x]), to[x]);
        }
    }
}

PointMarkers::PointMarkers(qreal ratio, const QColor &color)
    : m_ratio(ratio), m_color(color), m_half(qCeil(4 * ratio) + 1)
{
}

void PointMarkers::draw(PixelArea &layer, QPointF centre)
{
    const double x = centre.x() * m_ratio;
    const double y = centre.y() * m_ratio;
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const int phase = std::min(kSteps - 1, int((x - ix) * kSteps)) * kSteps + std::min(kSteps - 1, int((y - iy) * kSteps));
    marker(phase).drawOnto(layer, QPoint(ix - m_half, iy - m_half));
}

const Sprite &PointMarkers::marker(int phase)
{
    if (m_drawn[phase])
        return m_markers[phase];
    m_drawn[phase] = true;
    QImage picture(2 * m_half + 2, 2 * m_half + 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The marker is placed at whole pixels; the rest of the offset, taken
    // at the middle of its quarter, is drawn into it.
    const QPointF centre((m_half + ((phase / kSteps) + 0.5) / kSteps) / m_ratio,
                         (m_half + ((phase % kSteps) + 0.5) / kSteps) / m_ratio);
    painter.scale(m_ratio, m_ratio);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 4, 4);
    painter.setBrush(m_color);
    painter.drawEllipse(centre, 2, 2);
    painter.end();
    m_markers[phase] = Sprite(picture);
    return m_markers[phase];
}

} // namespace tavimo::results
