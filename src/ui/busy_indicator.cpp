/*
 * Paints three quarters of a circle and turns it with an endless animation that runs from the show
 * event to the hide event. Each new value requests a repaint, and paintEvent reads it as the arc's
 * starting angle.
 */
#include "ui/busy_indicator.h"

#include "ui/app_theme.h"

#include <QPainter>

namespace tavimo::ui {

BusyIndicator::BusyIndicator(QWidget *parent, int diameter, qreal strokeWidth, QColor color)
    : QWidget(parent), m_diameter(diameter), m_strokeWidth(strokeWidth),
      m_color(color.isValid() ? color : colors::kPrimary)
{
    setFixedSize(diameter, diameter);
    m_animation.setStartValue(0);
    m_animation.setEndValue(360);
    m_animation.setDuration(1200);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The pen straddles its path, so a stroke of 4 needs an inset of 2 to stay inside the widget.
    const qreal inset = m_strokeWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Negated below, so that the growing value turns the arc clockwise.
    const int angle = m_animation.currentValue().toInt();
    // Qt counts angles anticlockwise in sixteenths of a degree.
    painter.drawArc(box, -angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_animation.stop();
    QWidget::hideEvent(event);
}

} // namespace tavimo::ui
