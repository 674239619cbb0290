#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include <stop_token>

namespace tavimo::ui {

// Shows HTML that came from outside the program (an article body). The body
// goes through the sanitizer (see html_sanitizer.h) away from the window's
// thread, where its document is built too; the window only lays it out. The
// document fetches and reads nothing: every resource it would ask for,
// whatever its form (a web address, a file path, "qrc", "data"), is refused,
// and a picture takes no room and draws nothing. Links show as links but
// open nothing. The view takes the height of its text, so that the page
// around it does the scrolling.
class SafeHtmlView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeHtmlView(QWidget *parent = nullptr);
    ~SafeHtmlView() override;

    // Replaces the shown document by `html`, laid out in `font` and `color`
    // with lines `lineHeight` times the font's height. The view stays empty
    // until the body is ready; then `shown` is emitted.
    void showHtml(const QString &html, const QFont &font, const QColor &color, qreal lineHeight);
    // Whether the last body asked for stands in the view.
    bool isShown() const { return m_shown; }

    // Every resource the document asked for, each once, in the order first
    // asked; none was given.
    const QList<QUrl> &refusedResources() const { return m_refused; }
    void refuse(const QUrl &name);

    QVariant loadResource(int type, const QUrl &name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void shown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> build(QString html, QFont font, qreal lineHeight, quint64 request, std::stop_token stop);
    void adopt(QTextDocument *document);
    void fitHeight();

    QList<QUrl> m_refused;
    QSet<QUrl> m_refusedSet;
    quint64 m_request = 0;
    // Stops the reading of a body no longer wanted: the view closed, or
    // another body was asked for.
    std::stop_source m_stop;
    bool m_shown = false;
};

} // namespace tavimo::ui
