#include "ui/focus_order.h"

#include "ui/dialog_layer.h"
#include "ui/focus_keeper.h"
#include "ui/navigator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QHash>
#include <QSet>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace tavimo::ui {

namespace {

// One place on the way round: a control, or an item of a lazy container
// that is not built yet.
struct Stop {
    QWidget *widget = nullptr;
    LazyItems *lazy = nullptr;
    int item = -1;
};

// How many items not built yet one key press may build on its way to the
// next control, so that a long run of items without controls costs a
// bounded pause.
constexpr int kMaxBuildsPerKey = 64;

bool isEditableText(const QWidget *widget)
{
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->isReadOnly();
    return false;
}

bool canScroll(const QAbstractScrollArea *area)
{
    const QScrollBar *down = area->verticalScrollBar();
    const QScrollBar *across = area->horizontalScrollBar();
    return down->maximum() > down->minimum() || across->maximum() > across->minimum();
}

// Whether Tab stops at `widget`: as Qt decides, except that a box that is
// only read has no use for the keyboard while it has nothing to scroll.
bool isTabStop(const QWidget *widget)
{
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || widget->focusProxy())
        return false;
    if (FocusOrder::isReadOnlyBox(widget))
        return canScroll(static_cast<const QAbstractScrollArea *>(widget));
    return true;
}

// Widgets whose inner parts are theirs to move between (a drop-down's
// field, a text box's viewport).
bool keepsItsParts(const QWidget *widget)
{
    return (qobject_cast<const QAbstractScrollArea *>(widget) && !qobject_cast<const QScrollArea *>(widget))
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

void addLayout(QLayout *layout, QList<QWidget *> &out)
{
    QList<int> order;
    for (int i = 0; i < layout->count(); ++i)
        order << i;
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        // Row by row, each left to right.
        const auto cell = [grid](int i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            return std::pair(row, column);
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cell(a) < cell(b); });
    } else if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        const auto cell = [form](int i) {
            int row = 0;
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &row, &role);
            return std::pair(row, int(role));
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cell(a) < cell(b); });
    } else if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        // Where the box placed them, whichever way it runs.
        const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
        const auto at = [box, across](int i) {
            const QRect place = box->itemAt(i)->geometry();
            return across ? place.left() : place.top();
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return at(a) < at(b); });
    }
    for (int i : std::as_const(order)) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            out << widget;
        else if (QLayout *inner = item->layout())
            addLayout(inner, out);
    }
}

// `widgets`, children of one parent placed by hand, as a reader meets them:
// rows top to bottom, each left to right.
void sortByPlace(QList<QWidget *> &widgets)
{
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    for (qsizetype start = 0; start < widgets.size();) {
        const QRect first = widgets.at(start)->geometry();
        qsizetype end = start + 1;
        while (end < widgets.size() && widgets.at(end)->y() < first.center().y())
            ++end;
        std::stable_sort(widgets.begin() + start, widgets.begin() + end,
                         [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        start = end;
    }
}

// The children of `parent` in reading order: those its layouts place, as
// the layouts run, then any placed by hand (or floating above), by place.
// A panel shown over them stands alone: what it covers is out of reach.
QList<QWidget *> readingChildren(const QWidget *parent)
{
    QList<QWidget *> rest;
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (!widget->isWindow() && !widget->isHidden() && widget->property(FocusOrder::kCoversProperty).toBool())
            rest = {widget};
    }
    if (!rest.isEmpty())
        return rest;
    QList<QWidget *> ordered;
    if (QLayout *layout = parent->layout())
        addLayout(layout, ordered);
    const QSet<QWidget *> laidOut(ordered.cbegin(), ordered.cend());
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (!widget->isWindow() && !laidOut.contains(widget) && !widget->isHidden())
            rest << widget;
    }
    sortByPlace(rest);
    return ordered + rest;
}

// What the order is read with: the control that has the keyboard, which is
// a place in it even where Tab would not stop (a screen as it opens); and a
// control that has just lost the keyboard, hidden or disabled, whose place
// is still wanted.
struct Marks {
    const QWidget *focus = nullptr;
    const QWidget *anchor = nullptr;
};

void collect(QWidget *widget, const Marks &marks, QList<Stop> &out)
{
    const bool marked = widget == marks.focus || widget == marks.anchor;
    if (!widget->isVisible() && !(marks.anchor && (widget == marks.anchor || widget->isAncestorOf(marks.anchor))))
        return;
    if (marked || isTabStop(widget))
        out << Stop{widget};
    if (keepsItsParts(widget))
        return;
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            collect(area->widget(), marks, out);
        return;
    }
    if (auto *lazy = dynamic_cast<LazyItems *>(widget)) {
        for (int i = 0; i < lazy->lazyItemCount(); ++i) {
            if (QWidget *item = lazy->shownLazyItem(i))
                collect(item, marks, out);
            else if (lazy->lazyItemsHoldControls())
                out << Stop{nullptr, lazy, i};
        }
        return;
    }
    for (QWidget *child : readingChildren(widget)) {
        if (!child->isWindow())
            collect(child, marks, out);
    }
}

