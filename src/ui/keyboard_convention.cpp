#include "ui/keyboard_convention.h"

#include "ui/dialog_layer.h"
#include "ui/focus_follower.h"
#include "ui/focus_keeper.h"
#include "ui/focus_ring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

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
    // The ring first: the keeper reads, as the keyboard moves, whether the
    // control it left showed the ring.
    FocusRing::install();
    FocusKeeper::install();
    instance() = new KeyboardConvention;
    followFocus(instance(), &KeyboardConvention::focusChanged);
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

bool KeyboardConvention::isChoice(const QWidget *widget)
{
    return qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)
        || (widget && widget->property(kChoiceProperty).toBool());
}

QAbstractButton *KeyboardConvention::enterTarget(QWidget *focus)
{
    if (!focus)
        return nullptr;
    auto *button = qobject_cast<QAbstractButton *>(focus);
    if (button && !isChoice(button))
        return button;
    // As in a desktop dialog: the default button of the nearest card or form
    // around the keyboard, never one beyond the card it is in.
    for (QWidget *around = focus->parentWidget(); around; around = around->parentWidget()) {
        const QList<QPushButton *> buttons = around->findChildren<QPushButton *>();
        for (QPushButton *candidate : buttons) {
            if (candidate->isDefault() && candidate->isVisible())
                return candidate;
        }
        if (qobject_cast<DialogCard *>(around) || around->isWindow())
            break;
    }
    return nullptr;
}

bool KeyboardConvention::keyPressed(QWidget *widget, QKeyEvent *key)
{
    QWidget *focus = QApplication::focusWidget();
    if (widget != focus) {
        // An Enter that nothing on the way up took (a single-line field, a
        // check box) presses the default button of the form around it. A
        // dialog card's layer does the same for its card.
        if (!widget->isWindow() || !focus || !widget->isAncestorOf(focus) || !isEnter(key))
            return false;
        QAbstractButton *target = enterTarget(focus);
        if (!target || target == focus)
            return false;
        if (target->isEnabled() && !key->isAutoRepeat())
            target->click();
        return true;
    }
    // A choice changes with Space alone, as the control itself answers; its
    // Enter climbs on to the form's default button.
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (!button || isChoice(button) || !isEnter(key) || !button->isEnabled())
        return false;
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

void KeyboardConvention::syncWatch()
{
    // The control and its window (for an Enter no control took).
    QList<QPointer<QWidget>> wanted;
    if (m_focus)
        wanted << m_focus << m_focus->window();
    rewatch(this, m_watched, wanted);
}

void KeyboardConvention::focusChanged(QWidget *, QWidget *now)
{
    m_focus = now;
    syncWatch();
}

bool KeyboardConvention::eventFilter(QObject *watched, QEvent *event)
{
    // The control's turn comes first, then, when it leaves the key alone,
    // the window's.
    if (event->type() != QEvent::KeyPress || !m_focus)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    return (widget == m_focus || widget == m_focus->window()) && keyPressed(widget, static_cast<QKeyEvent *>(event));
}

} // namespace tavimo::ui
