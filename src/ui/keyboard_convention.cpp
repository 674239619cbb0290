#include "ui/keyboard_convention.h"

#include "ui/app_theme.h"
#include "ui/dialog_layer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>

namespace tavimo::ui {

namespace {

KeyboardConvention *&instance()
{
    static KeyboardConvention *convention = nullptr;
    return convention;
}

// The ring's lines, from the control outwards: white, dark, white. The
// dark line shows on light faces, a white one beside it on dark and
// coloured ones, whatever the control and its surroundings are.
constexpr int kInnerLight = 2;
constexpr int kDarkLine = 2;
constexpr int kOuterLight = 1;
constexpr int kRingWidth = kInnerLight + kDarkLine + kOuterLight;
constexpr qreal kRingRadius = 10;

// The widget the ring of `control` is drawn on: the nearest one that shows
// its children cut to its edge (a scrolled area's viewport, the window) or
// that carries a dialog's controls, so that the ring lies outside the
// control, above its neighbours, and never where the page is scrolled away.
QWidget *ringHost(const QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<DialogCard *>(w))
            return w;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
        if (area && area->viewport() == w)
            return w;
    }
    return nullptr;
}

QWidget *lastChildWidget(const QWidget *parent)
{
    const QObjectList &children = parent->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->isWidgetType())
            return static_cast<QWidget *>(*it);
    }
    return nullptr;
}

class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget *host) : QWidget(host)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    bool drawn = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Rounded outside; nothing within the control's rectangle, even at
        // its corners.
        const auto shape = [this](int inset) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRingRadius - inset,
                                kRingRadius - inset);
            return path;
        };
        QPainter painter(this);
        painter.setClipRegion(QRegion(rect()).subtracted(rect().adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth)));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape(0), colors::kRingLight);
        painter.fillPath(shape(kOuterLight), colors::kRingDark);
        painter.fillPath(shape(kOuterLight + kDarkLine), colors::kRingLight);
        drawn = true;
    }
};

// The control a rebuild of its container took away from the keyboard, until
// a build brings it back; and where the keyboard fell meanwhile.
class KeptFocus : public QObject {
public:
    KeptFocus(QWidget *container, const KeyboardConvention::Spot &spot) : QObject(container), spot(spot)
    {
        setObjectName(QStringLiteral("keptFocus"));
    }
    const KeyboardConvention::Spot spot;
    QPointer<QWidget> original;
    QPointer<QWidget> fellTo;
};

// Controls named `name` in `container` that are or will be shown: a new
// control is shown a moment after its layout takes it, an old one was hidden.
QList<QWidget *> namesakes(const QWidget *container, const QString &name)
{
    QList<QWidget *> found;
    const auto controls = container->findChildren<QWidget *>(name);
    for (QWidget *w : controls) {
        bool shown = w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
        for (const QWidget *p = w; shown && p && p != container; p = p->parentWidget())
            shown = !(p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (shown)
            found << w;
    }
    return found;
}

} // namespace

