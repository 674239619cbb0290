#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tavimo::ui {

QPixmap iconPixmap(Icon icon, const QColor &color, int size)
{
    const qreal dpr = 2.0;
    QPixmap pixmap(int(size * dpr), int(size * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every icon is drawn on a 24 x 24 grid.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::School: {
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
        path.cubicTo(3, 4.5, 4.5, 3, 6, 3);
        p.drawPath(path);
        break;
    }
    case Icon::Globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Icon::OpenInNew:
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
        p.drawPolyline(QPolygonF({{8, 17}, {7, 21}, {12, 17}}));
        break;
    }
    case Icon::TrendingUp:
        p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
        p.drawPolyline(QPolygonF({{15, 7}, {21, 7}, {21, 13}}));
        break;
    case Icon::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 4.2 : 10;
            const qreal a = qDegreesToRadians(-90 + i * 36.0);
            star << QPointF(12 + r * qCos(a), 12.5 + r * qSin(a));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(star);
        break;
    }
    }
    return pixmap;
}

QIcon makeIcon(Icon icon, const QColor &color, int size)
{
    return QIcon(iconPixmap(icon, color, size));
}

} // namespace tavimo::ui
