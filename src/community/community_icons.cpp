/*
 * Paints a small line icon in one colour onto a transparent pixmap. The pixmap, painter scale and
 * pen are set up once, and each case then draws in the same grid units, so a shape needs no
 * knowledge of the requested size.
 */
#include "community/community_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tavimo::community {

QPixmap newsIconPixmap(NewsIcon icon, const QColor &color, int size)
{
    const qreal dpr = 2.0;
    // Size 16 gives 32 x 32 real pixels that still lay out as 16 x 16.
    QPixmap pixmap(int(size * dpr), int(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24 x 24 grid, like the shared icons.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case NewsIcon::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case NewsIcon::Newspaper:
        p.drawRoundedRect(QRectF(3, 4, 15, 16), 1.5, 1.5);
        p.drawPolyline(QPolygonF({{18, 8}, {21, 8}, {21, 18}, {19.5, 20}, {17, 20}}));
        p.drawLine(QPointF(6, 8), QPointF(15, 8));
        p.drawRect(QRectF(6, 11, 4, 5));
        p.drawLine(QPointF(12, 12), QPointF(15, 12));
        p.drawLine(QPointF(12, 16), QPointF(15, 16));
        break;
    case NewsIcon::WifiOff: {
        const QPointF centre(12, 19);
        // Qt counts arc angles in sixteenths of a degree: each arc runs from 45 to 135 degrees,
        // centred on the top.
        for (const qreal r : {14.0, 9.5, 5.0})
            p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        p.setBrush(color);
        p.drawEllipse(centre, 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case NewsIcon::Refresh: {
        QPainterPath arc;
        // Starts the path on the arc; otherwise arcTo would add a line from the origin. The 300
        // degree sweep leaves a gap at the upper right, where the arrowhead sits.
        arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
        arc.arcTo(QRectF(4, 4, 16, 16), 60, 300);
        p.drawPath(arc);
        p.drawPolyline(QPolygonF({{14, 3}, {16.5, 5.2}, {14, 8}}));
        break;
    }
    }
    return pixmap;
}

} // namespace tavimo::community