void KeyboardConvention::install()
{
    if (instance() || !qApp)
        return;
    instance() = new KeyboardConvention;
    instance()->setParent(qApp);
    connect(qApp, &QApplication::focusChanged, instance(), &KeyboardConvention::focusChanged);
    if (QWidget *focus = QApplication::focusWidget())
        instance()->focusChanged(nullptr, focus);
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

QList<QWidget *> KeyboardConvention::tabChain(const QWidget *container)
{
    QList<QWidget *> chain;
    if (!container)
        return chain;
    for (QWidget *w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
        if (container->isAncestorOf(w) && w->isVisibleTo(container) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    return chain;
}

bool KeyboardConvention::moveFocusWithin(const QWidget *container, bool next)
{
    return moveFocusAlong(tabChain(container), next);
}

bool KeyboardConvention::moveFocusAlong(const QList<QWidget *> &chain, bool next)
{
    if (chain.isEmpty())
        return false;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

KeyboardConvention::Spot KeyboardConvention::focusSpot(const QWidget *container)
{
    QWidget *focus = QApplication::focusWidget();
    if (!container || !focus || !container->isAncestorOf(focus) || focus->objectName().isEmpty())
        return {};
    return {focus->objectName(), namesakes(container, focus->objectName()).indexOf(focus), showsRing(focus)};
}

bool KeyboardConvention::focusSpotIn(QWidget *container, const Spot &spot)
{
    const QList<QWidget *> controls = container && spot.place >= 0 ? namesakes(container, spot.name) : QList<QWidget *>();
    if (spot.place < 0 || spot.place >= controls.size())
        return false;
    QWidget *target = controls.at(spot.place);
    if (target != QApplication::focusWidget())
        target->setFocus(spot.ring ? Qt::TabFocusReason : Qt::MouseFocusReason);
    for (QWidget *p = target->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(target);
            break;
        }
    }
    return true;
}

void KeyboardConvention::keepFocusThroughRebuild(QWidget *container)
{
    if (!container)
        return;
    auto *kept = container->findChild<KeptFocus *>(QStringLiteral("keptFocus"), Qt::FindDirectChildrenOnly);
    if (const Spot spot = focusSpot(container); spot.place >= 0) {
        delete kept;
        kept = new KeptFocus(container, spot);
        kept->original = QApplication::focusWidget();
    } else if (!kept || QApplication::focusWidget() != kept->fellTo) {
        // The keyboard moved on since; nothing here is the learner's to keep.
        delete kept;
        return;
    }
    QTimer::singleShot(0, kept, [kept, container] {
        // Only a control the build took away is given back: one still shown
        // kept the keyboard or gave it on (to a dialog, say) on purpose.
        const QWidget *original = kept->original;
        if (!container->isVisible() || (original && container->isAncestorOf(original) && original->isVisible())) {
            delete kept;
            return;
        }
        if (focusSpotIn(container, kept->spot)) {
            delete kept;
            return;
        }
        // Not back yet: the next build may bring it.
        kept->fellTo = QApplication::focusWidget();
    });
}

bool KeyboardConvention::wantsRing(const QWidget *widget)
{
    if (!widget || widget->isWindow() || widget->window()->windowType() == Qt::Popup || qobject_cast<const DialogLayer *>(widget))
        return false;
    // Where the keyboard waits for a busy control nothing is marked.
    if (instance() && instance()->m_waitingFor && widget == instance()->m_waitingOn)
        return false;
    return (widget->focusPolicy() & Qt::TabFocus) || widget->property(kFocusRingProperty).toBool();
}

bool KeyboardConvention::showsRing(const QWidget *widget)
{
    return wantsRing(widget) && widget->hasFocus() && widget->isEnabled() && !ringRect(widget).isEmpty()
        && !(instance() && instance()->m_clicked == widget);
}

QRect KeyboardConvention::ringRect(const QWidget *widget)
{
    // A tab bar has the keyboard as a whole and moves between its tabs with
    // the arrows: the ring marks the tab the arrows are on.
    if (auto *tabs = qobject_cast<const QTabBar *>(widget))
        return tabs->currentIndex() < 0 ? QRect() : tabs->tabRect(tabs->currentIndex()).intersected(tabs->rect());
    return widget->rect();
}

QRegion KeyboardConvention::Ring::band() const
{
    return QRegion(outer).subtracted(QRegion(inner));
}

KeyboardConvention::Ring KeyboardConvention::focusRing()
{
    Ring ring;
    const KeyboardConvention *self = instance();
    auto *shown = self ? static_cast<FocusRing *>(self->m_ring.data()) : nullptr;
    if (!shown || !self->m_focus || !shown->isVisible())
        return ring;
    ring.widget = self->m_focus;
    ring.outer = QRect(self->m_focus->mapFrom(shown->parentWidget(), shown->pos()), shown->size());
    ring.inner = ring.outer.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth);
    ring.drawn = shown->drawn;
    return ring;
}

void KeyboardConvention::placeRing()
{
    QWidget *control = m_focus;
    QWidget *host = control && showsRing(control) && control->isVisible() ? ringHost(control) : nullptr;
    if (!host) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (!m_ring)
        m_ring = new FocusRing(host);
    else if (m_ring->parentWidget() != host)
        m_ring->setParent(host);
    auto *ring = static_cast<FocusRing *>(m_ring.data());
    // Where a scrolled area or the window ends beside the control, the ring
    // keeps to that edge, within the control.
    const QRect marked = ringRect(control).translated(control->mapTo(host, QPoint(0, 0)));
    const QRect outer =
        marked.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth).intersected(host->rect());
    if (outer.width() <= 2 * kRingWidth || outer.height() <= 2 * kRingWidth) {
        ring->hide();
        return;
    }
    if (ring->geometry() != outer || ring->isHidden()) {
        ring->drawn = false;
        ring->setGeometry(outer);
    }
    if (lastChildWidget(host) != ring)
        ring->raise();
    ring->show();
}

void KeyboardConvention::syncWatch()
{
    // The control, the widgets up to the one the ring is drawn on (their
    // moves move it), the window (for an Enter no control took) and a busy
    // control the keyboard waits for.
    QList<QPointer<QWidget>> wanted;
    if (m_focus) {
        QWidget *host = ringHost(m_focus);
        for (QWidget *w = m_focus; w; w = w->parentWidget()) {
            wanted << w;
            if (w == host)
                break;
        }
        wanted << m_focus->window();
    }
    if (m_waitingFor)
        wanted << m_waitingFor;
    for (const QPointer<QWidget> &w : std::as_const(m_watched)) {
        if (w && !wanted.contains(w))
            w->removeEventFilter(this);
    }
    for (const QPointer<QWidget> &w : std::as_const(wanted)) {
        if (w && !m_watched.contains(w))
            w->installEventFilter(this);
    }
    m_watched = wanted;
}

void KeyboardConvention::focusChanged(QWidget *, QWidget *now)
{
    // Why the keyboard moved was noted as it left the control before; with
    // none before, a button held down means a click.
    const Qt::FocusReason reason =
        m_reasonKnown ? m_reason : (QGuiApplication::mouseButtons() != Qt::NoButton ? Qt::MouseFocusReason : Qt::OtherFocusReason);
    m_reasonKnown = false;
    if (m_tabs)
        disconnect(m_tabs);
    m_focus = now;
    m_clicked = reason == Qt::MouseFocusReason ? now : nullptr;
    if (m_waitingFor && m_waitingOn && now != m_waitingOn)
        stopWaiting();
    if (auto *tabs = qobject_cast<QTabBar *>(now))
        m_tabs = connect(tabs, &QTabBar::currentChanged, this, &KeyboardConvention::placeRing);
    syncWatch();
    placeRing();
}

void KeyboardConvention::waitFor(QWidget *control, bool ring)
{
    m_waitingFor = control;
    m_waitingRing = ring;
    m_waitingOn = nullptr;
    syncWatch();
    // Once Qt has finished moving the keyboard on, it is taken from where it
    // fell (the next control, where Enter would act) to beside the busy one.
    QPointer<QWidget> fell = QApplication::focusWidget();
    QMetaObject::invokeMethod(
        this,
        [this, control = QPointer<QWidget>(control), fell] {
            if (!control || m_waitingFor != control)
                return;
            if (QApplication::focusWidget() != fell) {
                stopWaiting();
                return;
            }
            if (control->isEnabled()) {
                stopWaiting();
                control->setFocus(m_waitingRing ? Qt::OtherFocusReason : Qt::MouseFocusReason);
                return;
            }
            parkBeside(control);
        },
        Qt::QueuedConnection);
}

void KeyboardConvention::parkBeside(QWidget *control)
{
    // The nearest enabled widget around it: a whole form may be disabled.
    QWidget *spot = control->parentWidget();
    while (spot && !spot->isEnabled())
        spot = spot->parentWidget();
    if (!spot) {
        stopWaiting();
        return;
    }
    m_waitingOn = spot;
    spot->setFocus(Qt::OtherFocusReason);
}

void KeyboardConvention::stopWaiting()
{
    m_waitingFor = nullptr;
    m_waitingOn = nullptr;
    syncWatch();
}

KeyboardConvention::Holder KeyboardConvention::keyboardHolder(const QWidget *window)
{
    KeyboardConvention *self = instance();
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (self && self->m_waitingFor && window && self->m_waitingFor->window() == window
        && (!self->m_waitingOn || focus == self->m_waitingOn))
        return {self->m_waitingFor, self->m_waitingRing};
    return {focus, focus && showsRing(focus)};
}

void KeyboardConvention::giveKeyboardBack(const Holder &holder)
{
    QWidget *control = holder.control;
    if (!control)
        return;
    if (control->isEnabled() || !instance()) {
        control->setFocus(holder.ring ? Qt::OtherFocusReason : Qt::MouseFocusReason);
        return;
    }
    KeyboardConvention *self = instance();
    self->m_waitingFor = control;
    self->m_waitingRing = holder.ring;
    self->syncWatch();
    self->parkBeside(control);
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
    if (m_clicked) {
        m_clicked = nullptr;
        placeRing();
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

bool KeyboardConvention::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        // The control's turn comes first, then, when it leaves the key alone,
        // the window's.
        return m_focus && (widget == m_focus || widget == m_focus->window())
            && keyPressed(widget, static_cast<QKeyEvent *>(event));
    case QEvent::FocusOut:
        if (widget == m_focus) {
            m_reason = static_cast<QFocusEvent *>(event)->reason();
            m_reasonKnown = true;
            // A control disabled while it works keeps the keyboard.
            if (!widget->isEnabled() && widget->isVisible() && wantsRing(widget) && !m_waitingFor)
                waitFor(widget, m_clicked != widget);
        }
        return false;
    case QEvent::EnabledChange:
        if (widget == m_waitingFor && widget->isEnabled() && m_waitingOn) {
            QMetaObject::invokeMethod(
                this,
                [this, control = QPointer<QWidget>(widget)] {
                    if (!control || control != m_waitingFor || QApplication::focusWidget() != m_waitingOn)
                        return;
                    const bool ring = m_waitingRing;
                    stopWaiting();
                    control->setFocus(ring ? Qt::OtherFocusReason : Qt::MouseFocusReason);
                },
                Qt::QueuedConnection);
        }
        return false;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (widget != m_waitingFor || widget == m_focus) {
            if (event->type() == QEvent::ParentChange)
                syncWatch();
            placeRing();
        }
        return false;
    default:
        return false;
    }
}

} // namespace tavimo::ui
