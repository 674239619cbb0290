#pragma once

#include <QList>
#include <QTextBrowser>
#include <QUrl>

namespace tavimo::ui {

// Shows HTML that came from outside the program (an article body) as a
// document that fetches and reads nothing: every image, style sheet or
// other resource it names is refused, whatever its scheme (http, file, qrc,
// data), and a link opens only when it is a web address, through the
// URL launcher. The view takes the height of its text, so that the page
// around it does the scrolling.
class SafeHtmlView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeHtmlView(QWidget *parent = nullptr);

    // Replaces the shown document by `html`, laid out in `font` and `color`
    // with lines `lineHeight` times the font's height.
    void showHtml(const QString &html, const QFont &font, const QColor &color, qreal lineHeight);

    // Every resource the document asked for, in order; none was given.
    const QList<QUrl> &refusedResources() const { return m_refused; }

    QVariant loadResource(int type, const QUrl &name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void openLink(const QUrl &url);
    void fitHeight();

    QList<QUrl> m_refused;
};

} // namespace tavimo::ui
