/*
 * Paints a three-quarter arc that a timer turns 30 degrees every 50 ms, a full turn in 0.6 s; the
 * timer is started by the show event and stopped by the hide event.
 */
#include "practice/busy_indicator.h"

#include <QPainter>

namespace tavimo::practice {

BusyIndicator::BusyIndicator(int size, QColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(size, size);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pen = qMax(2, width() / 8);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc counts in sixteenths of a degree, counter-clockwise when positive, so the negated
    // angle makes the arc turn clockwise.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

} // namespace tavimo::practice
