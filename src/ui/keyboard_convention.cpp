#include "ui/keyboard_convention.h"

#include "ui/app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavimo::ui {

namespace {

KeyboardConvention *&instance()
{
    static KeyboardConvention *convention = nullptr;
    return convention;
}

} // namespace

void KeyboardConvention::install()
{
    if (instance() || !qApp)
        return;
    instance() = new KeyboardConvention;
    instance()->setParent(qApp);
    qApp->installEventFilter(instance());
}

bool KeyboardConvention::isEnter(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool KeyboardConvention::isPressKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return isEnter(key) || (key->key() == Qt::Key_Space && mods == Qt::NoModifier);
}

bool KeyboardConvention::wantsRing(const QWidget *widget)
{
    return widget && (qobject_cast<const QAbstractButton *>(widget) || widget->property(kFocusRingProperty).toBool());
}

bool KeyboardConvention::showsRing(const QWidget *widget)
{
    return wantsRing(widget) && widget->hasFocus() && widget->isEnabled()
        && !(instance() && instance()->m_clicked == widget);
}

void KeyboardConvention::paintRing(QPainter &painter, const QWidget *widget)
{
    constexpr qreal kLine = 2.0;
    const QRectF outer = QRectF(widget->rect()).adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2);
    const QRectF inner = outer.adjusted(kLine, kLine, -kLine, -kLine);
    const qreal radius = std::min<qreal>(8.0, std::min(outer.width(), outer.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors::kPurple900, kLine));
    painter.drawRoundedRect(outer, radius, radius);
    painter.setPen(QPen(Qt::white, kLine));
    painter.drawRoundedRect(inner, std::max<qreal>(0, radius - kLine), std::max<qreal>(0, radius - kLine));
    painter.restore();
}

bool KeyboardConvention::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The application's filters see a key once for each widget it climbs
        // through; only the focused widget's turn counts.
        if (widget != QApplication::focusWidget())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_clicked) {
            QWidget *quiet = m_clicked;
            m_clicked = nullptr;
            quiet->update();
        }
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button || !isEnter(key) || !button->isEnabled())
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
    case QEvent::FocusIn:
        // Every focusable widget repaints itself as it gains or loses the
        // keyboard; only where the keyboard came from is noted here.
        m_clicked = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason ? widget : nullptr;
        return false;
    case QEvent::Paint: {
        if (!showsRing(widget))
            return false;
        // The control paints its face as usual, then the ring goes on top, so
        // one ring serves every style sheet a screen gives its buttons.
        static_cast<QObject *>(widget)->event(event);
        QPainter painter(widget);
        paintRing(painter, widget);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavimo::ui