QList<Stop> readStops(const QWidget *container, const Marks &marks)
{
    QList<Stop> out;
    if (!container || !container->isVisible())
        return out;
    // The container itself is no stop of its own chain, but the keyboard may
    // rest on it (a screen as it opens): Tab then starts from its top.
    if (container == marks.focus)
        out << Stop{const_cast<QWidget *>(container)};
    for (QWidget *child : readingChildren(container)) {
        if (!child->isWindow())
            collect(child, marks, out);
    }
    // Back leads, wherever the screen shows it: leaving is the first thing a
    // learner may want from any screen.
    const qsizetype first = container == marks.focus ? 1 : 0;
    const auto back = std::find_if(out.begin() + first, out.end(), [](const Stop &stop) {
        return stop.widget && stop.widget->objectName() == QLatin1String(FocusOrder::kBackName);
    });
    if (back != out.end())
        std::rotate(out.begin() + first, back, back + 1);
    return out;
}

// Counts the changes that can change an order: widgets that come, go, are
// shown, hidden, enabled, disabled, moved to another parent, raised or laid
// out again. One look at every event of the application, kept to a switch.
class OrderWatch : public QObject {
public:
    static OrderWatch *get()
    {
        static QPointer<OrderWatch> watch;
        if (!watch && qApp) {
            watch = new OrderWatch;
            watch->setParent(qApp);
            qApp->installEventFilter(watch);
        }
        return watch;
    }
    quint64 generation = 0;
    QSet<const QWidget *> ignored;
    QHash<const QWidget *, QList<Stop>> kept;
    quint64 keptGeneration = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved: {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child && child->isWidgetType() && !ignored.contains(static_cast<QWidget *>(child)))
                ++generation;
            break;
        }
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::EnabledChange:
        case QEvent::LayoutRequest:
        case QEvent::ParentChange:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
        case QEvent::DynamicPropertyChange:
            if (watched->isWidgetType() && !ignored.contains(static_cast<QWidget *>(watched)))
                ++generation;
            break;
        default:
            break;
        }
        return false;
    }
};

// The stops of `container` as last read, read again only after a change.
QList<Stop> stops(const QWidget *container)
{
    OrderWatch *watch = OrderWatch::get();
    if (!watch)
        return readStops(container, {});
    if (watch->keptGeneration != watch->generation) {
        watch->kept.clear();
        watch->keptGeneration = watch->generation;
    }
    auto found = watch->kept.constFind(container);
    if (found != watch->kept.cend())
        return *found;
    const QList<Stop> read = readStops(container, {});
    watch->kept.insert(container, read);
    return read;
}

// Where `focus` stands in `order`: its own place, or that of the nearest
// control around it (a drop-down's inner field); -1 when not there.
qsizetype placeIn(const QList<Stop> &order, const QWidget *focus, const QWidget *container)
{
    for (const QWidget *w = focus; w && w != container->parentWidget(); w = w->parentWidget()) {
        const auto at = std::find_if(order.cbegin(), order.cend(), [w](const Stop &s) { return s.widget == w; });
        if (at != order.cend())
            return at - order.cbegin();
    }
    return -1;
}

// Scrolls `bar` the least that shows `from`..`to` of the page in a view
// `room` long; the start, when it all cannot show.
void showSpan(QScrollBar *bar, int from, int to, int room)
{
    from -= FocusOrder::kViewMargin;
    to += FocusOrder::kViewMargin;
    int value = bar->value();
    if (from < value || to - from > room)
        value = from;
    else if (to > value + room)
        value = to - room;
    bar->setValue(value);
}

// Unlike `QScrollArea::ensureWidgetVisible`, which shows only a text box's
// caret, the whole control, ring and all.
void showInArea(QScrollArea *area, const QWidget *widget)
{
    const QRect place(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
    const QSize room = area->viewport()->size();
    showSpan(area->verticalScrollBar(), place.top(), place.bottom() + 1, room.height());
    showSpan(area->horizontalScrollBar(), place.left(), place.right() + 1, room.width());
}

} // namespace

QList<QWidget *> FocusOrder::readingOrder(const QWidget *container)
{
    QList<QWidget *> order;
    for (const Stop &stop : stops(container)) {
        if (stop.widget)
            order << stop.widget;
    }
    return order;
}

bool FocusOrder::isReadOnlyBox(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
    return area && !isEditableText(area);
}

