/*
 * Breaks a row of layout items into runs that fit the width. `arrange` both measures and places:
 * `heightForWidth` runs it without touching the items, `setGeometry` runs it to move them, so both
 * break the runs by the same rules. The height for the last width asked is kept until `invalidate`
 * drops it. Items that report themselves empty, such as hidden widgets, take neither room nor
 * spacing.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace tavimo::ui {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; `takeAt` answers nullptr once none are left, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedHeight = arrange(QRect(0, 0, width, 0), false);
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

void FlowLayout::invalidate()
{
    // No real width is -1, so the next `heightForWidth` arranges anew.
    m_cachedWidth = -1;
    QLayout::invalidate();
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one run.
    int width = 0;
    int visible = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        ++visible;
    }
    // Gaps stand only between items: three of 50 with a spacing of 8 ask for 166.
    if (visible > 1)
        width += m_horizontalSpacing * (visible - 1);
    return {width, heightForWidth(width)};
}

QSize FlowLayout::minimumSize() const
{
    // At its narrowest each item has a run to itself, so the largest single minimum is enough.
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Example: in a width of 100 with spacings 10 and 5, items 40, 40 and 30 wide and 20 high make two
// runs: the third would start at 100 and end at 130. The height is 20 + 5 + 20 = 45.
int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    QList<Placed> run;
    int x = rect.x();
    int y = rect.y();
    int runHeight = 0;
    bool anyRun = false;

    const auto finishRun = [&] {
        if (run.isEmpty())
            return;
        if (apply) {
            // Starts one gap below zero because the loop adds a gap for every item: two items of
            // 40 with a spacing of 10 use 90.
            int used = -m_horizontalSpacing;
            for (const Placed &p : run)
                used += p.size.width() + m_horizontalSpacing;
            const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
            const int room = qMax(0, rect.width() - used);
            int left = rect.x();
            if (horizontal & Qt::AlignHCenter)
                left += room / 2;
            else if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
                left += room;
            for (const Placed &p : run) {
                // An item 20 high in a run 30 high stands 5 lower than the run's top.
                const int top = y + (runHeight - p.size.height()) / 2;
                p.item->setGeometry(QRect(QPoint(left, top), p.size));
                left += p.size.width() + m_horizontalSpacing;
            }
        }
        y += runHeight;
        anyRun = true;
        run.clear();
        runHeight = 0;
        x = rect.x();
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        if (rect.width() > 0 && size.width() > rect.width()) {
            size.setWidth(rect.width());
            if (item->hasHeightForWidth())
                size.setHeight(item->heightForWidth(rect.width()));
        }
        // The first item of a run is taken even if it does not fit, so no run is ever empty.
        if (!run.isEmpty() && x + size.width() > rect.x() + rect.width()) {
            finishRun();
            // Added only when another run follows, so no gap is left below the last one.
            y += m_verticalSpacing;
        }
        run.append({item, size});
        x += size.width() + m_horizontalSpacing;
        runHeight = qMax(runHeight, size.height());
    }
    // The last run is still open when the items end.
    finishRun();
    return anyRun ? y - rect.y() : 0;
}

} // namespace tavimo::ui
