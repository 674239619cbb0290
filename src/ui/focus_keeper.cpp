#include "ui/focus_keeper.h"

#include "ui/dialog_layer.h"
#include "ui/focus_follower.h"
#include "ui/focus_order.h"
#include "ui/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace tavimo::ui {

namespace {

FocusKeeper *&instance()
{
    static FocusKeeper *keeper = nullptr;
    return keeper;
}

// The control a rebuild of its container took away from the keyboard, until
// a build brings it back; and where the keyboard fell meanwhile.
class KeptFocus : public QObject {
public:
    KeptFocus(QWidget *container, const FocusKeeper::Spot &spot) : QObject(container), spot(spot)
    {
        setObjectName(QStringLiteral("keptFocus"));
        all().append(this);
    }
    ~KeptFocus() override { all().removeAll(this); }
    static QList<KeptFocus *> &all()
    {
        static QList<KeptFocus *> kept;
        return kept;
    }
    const FocusKeeper::Spot spot;
    QPointer<QWidget> original;
    QPointer<QWidget> fellTo;
    // Looked for after the build under way, not yet since.
    bool pending = false;
};

// Controls named `name` in `container` that are or will be shown, enabled
// or not: a new control is shown a moment after its layout takes it, an old
// one was hidden.
QList<QWidget *> namesakes(const QWidget *container, const QString &name)
{
    QList<QWidget *> found;
    const auto controls = container->findChildren<QWidget *>(name);
    for (QWidget *w : controls) {
        bool shown = bool(w->focusPolicy() & Qt::TabFocus);
        for (const QWidget *p = w; shown && p && p != container; p = p->parentWidget())
            shown = !(p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (shown)
            found << w;
    }
    return found;
}

// Whether the keyboard may rest on `widget` now.
bool usable(const QWidget *widget, const QWidget *scope)
{
    return widget && widget != scope && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
        && FocusOrder::readingOrder(scope).contains(const_cast<QWidget *>(widget));
}

void giveTo(QWidget *control, bool ring)
{
    control->setFocus(ring ? Qt::OtherFocusReason : Qt::MouseFocusReason);
    FocusOrder::scrollIntoView(control);
}

// The control of `spot` in `container`, or the nearest one that can take the
// keyboard where that one cannot; nullptr when the build has no such control.
QWidget *controlAt(QWidget *container, const FocusKeeper::Spot &spot)
{
    const QList<QWidget *> controls = container && spot.place >= 0 ? namesakes(container, spot.name) : QList<QWidget *>();
    if (spot.place < 0 || spot.place >= controls.size())
        return nullptr;
    QWidget *target = controls.at(spot.place);
    QWidget *scope = FocusOrder::scopeOf(target);
    return usable(target, scope) ? target : FocusOrder::nearestControl(scope, target);
}

// A list that builds its items a slice at a time may bring the control of
// `spot` a few turns later: until then, and for as long as the keyboard
// stays where it was left meanwhile, it is looked for again.
void awaitSpot(QWidget *scope, const FocusKeeper::Spot &spot)
{
    constexpr int kTries = 50;
    constexpr int kEveryMs = 20;
    auto *kept = new KeptFocus(scope, spot);
    kept->fellTo = QApplication::focusWidget();
    auto *timer = new QTimer(kept);
    timer->setInterval(kEveryMs);
    QObject::connect(timer, &QTimer::timeout, kept, [kept, scope, tries = 0]() mutable {
        if (++tries > kTries || QApplication::focusWidget() != kept->fellTo || !scope->isVisible()
            || FocusKeeper::focusSpotIn(scope, kept->spot))
            kept->deleteLater();
    });
    timer->start();
}

} // namespace

void FocusKeeper::install()
{
    if (instance() || !qApp)
        return;
    instance() = new FocusKeeper;
    followFocus(instance(), &FocusKeeper::focusChanged);
}

FocusKeeper::Spot FocusKeeper::focusSpot(const QWidget *container)
{
    QWidget *focus = QApplication::focusWidget();
    if (!container || !focus || !container->isAncestorOf(focus) || focus->objectName().isEmpty())
        return {};
    return {focus->objectName(), namesakes(container, focus->objectName()).indexOf(focus), FocusRing::showsRing(focus)};
}

bool FocusKeeper::focusSpotIn(QWidget *container, const Spot &spot)
{
    QWidget *target = controlAt(container, spot);
    if (!target)
        return false;
    if (target != QApplication::focusWidget())
        target->setFocus(spot.ring ? Qt::TabFocusReason : Qt::MouseFocusReason);
    FocusOrder::scrollIntoView(target);
    return true;
}

void FocusKeeper::keepFocusThroughRebuild(QWidget *container)
{
    if (!container)
        return;
    auto *kept = container->findChild<KeptFocus *>(QStringLiteral("keptFocus"), Qt::FindDirectChildrenOnly);
    if (const Spot spot = focusSpot(container); spot.place >= 0) {
        delete kept;
        kept = new KeptFocus(container, spot);
        kept->original = QApplication::focusWidget();
    } else if (!kept || (!kept->pending && QApplication::focusWidget() != kept->fellTo)) {
        // The keyboard moved on since; nothing here is the learner's to keep.
        delete kept;
        return;
    }
    // A build that comes before the last one was looked at keeps waiting
    // for the same control.
    kept->pending = true;
    // Twice round the event loop: the controls of the new build are shown
    // by their layouts a turn after they are added.
    QTimer::singleShot(0, kept, [kept, container] {
        QTimer::singleShot(0, kept, [kept, container] {
            // Only a control the build took away is given back: one still
            // shown kept the keyboard or gave it on (to a dialog, say) on
            // purpose.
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
            kept->pending = false;
        });
    });
}

bool FocusKeeper::isWaitingSpot(const QWidget *widget)
{
    const FocusKeeper *self = instance();
    return self && widget && self->m_waitingFor && widget == self->m_waitingOn;
}

QWidget *FocusKeeper::waitingFor(const QWidget *spot)
{
    return isWaitingSpot(spot) ? instance()->m_waitingFor.data() : nullptr;
}

FocusKeeper::Holder FocusKeeper::keyboardHolder(const QWidget *window)
{
    FocusKeeper *self = instance();
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (self && self->m_waitingFor && window && self->m_waitingFor->window() == window
        && (!self->m_waitingOn || focus == self->m_waitingOn))
        return {self->m_waitingFor, self->m_waitingRing, nullptr, {}};
    if (!focus)
        return {};
    QWidget *scope = FocusOrder::scopeOf(focus);
    Spot spot = self && self->m_place.control == focus ? self->m_place.spot : focusSpot(scope);
    spot.ring = FocusRing::showsRing(focus);
    return {focus, spot.ring, scope, spot};
}

void FocusKeeper::giveKeyboardBack(const Holder &holder)
{
    QWidget *control = holder.control;
    if (!control || !control->isVisible()) {
        // Gone while the keyboard was away: its namesake of the new build,
        // else the nearest control.
        QWidget *scope = holder.scope;
        if (!scope || !scope->isVisible())
            return;
        Spot spot = holder.spot;
        spot.ring = holder.ring;
        if (focusSpotIn(scope, spot))
            return;
        const QWidget *anchor = control && scope->isAncestorOf(control) ? control : nullptr;
        QWidget *nearest = FocusOrder::nearestControl(scope, anchor);
        if (nearest)
            giveTo(nearest, holder.ring);
        if (spot.place >= 0)
            awaitSpot(scope, spot);
        return;
    }
    if (control->isEnabled() || !instance()) {
        giveTo(control, holder.ring);
        return;
    }
    FocusKeeper *self = instance();
    self->m_waitingFor = control;
    self->m_waitingRing = holder.ring;
    self->syncWatch();
    self->parkBeside(control);
}

void FocusKeeper::syncWatch()
{
    QList<QPointer<QWidget>> wanted;
    if (m_focus)
        wanted << m_focus;
    if (m_waitingFor)
        wanted << m_waitingFor;
    rewatch(this, m_watched, wanted);
}

void FocusKeeper::focusChanged(QWidget *old, QWidget *now)
{
    if (m_waitingFor && m_waitingOn && now != m_waitingOn)
        stopWaiting();
    // The control that had the keyboard went from under it (hidden, taken
    // out, deleted, built anew): once the build in hand is done, the keyboard
    // goes to its place. A control that is only disabled keeps it (above).
    if (old && old == m_place.control.data() && !m_waitingFor
        && (!now || !old->isVisible() || old->window() != now->window() || now->isAncestorOf(old)
            || !(now->focusPolicy() & Qt::TabFocus))) {
        if (m_loss && m_loss->fellTo == old) {
            // Where it fell went too (a whole list hidden one by one): the
            // place is still the first control's.
            m_loss->fellTo = now;
        } else {
            m_loss = Loss{m_place, now, m_lastRing};
            // Twice round the event loop: the controls of a build anew are
            // shown by their layouts a turn after they are added.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (const std::optional<Loss> loss = std::exchange(m_loss, std::nullopt))
                                settle(*loss);
                        },
                        Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        }
    }
    m_focus = now;
    m_place = {};
    if (now && !now->isWindow()) {
        m_place.control = now;
        m_place.scope = FocusOrder::scopeOf(now);
        for (QWidget *w = now->parentWidget(); w && w != m_place.scope; w = w->parentWidget())
            m_place.around << w;
        if (m_place.scope && !now->objectName().isEmpty())
            m_place.spot = {now->objectName(), namesakes(m_place.scope, now->objectName()).indexOf(now), false};
        // Shown whole wherever the program puts it, as Tab does.
        if (!FocusRing::focusedByMouse(now)) {
            QMetaObject::invokeMethod(
                this,
                [now = QPointer<QWidget>(now)] {
                    if (now && now->hasFocus() && now->isVisible())
                        FocusOrder::scrollIntoView(now);
                },
                Qt::QueuedConnection);
        }
    }
    syncWatch();
}

