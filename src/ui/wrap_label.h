#pragma once

#include <QLabel>

namespace tavimo::ui {

// A label whose word-wrapped text narrows with its column down to its
// longest word, so that a card of wrapped texts fits a narrow window: a
// plain QLabel keeps wrapped text about twenty characters wide at the least.
// A word longer than kLongestKeptWord is cut rather than widening the page.
// Unwrapped, it is a plain QLabel.
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kLongestKeptWord = 160;

    explicit WrapLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
};

} // namespace tavimo::ui
