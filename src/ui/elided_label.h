#pragma once

#include <QWidget>

namespace tavimo::ui {

// Wrapped text of at most a few lines whose last line ends in an ellipsis
// when the text does not fit; QLabel elides only single lines. Lines break
// between words only; a word wider than the label is cut with an ellipsis
// instead. While the text is cut, its tooltip shows the whole of it.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The lines as drawn at the present width, the last one elided if cut.
    QStringList visibleLines() const;
    // The width the whole text takes on one line, as the lines are laid out
    // (font metrics alone can answer a pixel or two less, and the text then
    // wraps in a place made to hold it).
    int oneLineWidth() const;

    void setTextColor(const QColor &color);
    // Where a word is wider than the label, the type first steps down, a
    // pixel at a time down to `pixels`, until the widest word fits; only
    // below that is a word cut. Off (0) unless set.
    void setSmallestPixelSize(int pixels);
    // The font the text is drawn in at `width`.
    QFont fontFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // `cut` tells whether the lines leave part of the text out.
    QStringList layoutLines(int width, bool *cut = nullptr) const;
    void showWholeTextWhenCut();

    QString m_text;
    QString m_shown;
    int m_maxLines;
    int m_smallestPixels = 0;
};

} // namespace tavimo::ui
