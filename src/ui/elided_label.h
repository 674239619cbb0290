#pragma once

#include <QWidget>

namespace tavimo::ui {

// Wrapped text of at most a few lines whose last line ends in an ellipsis
// when the text does not fit; QLabel elides only single lines.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList layoutLines(int width) const;

    QString m_text;
    QString m_shown;
    int m_maxLines;
};

} // namespace tavimo::ui
