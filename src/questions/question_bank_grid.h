#pragma once

#include "ui/focus_order.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace tavimo::questions {

// The results grid: cells of a fixed height in one or more columns. A cell's
// card is built only once the cell comes into view, so a long result list
// costs nothing until it is scrolled.
class QuestionBankGrid : public QWidget, public ui::LazyItems {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(int index, QWidget *parent)>;

    QuestionBankGrid(int cellHeight, int spacing, QWidget *parent = nullptr);

    // Drops every card and starts over with `count` cells.
    void reset(int count, Builder builder);
    void setColumns(int columns);
    int columns() const { return m_columns; }
    int count() const { return int(m_cards.size()); }
    // The card of a cell, or nullptr while it has not been built.
    QWidget *card(int index) const { return m_cards.value(index); }
    int builtCount() const;

    // Builds the cards of every cell that meets `visible` (grid coordinates).
    void buildVisible(const QRect &visible);

    int lazyItemCount() const override { return count(); }
    QWidget *shownLazyItem(int index) const override { return card(index); }
    void buildLazyItem(int index) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect cellRect(int index) const;
    void place();
    void updateHeight();

    int m_cellHeight;
    int m_spacing;
    int m_columns = 1;
    Builder m_builder;
    QList<QWidget *> m_cards;
    // The cards a view's height below and above what shows are built ahead,
    // one at a time once the view and the keyboard have been still for a
    // moment, so that Tab (or the wheel) moving on to them finds them built.
    // A card costs about half a frame to build: built in the same turn as the
    // key or the scroll that asked for it, it would make that key miss its
    // frame, which is the very thing building ahead is for.
    void buildAhead();
    void postponeBuildingAhead();
    QRect m_ahead;
    QTimer m_aheadTimer;
};

} // namespace tavimo::questions
