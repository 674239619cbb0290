#pragma once

#include <QPushButton>

namespace tavimo::ui {

// A button whose face is a layout of its own widgets (icon, texts, arrow),
// as tall as they need however they wrap; a click anywhere on it counts.
class RowButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

} // namespace tavimo::ui
