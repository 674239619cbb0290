#include "ui/focus_order.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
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

// Whether Tab stops at `widget`: as Qt decides, except that a page or a
// read-only box with nothing to scroll has no use for the keyboard.
bool isTabStop(const QWidget *widget)
{
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || widget->focusProxy())
        return false;
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(widget))
        return isEditableText(area) || canScroll(area);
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
QList<QWidget *> readingChildren(const QWidget *parent)
{
    QList<QWidget *> ordered;
    if (QLayout *layout = parent->layout())
        addLayout(layout, ordered);
    const QSet<QWidget *> laidOut(ordered.cbegin(), ordered.cend());
    QList<QWidget *> rest;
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

void collect(QWidget *widget, const QWidget *focus, QList<Stop> &out)
{
    if (!widget->isVisible())
        return;
    if (widget == focus || isTabStop(widget))
        out << Stop{widget};
    if (keepsItsParts(widget))
        return;
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            collect(area->widget(), focus, out);
        return;
    }
    if (auto *lazy = dynamic_cast<LazyItems *>(widget)) {
        for (int i = 0; i < lazy->lazyItemCount(); ++i) {
            if (QWidget *item = lazy->shownLazyItem(i))
                collect(item, focus, out);
            else if (lazy->lazyItemsHoldControls())
                out << Stop{nullptr, lazy, i};
        }
        return;
    }
    for (QWidget *child : readingChildren(widget)) {
        if (!child->isWindow())
            collect(child, focus, out);
    }
}

QList<Stop> stops(const QWidget *container, const QWidget *focus)
{
    QList<Stop> out;
    if (!container || !container->isVisible())
        return out;
    // The container itself is no stop of its own chain, but the keyboard may
    // rest on it (a screen as it opens): Tab then starts from its top.
    if (container == focus)
        out << Stop{const_cast<QWidget *>(container)};
    for (QWidget *child : readingChildren(container)) {
        if (!child->isWindow())
            collect(child, focus, out);
    }
    // Back leads, wherever the screen shows it: leaving is the first thing a
    // learner may want from any screen.
    const qsizetype first = container == focus ? 1 : 0;
    const auto back = std::find_if(out.begin() + first, out.end(), [](const Stop &stop) {
        return stop.widget && stop.widget->objectName() == QLatin1String(FocusOrder::kBackName);
    });
    if (back != out.end())
        std::rotate(out.begin() + first, back, back + 1);
    return out;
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
    for (const Stop &stop : stops(container, nullptr)) {
        if (stop.widget)
            order << stop.widget;
    }
    return order;
}

bool FocusOrder::moveFocus(QWidget *container, bool next)
{
    if (!container)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && !container->isAncestorOf(focus) && focus != container)
        focus = nullptr;
    int builds = 0;
    QSet<LazyItems *> built;
    // What was built on the way may go once the keyboard has moved on.
    const auto release = qScopeGuard([&built] {
        for (LazyItems *lazy : std::as_const(built))
            lazy->releaseLazyItems();
    });
    for (;;) {
        const QList<Stop> order = stops(container, focus);
        // Where the keyboard is: its own place, or that of the nearest
        // control around it (a drop-down's inner field).
        qsizetype at = -1;
        for (const QWidget *w = focus; w && at < 0 && w != container->parentWidget(); w = w->parentWidget()) {
            at = std::find_if(order.cbegin(), order.cend(), [w](const Stop &s) { return s.widget == w; }) - order.cbegin();
            if (at == order.size())
                at = -1;
        }
        const qsizetype n = order.size();
        bool rebuilt = false;
        for (qsizetype step = 1; step <= n && !rebuilt; ++step) {
            const qsizetype i = at < 0 ? (next ? step - 1 : n - step) : (at + (next ? step : n - step)) % n;
            const Stop &stop = order.at(i);
            if (stop.widget && (stop.widget == focus || stop.widget == container))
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
