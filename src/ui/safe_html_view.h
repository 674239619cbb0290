#pragma once

#include <QList>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <memory>
#include <stop_token>

namespace tavimo::ui {

// How an article's clean markup is made into a document.
struct ArticleStyle {
    QFont font;
    qreal lineHeight = 1;
    int width = 0;
};

// The processor time a body's document may take to be built and laid out:
// a small multiple of the budget its forecast is held to (layout_charge.h).
inline constexpr qint64 kMaxLayoutNanoseconds = 1'200'000'000;

struct ArticleDocument {
    // The caller's; null when the body was given up.
    QTextDocument *document = nullptr;
    // Cut by the clock at the last finished step, ending with the cut note.
    bool cut = false;
};

// The article view's own pipeline, on the calling thread: builds clean
// markup (see html_sanitizer.h) into a document that refuses every resource,
// in one step (Qt's reading of the markup, as long as the sanitizer's bound
// on the body's length lets it be), and lays it out at the style's width in
// steps of a top-level block or table, each charged within the budget.
// Between steps it asks `givenUp`, and answers no document as soon as it answers
// true; a body that takes longer than `nanoseconds` of the thread's
// processor time is cut after the last step finished, and ends with the same
// note as a body cut by its forecast.
ArticleDocument layOutArticle(const QString &clean, const ArticleStyle &style, const std::function<bool()> &givenUp,
                              qint64 nanoseconds = kMaxLayoutNanoseconds);

// Shows HTML that came from outside the program (an article body). The body
// goes through the sanitizer (see html_sanitizer.h) away from the window's
// thread, where its document is built and laid out too, at the view's width;
// the window only paints it. When the view's width changes, the body is laid
// out again away from the window, at the new width, and takes the place of
// the old layout once ready; the old one stays shown meanwhile. However fast
// the width changes, a view has at most one layout running and one waiting,
// which the newest width takes over; its height never asks for one. A body
// is laid out in steps, and one no longer wanted (another body asked for, the
// view hidden or gone, the program quitting) is left at the next step, so
// that the next body never waits behind it. Long words
// break where no word boundary fits; preformatted lines wrap; what stays
// wider than the view (a table of many columns) scrolls sideways inside it.
// The document fetches and reads nothing: every resource it would ask for,
// whatever its form (a web address, a file path, "qrc", "data"), is
// refused, and a picture takes no room and draws nothing. Links show as
// links but open nothing. The view takes the height of its text, so that the
// page around it does the scrolling.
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
    // Whether the shown document was laid out away from the window's thread
    // at the view's present width, and no other layout is on its way.
    bool isSettled() const;

    // The layouts of this view's bodies now running or waiting (never more
    // than one of each), and the most any one view had at once since the
    // program started. One thread, made once for the whole program, lays
    // out the bodies of every view.
    int layoutsOnTheirWay() const;
    static int mostLayoutsOnTheirWay();

    // Every resource the document asked for, each once, in the order first
    // asked; none was given.
    const QList<QUrl> &refusedResources() const { return m_refused; }
    void refuse(const QUrl &name);

    QVariant loadResource(int type, const QUrl &name) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void shown();
    // A layout at a new width took the place of the old one.
    void relaidOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Job;
    struct Shared;
    class Worker;
    void widthChanged();
    void start(const QString &html, bool clean);
    void adopt(Job &job);
    void fitHeight();
    int wantedWidth() const;

    QList<QUrl> m_refused;
    QSet<QUrl> m_refusedSet;
    // The body made clean, kept to lay it out again at another width.
    QString m_clean;
    QFont m_font;
    qreal m_lineHeight = 1;
    quint64 m_request = 0;
    int m_laidWidth = -1;
    // What the thread laying out reads: the width to take, and whether its
    // body is still wanted.
    std::shared_ptr<Shared> m_shared;
    // Stops the reading and laying out of a body no longer wanted: the view
    // closed, or another body was asked for.
    std::stop_source m_stop;
    bool m_shown = false;
};

} // namespace tavimo::ui
