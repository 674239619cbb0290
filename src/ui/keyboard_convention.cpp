#include "ui/keyboard_convention.h"

#include "ui/app_theme.h"
#include "ui/dialog_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

namespace tavimo::ui {

namespace {

KeyboardConvention *&instance()
{
    static KeyboardConvention *convention = nullptr;
    return convention;
}

// A scrolled page or list that takes the keyboard so that its keys scroll
// it; a text field marks the keyboard with its own caret.
bool isScrolledRegion(const QWidget *widget)
{
    return qobject_cast<const QAbstractScrollArea *>(widget) && !qobject_cast<const QTextEdit *>(widget)
        && !qobject_cast<const QPlainTextEdit *>(widget);
}

const QString kScrollRing = QStringLiteral("focusRingOverlay");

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

class ScrollRing : public QWidget {
public:
    explicit ScrollRing(QWidget *area) : QWidget(area)
    {
        setObjectName(kScrollRing);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(area->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        KeyboardConvention::paintRing(painter, this);
    }
};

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
    return widget
        && (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QTabBar *>(widget)
            || isScrolledRegion(widget) || widget->property(kFocusRingProperty).toBool());
}

void KeyboardConvention::syncScrollRing(QWidget *area)
{
    if (!isScrolledRegion(area))
        return;
    auto *ring = area->findChild<QWidget *>(kScrollRing, Qt::FindDirectChildrenOnly);
    if (!showsRing(area)) {
        delete ring;
        return;
    }
    if (!ring)
        ring = new ScrollRing(area);
    ring->setGeometry(area->rect());
    ring->raise();
    ring->show();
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

void KeyboardConvention::paintRing(QPainter &painter, const QWidget *widget)
{
    constexpr qreal kLine = 2.0;
    const QRectF outer = QRectF(ringRect(widget)).adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2);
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
        // through: first the focused widget's turn, then, when it leaves the
        // key alone, its parents' up to the window.
        auto *key = static_cast<QKeyEvent *>(event);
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
            QWidget *quiet = m_clicked;
            m_clicked = nullptr;
            quiet->update();
            syncScrollRing(quiet);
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
    case QEvent::FocusIn:
        // Every focusable widget repaints itself as it gains or loses the
        // keyboard; only where the keyboard came from is noted here.
        m_clicked = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason ? widget : nullptr;
        syncScrollRing(widget);
        return false;
    case QEvent::FocusOut:
    case QEvent::Resize:
        syncScrollRing(widget);
        return false;
    case QEvent::Paint: {
        if (!showsRing(widget) || isScrolledRegion(widget))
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
