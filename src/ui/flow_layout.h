#pragma once

#include <QLayout>
#include <QList>

namespace tavimo::ui {

// Places items left to right and starts a new run when the width is used
// up. Items of a run are centred vertically on the run; an item wider than
// the whole width gets the whole width (and its height for that width).
// Each run starts at the left, or stands centred (or at the right) when the
// layout's own alignment says so: setAlignment(Qt::AlignHCenter).
class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    // Answers the height used; places the items only when `apply` is set.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace tavimo::ui