void FocusKeeper::settle(const Loss &loss)
{
    QWidget *scope = loss.place.scope;
    QWidget *control = loss.place.control;
    if (!scope || !scope->isVisible())
        return;
    // Back already (a window that lost and regained the keyboard), or never
    // lost: nothing to do.
    if (control && control->isVisible() && control->isEnabled() && scope->isAncestorOf(control))
        return;
    // Only where the keyboard fell: a control the program chose since, or
    // one elsewhere (another screen, a dialog), keeps it.
    QWidget *focus = QApplication::focusWidget();
    const bool inScope = focus && (focus == scope || scope->isAncestorOf(focus));
    const bool fell = !focus || focus == loss.fellTo || (inScope && (focus == scope || !(focus->focusPolicy() & Qt::TabFocus)));
    if (!fell || (focus && focus->window() != scope->window()))
        return;
    if (const DialogLayer *layer = DialogLayer::topIn(scope->window()); layer && !layer->isAncestorOf(scope))
        return;
    // Its place: the control itself, still there but hidden; else its
    // namesake of the new build; else the nearest of what held it.
    const QWidget *anchor = control && scope->isAncestorOf(control) ? control : nullptr;
    QWidget *target = nullptr;
    if (!anchor && loss.place.spot.place >= 0) {
        Spot spot = loss.place.spot;
        target = controlAt(scope, spot);
    }
    if (!target && !anchor) {
        for (const QPointer<QWidget> &w : loss.place.around) {
            if (w && scope->isAncestorOf(w)) {
                anchor = w;
                break;
            }
        }
    }
    if (!target)
        target = FocusOrder::nearestControl(scope, anchor);
    if (!target || target == focus)
        return;
    giveTo(target, loss.ring);
    for (KeptFocus *kept : KeptFocus::all()) {
        if (kept->fellTo == focus)
            kept->fellTo = target;
    }
}

void FocusKeeper::waitFor(QWidget *control, bool ring)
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

void FocusKeeper::parkBeside(QWidget *control)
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

void FocusKeeper::stopWaiting()
{
    m_waitingFor = nullptr;
    m_waitingOn = nullptr;
    syncWatch();
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusOut:
        // Whether it showed the ring, for the control that takes its place.
        if (widget == m_focus)
            m_lastRing = !FocusRing::focusedByMouse(widget);
        // A control disabled while it works keeps the keyboard.
        if (widget == m_focus && !widget->isEnabled() && widget->isVisible() && FocusRing::wantsRing(widget) && !m_waitingFor)
            waitFor(widget, !FocusRing::focusedByMouse(widget));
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
                    giveTo(control, ring);
                },
                Qt::QueuedConnection);
        }
        return false;
    default:
        return false;
    }
}

} // namespace tavimo::ui
