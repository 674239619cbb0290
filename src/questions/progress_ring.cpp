/*
 * Paints a ring with the caller's painter: a faint full circle under a clockwise share, or a
 * three-quarter arc that the caller turns.
 */
#include "questions/progress_ring.h"

#include <QPainter>

namespace tavimo::questions {

void paintProgressRing(QPainter &painter, const QRectF &area, const QColor &color, std::optional<double> progress,
                       int turnDegrees)
{
    constexpr qreal kStroke = 2.0;
    const qreal side = qMin(area.width(), area.height()) - kStroke;
    if (side <= 0)
        return;
    const QRectF ring(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    if (progress) {
        QColor track = color;
        track.setAlphaF(0.2);
        painter.setPen(QPen(track, kStroke));
        painter.drawEllipse(ring);
        painter.setPen(pen);
        const double share = qBound(0.0, *progress, 1.0);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this starts at the top and runs clockwise: 0.25 gives a span of -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -int(share * 360 * 16));
    } else {
        painter.setPen(pen);
        painter.drawArc(ring, -turnDegrees * 16, 270 * 16);
    }
    painter.restore();
}

} // namespace tavimo::questions
