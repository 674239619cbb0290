#pragma once

#include <QList>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

namespace tavimo::ui {

// Shows HTML that came from outside the program (an article body) as a
// document that fetches and reads nothing: every image, style sheet or
// other resource it names is refused, whatever its form (a web address, a
// file path, "qrc", "data"), and an image takes no room and draws nothing.
// Links show as links but open nothing. What is laid out is bounded, so that
// no body, however long or deeply nested, holds up the window: a body past
// kMaxShownLength is cut and ends with a note, and elements nested deeper
// than kMaxNesting (tables deeper than kMaxTableDepth) lose their deeper
// levels, their text flowing into the element around them; a body of more
// blocks, table cells and lines than kMaxLayoutCost is cut there too. The
// view takes the height of its text, so that the page around it does the
// scrolling.
class SafeHtmlView : public QTextBrowser {
    Q_OBJECT
public:
    // Characters of HTML laid out at most.
    static constexpr qsizetype kMaxShownLength = 250000;
    // Levels of elements, and of tables among them, kept one inside another.
    static constexpr int kMaxNesting = 24;
    static constexpr int kMaxTableDepth = 4;
    // Blocks, table cells and lines laid out at most, in units of about one
    // short paragraph.
    static constexpr int kMaxLayoutCost = 9000;

    explicit SafeHtmlView(QWidget *parent = nullptr);

    // Replaces the shown document by `html`, laid out in `font` and `color`
    // with lines `lineHeight` times the font's height.
    void showHtml(const QString &html, const QFont &font, const QColor &color, qreal lineHeight);

    // Every resource the document asked for, each once, in the order first
    // asked; none was given.
    const QList<QUrl> &refusedResources() const { return m_refused; }
    void refuse(const QUrl &name);

    QVariant loadResource(int type, const QUrl &name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    QList<QUrl> m_refused;
    QSet<QUrl> m_refusedSet;
};

} // namespace tavimo::ui