QWidget *FocusOrder::firstControl(const QWidget *container)
{
    for (const Stop &stop : stops(container)) {
        if (stop.widget && stop.widget != container && !isReadOnlyBox(stop.widget))
            return stop.widget;
    }
    return nullptr;
}

QWidget *FocusOrder::scopeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<const DialogCard *>(w) || w->property(kCoversProperty).toBool()
            || qobject_cast<const Navigator *>(w->parentWidget()))
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

QWidget *FocusOrder::nearestControl(QWidget *scope, const QWidget *anchor)
{
    if (!scope)
        return nullptr;
    const QList<Stop> order = readStops(scope, {nullptr, anchor});
    const auto usable = [scope, anchor](const Stop &stop) {
        return stop.widget && stop.widget != scope && stop.widget != anchor && stop.widget->isVisible()
            && isTabStop(stop.widget);
    };
    const qsizetype at = anchor ? placeIn(order, anchor, scope) : -1;
    if (at < 0) {
        const auto first = std::find_if(order.cbegin(), order.cend(), usable);
        return first == order.cend() ? nullptr : first->widget;
    }
    for (qsizetype step = 1; step < order.size(); ++step) {
        if (at + step < order.size() && usable(order.at(at + step)))
            return order.at(at + step).widget;
        if (at - step >= 0 && usable(order.at(at - step)))
            return order.at(at - step).widget;
    }
    return nullptr;
}

void FocusOrder::ignoreForOrder(const QWidget *widget)
{
    OrderWatch *watch = OrderWatch::get();
    if (!watch || !widget)
        return;
    watch->ignored.insert(widget);
    // A widget made later in the same place is not the one left out.
    QObject::connect(widget, &QObject::destroyed, watch, [watch, widget] { watch->ignored.remove(widget); });
}

bool FocusOrder::moveFocus(QWidget *container, bool next)
{
    if (!container)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && !container->isAncestorOf(focus) && focus != container)
        focus = nullptr;
    if (focus && focus != container && !focus->isVisible()) {
        // Not a key: Qt moves the keyboard on from a control being hidden.
        // It goes where the keeper of its place would take it, without the
        // page jumping to the top and back on the way.
        if (QWidget *nearest = nearestControl(container, focus)) {
            nearest->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            scrollIntoView(nearest);
            return true;
        }
    }
    int builds = 0;
    QSet<LazyItems *> built;
    // What was built on the way may go once the keyboard has moved on.
    const auto release = qScopeGuard([&built] {
        for (LazyItems *lazy : std::as_const(built))
            lazy->releaseLazyItems();
    });
    // Where the keyboard waits beside a busy control, Tab goes on from that
    // control's place, not from the top of the screen.
    const QWidget *from = focus;
    if (QWidget *busy = FocusKeeper::waitingFor(focus); busy && container->isAncestorOf(busy))
        from = busy;
    for (;;) {
        QList<Stop> order = stops(container);
        qsizetype at = placeIn(order, from, container);
        if (from && at < 0) {
            // The keyboard rests where Tab would not stop (the screen as it
            // opens, a box with nothing to scroll, a busy control): its place
            // is read too.
            order = readStops(container, {focus, from != focus ? from : nullptr});
            at = placeIn(order, from, container);
        }
        const qsizetype n = order.size();
        bool rebuilt = false;
        for (qsizetype step = 1; step <= n && !rebuilt; ++step) {
            const qsizetype i = at < 0 ? (next ? step - 1 : n - step) : (at + (next ? step : n - step)) % n;
            const Stop &stop = order.at(i);
            if (stop.widget && (stop.widget == focus || stop.widget == from || stop.widget == container))
                continue;
            // The order kept may be older than a change no event tells of (a
            // control that stops taking the keyboard): a stop is asked again.
            if (stop.widget && !(stop.widget->isVisible() && isTabStop(stop.widget)))
                continue;
            if (stop.widget) {
                stop.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                scrollIntoView(stop.widget);
                return true;
            }
            if (builds < kMaxBuildsPerKey) {
                ++builds;
                stop.lazy->buildLazyItem(stop.item);
                built.insert(stop.lazy);
                rebuilt = true;
            }
        }
        if (!rebuilt)
            return focus && at >= 0 && order.at(at).widget != container;
    }
}

void FocusOrder::scrollIntoView(QWidget *widget)
{
    // Twice: a list that builds what comes into view may move the control
    // as it settles the heights of what it built.
    for (int round = 0; round < 2; ++round) {
        for (QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(around); area && area->widget() && area->widget()->isAncestorOf(widget))
                showInArea(area, widget);
            if (around->isWindow())
                break;
        }
    }
}

} // namespace tavimo::ui
