/*
 * Draws the icons with QPainter strokes in one given colour, so no image files are needed.
 * iconPixmap prepares a transparent pixmap, a 24-unit grid and a shared pen, and then one case of
 * its switch draws the shape; makeIcon wraps the result in a QIcon. Each case starts with that pen
 * and an empty brush, and the filled shapes set the brush themselves. As QPixmap is used, a
 * QGuiApplication must exist before either function is called.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tavimo::ui {
namespace {

// Draws a head and an open shoulder line. The curve's control points are the top corners of body,
// so it rises only three quarters of the height: for a body from y 14 to 21 the shoulders peak at
// 15.75, which keeps them clear of the head.
void drawPerson(QPainter &p, QPointF head, qreal r, QRectF body)
{
    p.drawEllipse(head, r, r);
    QPainterPath path;
    path.moveTo(body.left(), body.bottom());
    path.cubicTo(body.left(), body.top(), body.right(), body.top(), body.right(), body.bottom());
    p.drawPath(path);
}

} // namespace

QPixmap iconPixmap(Icon icon, const QColor &color, int size)
{
    // Fixed at two device pixels per logical pixel: a size of 24 gives a 48 x 48 pixmap that is
    // still laid out as 24 x 24.
    const qreal dpr = 2.0;
    // A size of 0 gives a null pixmap, on which nothing can be painted.
    QPixmap pixmap(int(size * dpr), int(size * dpr));
    // Has to be set before the painter opens, which picks the ratio up then; that is why the scale
    // below uses size alone.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, so it is cleared first, and before a painter is
    // active on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every icon is drawn on a 24 x 24 grid.
    p.scale(size / 24.0, size / 24.0);
    // The width is in grid units and grows with the icon: at size 48 a stroke is 4 logical pixels
    // wide. Round caps reach 1 unit past each end point, so shapes need that much room at the edge
    // of the grid.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // There is no default, so a value without a case leaves the pixmap transparent.
    switch (icon) {
    case Icon::School: {
        // Only the board is filled; the cap below it is an open line, and the tassel hangs from
        // the board's right corner at (22, 9).
        p.setBrush(color);
        p.drawPolygon(QPolygonF({{2, 9}, {12, 4}, {22, 9}, {12, 14}}));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{6, 11}, {6, 16}, {12, 19}, {18, 16}, {18, 11}}));
        p.drawLine(QPointF(22, 9), QPointF(22, 15));
        break;
    }
    case Icon::Phone: {
        QPainterPath path;
        path.moveTo(6, 3);
        path.lineTo(9, 3);
        path.lineTo(10.5, 7.5);
        path.lineTo(8.5, 9);
        path.cubicTo(9.5, 11.5, 12.5, 14.5, 15, 15.5);
        path.lineTo(16.5, 13.5);
        path.lineTo(21, 15);
        path.lineTo(21, 18);
        path.cubicTo(21, 19.5, 19.5, 21, 18, 21);
        path.cubicTo(10, 20.5, 3.5, 14, 3, 6);
        // Ends at (6, 3), where the path began, so the outline is closed without closeSubpath.
        path.cubicTo(3, 4.5, 4.5, 3, 6, 3);
        p.drawPath(path);
        break;
    }
    case Icon::Globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // Same centre and height as the circle but narrower, so it touches the circle at top and
        // bottom and reads as a meridian.
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Icon::OpenInNew:
        // The frame stays open between (11, 4) and (20, 13) to leave room for the arrow through
        // the corner.
        p.drawPolyline(QPolygonF({{11, 4}, {4, 4}, {4, 20}, {20, 20}, {20, 13}}));
        p.drawLine(QPointF(10, 14), QPointF(20, 4));
        p.drawPolyline(QPolygonF({{14, 4}, {20, 4}, {20, 10}}));
        break;
    case Icon::ArrowForward:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({{13, 5}, {20, 12}, {13, 19}}));
        break;
    case Icon::ChatBubble: {
        QPainterPath path;
        path.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(path);
        // The tail starts and ends at y 17, the bottom edge of the bubble (4 + 13).
        p.drawPolyline(QPolygonF({{8, 17}, {7, 21}, {12, 17}}));
        break;
    }
    case Icon::TrendingUp:
        p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
        p.drawPolyline(QPolygonF({{15, 7}, {21, 7}, {21, 13}}));
        break;
    case Icon::Star: {
        QPolygonF star;
        // Ten corners 36 degrees apart, switching between radius 10 and 4.2. As y grows downwards,
        // -90 degrees points up: i = 0 gives the tip at (12, 2.5), and i = 5 the notch at (12,
        // 16.7).
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 4.2 : 10;
            const qreal a = qDegreesToRadians(-90 + i * 36.0);
            star << QPointF(12 + r * qCos(a), 12.5 + r * qSin(a));
        }
        // Without this the 2-unit pen would round the tips and push the outline 1 unit outwards.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(star);
        break;
    }
    case Icon::House:
        p.drawPolyline(QPolygonF({{3, 11}, {12, 3.5}, {21, 11}}));
        // The walls start at y 9.5, just under the roof line, which is at about 8.9 there; the
        // stroke width hides the gap.
        p.drawPolyline(QPolygonF({{5.5, 9.5}, {5.5, 20}, {18.5, 20}, {18.5, 9.5}}));
        p.drawRect(QRectF(10, 14, 4, 6));
        break;
    case Icon::Article:
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    case Icon::Computer:
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(12, 16), QPointF(12, 19));
        p.drawLine(QPointF(7, 20), QPointF(17, 20));
        break;
    case Icon::Book:
        p.drawPolyline(QPolygonF({{12, 6}, {12, 20}}));
        // The two pages mirror each other about x 12 and share the spine as an edge, so a change
        // to one needs the same change in the other.
        p.drawPolygon(QPolygonF({{12, 6}, {7, 4}, {3, 4.5}, {3, 18.5}, {7, 18}, {12, 20}}));
        p.drawPolygon(QPolygonF({{12, 6}, {17, 4}, {21, 4.5}, {21, 18.5}, {17, 18}, {12, 20}}));
        break;
    case Icon::AssignmentCheck:
        p.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
        p.drawRoundedRect(QRectF(9, 2.5, 6, 3), 1, 1);
        p.drawPolyline(QPolygonF({{8.5, 13}, {11, 15.5}, {15.5, 10.5}}));
        break;
    case Icon::Group:
        drawPerson(p, {9, 8}, 3, QRectF(3, 14, 12, 6));
        p.drawEllipse(QPointF(16.5, 8.5), 2.5, 2.5);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // so this is the upper half of the ellipse. It ends at y 20, level with the first person's
        // shoulders.
        p.drawArc(QRectF(14, 14, 8, 12), 0, 180 * 16);
        break;
    case Icon::People:
        drawPerson(p, {9, 8}, 3, QRectF(3, 14, 12, 6));
        drawPerson(p, {16.5, 8.5}, 2.5, QRectF(14, 14.5, 7, 5.5));
        break;
    case Icon::GroupOff:
        drawPerson(p, {9, 8}, 3, QRectF(3, 14, 12, 6));
        p.drawEllipse(QPointF(16.5, 8.5), 2.5, 2.5);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case Icon::Person:
        drawPerson(p, {12, 8}, 4, QRectF(4, 14, 16, 7));
        break;
    case Icon::HelpCircle: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath q;
        q.moveTo(9.5, 9.5);
        q.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.5);
        q.cubicTo(14.5, 11.5, 12, 11.5, 12, 14);
        p.drawPath(q);
        // With a round cap a point is painted as a dot as wide as the pen, here 2 units.
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case Icon::InfoCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case Icon::Headset:
        // The band ends at (4, 12) and (20, 12), at the height where the ear pieces begin.
        p.drawArc(QRectF(4, 4, 16, 16), 0, 180 * 16);
        p.drawRoundedRect(QRectF(3.5, 12, 3.5, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(17, 12, 3.5, 6), 1.5, 1.5);
        p.drawPolyline(QPolygonF({{19, 18}, {19, 20}, {14, 21}}));
        break;
    case Icon::SupportAgent:
        p.drawEllipse(QPointF(12, 11), 4.5, 4.5);
        p.drawArc(QRectF(5, 3, 14, 14), 0, 180 * 16);
        // Carries the arc on downwards from its left end at (5, 10); the next line does the same
        // on the right.
        p.drawLine(QPointF(5, 10), QPointF(5, 13));
        p.drawLine(QPointF(19, 10), QPointF(19, 13));
        p.drawArc(QRectF(4, 17, 16, 10), 0, 180 * 16);
        break;
    case Icon::Download:
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        p.drawPolyline(QPolygonF({{7, 10}, {12, 15}, {17, 10}}));
        p.drawPolyline(QPolygonF({{4, 16}, {4, 20}, {20, 20}, {20, 16}}));
        break;
    case Icon::Bell: {
        QPainterPath b;
        b.moveTo(5, 17);
        b.lineTo(6.5, 15);
        b.lineTo(6.5, 10.5);
        b.cubicTo(6.5, 3.5, 17.5, 3.5, 17.5, 10.5);
        b.lineTo(17.5, 15);
        b.lineTo(19, 17);
        b.closeSubpath();
        p.drawPath(b);
        // Starting at 180 degrees and turning counter-clockwise gives the lower half, so the
        // clapper hangs below the rim.
        p.drawArc(QRectF(10, 17.5, 4, 3.5), 180 * 16, 180 * 16);
        break;
    }
    case Icon::WavingHand:
        p.drawRoundedRect(QRectF(7, 8, 9, 12), 4, 4);
        p.drawLine(QPointF(8.5, 9), QPointF(8.5, 4.5));
        p.drawLine(QPointF(11.5, 8), QPointF(11.5, 3));
        p.drawLine(QPointF(14.5, 9), QPointF(14.5, 4.5));
        p.drawLine(QPointF(7, 14), QPointF(4, 11));
        p.drawArc(QRectF(17, 2, 5, 5), 0, 90 * 16);
        break;
    case Icon::Refresh:
        // Runs from 60 to 350 degrees, leaving a gap of 70 at the upper right. The arrowhead sits
        // by the start of the arc, near (15.75, 5.5).
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({{15.5, 3}, {16, 6.5}, {12.5, 7.5}}));
        break;
    case Icon::Lightbulb:
        // Runs from -40 to 220 degrees, which leaves the bulb open at the bottom. Its ends lie
        // near (7, 13.2) and (17, 13.2), where the neck takes over.
        p.drawArc(QRectF(5.5, 2.5, 13, 13), -40 * 16, 260 * 16);
        p.drawPolyline(QPolygonF({{7.5, 13.5}, {9, 16}, {15, 16}, {16.5, 13.5}}));
        p.drawLine(QPointF(9.5, 19), QPointF(14.5, 19));
        p.drawLine(QPointF(10.5, 21.5), QPointF(13.5, 21.5));
        break;
    case Icon::Newspaper:
        p.drawRoundedRect(QRectF(3, 4, 15, 16), 1.5, 1.5);
        p.drawPolyline(QPolygonF({{18, 8}, {21, 8}, {21, 18}, {19.5, 20}, {18, 20}}));
        p.drawRect(QRectF(6, 7.5, 4.5, 4.5));
        p.drawLine(QPointF(12.5, 8), QPointF(15, 8));
        p.drawLine(QPointF(12.5, 11.5), QPointF(15, 11.5));
        p.drawLine(QPointF(6, 15.5), QPointF(15, 15.5));
        break;
    case Icon::Check:
        // Replaces the shared pen as a whole, so the round caps and joins have to be given again.
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17.5}, {19.5, 7}}));
        break;
    case Icon::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case Icon::WifiOff: {
        const QPointF centre(12, 19);
        // Each arc spans the quarter from 45 to 135 degrees, centred straight above the dot. The
        // largest, with radius 14, peaks at y 5.
        for (const qreal r : {14.0, 9.5, 5.0})
            p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        p.setBrush(color);
        p.drawEllipse(centre, 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    }
    return pixmap;
}

// The colour is fixed in the pixels, so another colour needs a new icon.
QIcon makeIcon(Icon icon, const QColor &color, int size)
{
    return QIcon(iconPixmap(icon, color, size));
}

} // namespace tavimo::ui
