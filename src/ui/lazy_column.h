#pragma once

#include "ui/focus_order.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tavimo::ui {

// A vertical list inside a scroll area that builds only the items near the
// visible part and drops the others, so a history of thousands of sessions
// costs only the cards on screen. Items that were never built count with an
// estimated height until they are.
class LazyColumn : public QWidget, public LazyItems {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(int index)>;
    using Estimate = std::function<int(int index)>;

    explicit LazyColumn(QScrollArea *area);

    void reset(int count, Builder builder, Estimate estimate);
    // Grows or shrinks the list under the same builder, keeping the items
    // already built below `count`: adding at the end costs no rebuilding.
    void setCount(int count);
    // Drops the items from `first` on, which are built again from the builder
    // when they come into view, and sets the count to `count`; the items
    // before `first` stay as they are built.
    void resetFrom(int first, int count);
    // Builds an item again from its data, when it is built at all.
    void rebuildItem(int index);
    void setSideMargin(int margin);
    // The gap between two items, 16 unless set.
    void setSpacing(int spacing);
    // Building stops after this many milliseconds of one layout and goes on
    // at the next turn of the event loop, so that a long list never holds
    // the window for long; 0 builds everything near the view at once.
    void setBuildBudget(int milliseconds) { m_buildBudgetMs = milliseconds; }
    // The first `count` items take the whole width, without side margins.
    void setFullWidthItems(int count) { m_fullWidthItems = count; }
    // The first `count` items, once built, are hidden rather than dropped when
    // they leave the view, so that coming back to them costs no building and
    // no drawing.
    void setKeptItems(int count) { m_keptItems = count; }

    int count() const { return m_count; }
    QWidget *itemWidget(int index) const { return m_built.value(index); }
    int builtCount() const { return int(m_built.size()); }
    // Scrolls so that the item stands at the top, building it.
    void scrollToItem(int index);
    // Whether the items may hold controls that Tab must reach; true unless set.
    void setItemsHoldControls(bool hold) { m_itemsHoldControls = hold; }

    int lazyItemCount() const override { return m_count; }
    QWidget *shownLazyItem(int index) const override;
    // The item stays built, wherever the view stands, until released.
    void buildLazyItem(int index) override;
    void releaseLazyItems() override { m_pinned.clear(); }
    bool lazyItemsHoldControls() const override { return m_itemsHoldControls; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleLayout();
    void relayout();
    int measure(QWidget *item, int width) const;
    int itemWidth(int index) const;

    QScrollArea *m_area;
    int m_count = 0;
    int m_sideMargin = 24;
    int m_spacing = 16;
    int m_fullWidthItems = 0;
    int m_keptItems = 0;
    int m_buildBudgetMs = 0;
    Builder m_builder;
    Estimate m_estimate;
    QList<int> m_heights; // measured, or -1 while never built
    QHash<int, QWidget *> m_built;
    QSet<int> m_pinned; // built on request, wherever the view stands
    bool m_itemsHoldControls = true;
    bool m_layoutPending = false;
    bool m_inLayout = false;
};

} // namespace tavimo::ui
