/*
 * Fills a scroll area with a long column of items while holding widgets mainly for those near the
 * visible part. Builder and estimate callbacks come in through reset, and relayout then does the
 * work: it walks the items from the top, builds, measures and places the near ones, and drops the
 * far ones. Scrolling, viewport resizes, changed settings and layout requests from built items all
 * lead back to it. A height of -1 means not yet measured, so the estimate stands in for it.
 */
#include "ui/lazy_column.h"

#include "ui/focus_keeper.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace tavimo::ui {

namespace {
// Items this far outside the visible part are kept built, so a slow scroll
// does not rebuild a card at every step.
constexpr int kOverscan = 600;
} // namespace

// The area must not resize the column, since relayout sets its size from the summed item heights.
LazyColumn::LazyColumn(QScrollArea *area) : m_area(area)
{
    setObjectName(QStringLiteral("lazyColumn"));
    m_area->setWidgetResizable(false);
    m_area->setWidget(this);
    m_area->viewport()->installEventFilter(this);
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
}

void LazyColumn::reset(int count, Builder builder, Estimate estimate)
{
    for (QWidget *w : std::as_const(m_built)) {
        w->hide();
        w->deleteLater();
    }
    m_built.clear();
    m_count = count;
    m_builder = std::move(builder);
    m_estimate = std::move(estimate);
    m_heights = QList<int>(count, -1);
    m_pinned.clear();
    relayout();
}

void LazyColumn::setCount(int count)
{
    resetFrom(m_count, count);
}

void LazyColumn::resetFrom(int first, int count)
{
    // The smaller bound covers growing and shrinking alike. From 10 items, setCount(14) keeps 0 to
    // 9 and their heights, while setCount(6) drops 6 to 9.
    const int dropped = std::min(first, count);
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (it.key() >= dropped) {
            // Out of the tree at once, so that nothing finds it while it
            // waits to be deleted: it may hold the button whose click
            // brought us here.
            it.value()->hide();
            it.value()->setParent(nullptr);
            it.value()->deleteLater();
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    m_count = count;
    m_pinned.removeIf([dropped](int index) { return index >= dropped; });
    m_heights.resize(count);
    for (int i = dropped; i < count; ++i)
        m_heights[i] = -1;
    relayout();
}

void LazyColumn::rebuildItem(int index)
{
    // The keyboard stays on the same control of the item built again, not on
    // the next item's, where it falls when the old one goes.
    FocusKeeper::Spot focus;
    if (QWidget *old = m_built.take(index)) {
        focus = FocusKeeper::focusSpot(old);
        old->hide();
        old->deleteLater();
    }
    // The item's old height is still in m_heights, so its room holds until the new widget is
    // measured. Outside the near range nothing is built, and the focus lookup below gets a null
    // item.
    relayout();
    if (focus.place >= 0)
        FocusKeeper::focusSpotIn(m_built.value(index), focus);
}

void LazyColumn::setSideMargin(int margin)
{
    if (m_sideMargin == margin)
        return;
    m_sideMargin = margin;
    relayout();
}

void LazyColumn::setSpacing(int spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    relayout();
}

void LazyColumn::scrollToItem(int index)
{
    int top = 0;
    // With a measured height of 100, then an estimate of 80, and a spacing of 10, item 2 starts at
    // 200.
    for (int i = 0; i < index && i < m_count; ++i)
        top += (m_heights[i] < 0 ? m_estimate(i) : m_heights[i]) + m_spacing;
    m_area->verticalScrollBar()->setValue(top);
    // The scroll bar signals only a changed value, so this covers a jump to where it already
    // stands.
    relayout();
}

QWidget *LazyColumn::shownLazyItem(int index) const
{
    QWidget *item = m_built.value(index);
    return item && !item->isHidden() ? item : nullptr;
}

void LazyColumn::buildLazyItem(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // A pinned item is built wherever it lies and regardless of the time budget, and stays so
    // until a reset drops its index.
    m_pinned.insert(index);
    relayout();
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        relayout();
    else if (event->type() == QEvent::LayoutRequest && watched != m_area->viewport())
        scheduleLayout();
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::scheduleLayout()
{
    // Several requests before the timer fires share one pass.
    if (m_layoutPending || m_inLayout)
        return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] {
        m_layoutPending = false;
        relayout();
    });
}

int LazyColumn::itemWidth(int index) const
{
    const int margin = index < m_fullWidthItems ? 0 : m_sideMargin;
    // A viewport of 400 with margins of 20 gives 360; one of 120 would give 80 and is held at 100.
    return std::max(100, m_area->viewport()->width() - 2 * margin);
}

int LazyColumn::measure(QWidget *item, int width) const
{
    int height = 0;
    if (QLayout *layout = item->layout()) {
        layout->activate();
        height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    } else {
        height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    // The item takes no other height when placed, so its room must not
    // differ either.
    return std::clamp(height, item->minimumHeight(), item->maximumHeight());
}

void LazyColumn::relayout()
{
    // Resizing the column can move the scroll bar, whose signal calls straight back in here.
    if (m_inLayout)
        return;
    m_inLayout = true;
    QElapsedTimer spent;
    spent.start();
    bool deferred = false;
    const int viewportWidth = m_area->viewport()->width();
    // Building items changes their heights and so what is visible: settle
    // in a few rounds.
    for (int round = 0; round < 4; ++round) {
        const int top = m_area->verticalScrollBar()->value() - kOverscan;
        const int bottom = m_area->verticalScrollBar()->value() + m_area->viewport()->height() + kOverscan;
        bool changed = false;
        int y = 0;
        for (int i = 0; i < m_count; ++i) {
            const int h = m_heights[i] < 0 ? m_estimate(i) : m_heights[i];
            // Scrolled to 1000 in a viewport 500 high, items touching 400 to 2100 count as near.
            const bool near = (y + h >= top && y <= bottom) || m_pinned.contains(i);
            QWidget *item = m_built.value(i);
            // A budget of zero or less sets no limit. A deferred item keeps its room in the column
            // and is tried again in the scheduled pass.
            if (near && !item && m_buildBudgetMs > 0 && spent.elapsed() >= m_buildBudgetMs && !m_pinned.contains(i)) {
                deferred = true;
            } else if (near && !item) {
                item = m_builder(i);
                item->setParent(this);
                item->installEventFilter(this);
                m_built.insert(i, item);
                changed = true;
            } else if (!near && item && i < m_keptItems) {
                item->hide();
                item = nullptr;
            } else if (!near && item) {
                // The measured height outlives the widget, so the items below do not shift.
                m_built.remove(i);
                item->hide();
                item->deleteLater();
                item = nullptr;
            }
            if (item) {
                const int width = itemWidth(i);
                const int measured = measure(item, width);
                if (measured != m_heights[i]) {
                    m_heights[i] = measured;
                    changed = true;
                }
                item->setGeometry(i < m_fullWidthItems ? 0 : m_sideMargin, y, width, measured);
                item->show();
            }
            y += (m_heights[i] < 0 ? m_estimate(i) : m_heights[i]) + (i + 1 < m_count ? m_spacing : 0);
        }
        // The loop puts no spacing after the last item; it is added here. Heights 100 and 50 with
        // spacing 10 give 170.
        resize(viewportWidth, std::max(y + m_spacing, 0));
        if (!changed)
            break;
    }
    // Cleared before scheduleLayout, which does nothing while a pass is running.
    m_inLayout = false;
    if (deferred)
        scheduleLayout();
}

} // namespace tavimo::ui
