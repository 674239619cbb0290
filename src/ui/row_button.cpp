/*
 * Takes the button's size hints from its layout, if one is set, because QPushButton measures only
 * its own text and icon.
 */
#include "ui/row_button.h"

#include <QLayout>

namespace tavimo::ui {

QSize RowButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint();
}

QSize RowButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
}

bool RowButton::hasHeightForWidth() const
{
    return layout() ? layout()->hasHeightForWidth() : QPushButton::hasHeightForWidth();
}

// The total includes the layout's margins.
int RowButton::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
}

} // namespace tavimo::ui
