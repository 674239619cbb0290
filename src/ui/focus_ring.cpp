#include "ui/focus_ring.h"

#include "ui/app_theme.h"
#include "ui/dialog_layer.h"
#include "ui/focus_follower.h"
#include "ui/focus_keeper.h"
#include "ui/focus_order.h"
#include "ui/keyboard_convention.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabBar>

namespace tavimo::ui {

namespace {

FocusRing *&instance()
{
    static FocusRing *ring = nullptr;
    return ring;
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

class RingLines : public QWidget {
public:
    explicit RingLines(QWidget *host) : QWidget(host)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // It comes and goes with the keyboard and holds no control.
        FocusOrder::ignoreForOrder(this);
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

} // namespace

void FocusRing::install()
{
    if (instance() || !qApp)
        return;
    instance() = new FocusRing;
    followFocus(instance(), &FocusRing::focusChanged);
}

int FocusRing::width()
{
    return kRingWidth;
}

bool FocusRing::wantsRing(const QWidget *widget)
{
    if (!widget || widget->isWindow() || widget->window()->windowType() == Qt::Popup || qobject_cast<const DialogLayer *>(widget))
        return false;
    // Where the keyboard waits for a busy control nothing is marked.
    if (FocusKeeper::isWaitingSpot(widget))
        return false;
    return (widget->focusPolicy() & Qt::TabFocus) || widget->property(KeyboardConvention::kFocusRingProperty).toBool();
}

bool FocusRing::showsRing(const QWidget *widget)
{
    return wantsRing(widget) && widget->hasFocus() && widget->isEnabled() && !ringRect(widget).isEmpty()
        && !focusedByMouse(widget);
}

bool FocusRing::focusedByMouse(const QWidget *widget)
{
    return widget && instance() && instance()->m_clicked == widget;
}

QRect FocusRing::ringRect(const QWidget *widget)
{
    // A tab bar has the keyboard as a whole and moves between its tabs with
    // the arrows: the ring marks the tab the arrows are on.
    if (auto *tabs = qobject_cast<const QTabBar *>(widget))
        return tabs->currentIndex() < 0 ? QRect() : tabs->tabRect(tabs->currentIndex()).intersected(tabs->rect());
    return widget->rect();
}

QRegion FocusRing::Ring::band() const
{
    return QRegion(outer).subtracted(QRegion(inner));
}

FocusRing::Ring FocusRing::current()
{
    Ring ring;
    const FocusRing *self = instance();
    auto *shown = self ? static_cast<RingLines *>(self->m_ring.data()) : nullptr;
    if (!shown || !self->m_focus || !shown->isVisible())
        return ring;
    ring.widget = self->m_focus;
    ring.outer = QRect(self->m_focus->mapFrom(shown->parentWidget(), shown->pos()), shown->size());
    ring.inner = ring.outer.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth);
    ring.drawn = shown->drawn;
    return ring;
}

void FocusRing::place()
{
    QWidget *control = m_focus;
    QWidget *host = control && showsRing(control) && control->isVisible() ? ringHost(control) : nullptr;
    if (!host) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (!m_ring)
        m_ring = new RingLines(host);
    else if (m_ring->parentWidget() != host)
        m_ring->setParent(host);
    auto *ring = static_cast<RingLines *>(m_ring.data());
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

void FocusRing::syncWatch()
{
    // The control and the widgets up to the one the ring is drawn on: their
    // moves move it.
    QList<QPointer<QWidget>> wanted;
    if (m_focus) {
        QWidget *host = ringHost(m_focus);
        for (QWidget *w = m_focus; w; w = w->parentWidget()) {
            wanted << w;
            if (w == host)
                break;
        }
    }
    rewatch(this, m_watched, wanted);
}

void FocusRing::focusChanged(QWidget *, QWidget *now)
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
    if (auto *tabs = qobject_cast<QTabBar *>(now))
        m_tabs = connect(tabs, &QTabBar::currentChanged, this, &FocusRing::place);
    syncWatch();
    place();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key shows the ring of a control the mouse gave the keyboard to.
        if (widget == m_focus && m_clicked == widget) {
            m_clicked = nullptr;
            place();
        }
        return false;
    case QEvent::FocusOut:
        if (widget == m_focus) {
            m_reason = static_cast<QFocusEvent *>(event)->reason();
            m_reasonKnown = true;
        }
        return false;
    case QEvent::EnabledChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (event->type() == QEvent::ParentChange)
            syncWatch();
        place();
        return false;
    default:
        return false;
    }
}

} // namespace tavimo::ui
