#include "ui/safe_html_view.h"

#include "ui/html_sanitizer.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cmath>

namespace tavimo::ui {
namespace {

// The document itself would read "file:" addresses and decode "data:" ones
// when its view answers nothing, so it is asked here and gets the view's
// refusal, never its own fallback.
class RefusingDocument final : public QTextDocument {
public:
    RefusingDocument()
    {
        // A process-wide provider must not answer for this document either.
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }
    // Set on the window's thread, once the document is there.
    void setView(SafeHtmlView *view) { m_view = view; }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        return m_view ? m_view->loadResource(type, name) : QVariant();
    }

private:
    QPointer<SafeHtmlView> m_view;
};

// Takes the place of the layout's own image handler, which, when the
// document answers nothing for a picture, loads the picture's name as a
// path itself: a file of this computer, relative to the working folder, or a
// device that never answers. A picture here takes no room and draws nothing.
class RefusedImage final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit RefusedImage(SafeHtmlView *view) : QObject(view), m_view(view) {}

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        m_view->refuse(QUrl(format.toImageFormat().name()));
        return {0, 0};
    }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}

private:
    SafeHtmlView *m_view;
};

// Runs away from the window's thread: the body made clean and bounded, and
// its document built with the line height in every block, all before any
// layout is attached to it. The document is handed to `window`.
QTextDocument *buildDocument(const QString &html, const QFont &font, qreal lineHeight, QThread *window,
                             std::stop_token stop)
{
    const SanitizedHtml clean = sanitizeHtml(html, stop);
    auto *document = new RefusingDocument;
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    document->setHtml(clean.html);
    QTextBlockFormat spacing;
    spacing.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
    document->moveToThread(window);
    return document;
}

void registerRefusal(QTextDocument *document, SafeHtmlView *view, QObject *images)
{
    // Before the document is laid out, so that no picture ever reaches the
    // layout's own handler.
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, images);
    if (auto *refusing = dynamic_cast<RefusingDocument *>(document))
        refusing->setView(view);
}

} // namespace

SafeHtmlView::SafeHtmlView(QWidget *parent) : QTextBrowser(parent)
{
    auto *empty = new RefusingDocument;
    empty->setParent(this);
    registerRefusal(empty, this, new RefusedImage(this));
    setDocument(empty);
    // Links show as links; a click on one opens nothing.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
}

void SafeHtmlView::showHtml(const QString &html, const QFont &font, const QColor &color, qreal lineHeight)
{
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
    m_refused.clear();
    m_refusedSet.clear();
    m_shown = false;
    m_stop.request_stop();
    m_stop = std::stop_source();
    build(html, font, lineHeight, ++m_request, m_stop.get_token());
}

SafeHtmlView::~SafeHtmlView()
{
    m_stop.request_stop();
}

QCoro::Task<> SafeHtmlView::build(QString html, QFont font, qreal lineHeight, quint64 request, std::stop_token stop)
{
    QPointer<SafeHtmlView> self(this);
    QThread *window = thread();
    QTextDocument *document = co_await QtConcurrent::run(buildDocument, html, font, lineHeight, window, stop);
    // A view closed meanwhile, or given another body, shows nothing of this one.
    if (!self || m_request != request) {
        delete document;
        co_return;
    }
    adopt(document);
}

void SafeHtmlView::adopt(QTextDocument *built)
{
    registerRefusal(built, this, findChild<RefusedImage *>());
    // The view's own earlier document, a child of it, goes with the change.
    built->setParent(this);
    setDocument(built);
    // Before it is shown the view has no real width yet; its first resize
    // lays the text out.
    if (isVisible())
        fitHeight();
    m_shown = true;
    emit shown();
}

void SafeHtmlView::refuse(const QUrl &name)
{
    if (m_refusedSet.contains(name))
        return;
    m_refusedSet.insert(name);
    m_refused << name;
}

QVariant SafeHtmlView::loadResource(int, const QUrl &name)
{
    refuse(name);
    return QVariant();
}

QSize SafeHtmlView::sizeHint() const
{
    return {QTextBrowser::sizeHint().width(), height()};
}

QSize SafeHtmlView::minimumSizeHint() const
{
    return {0, height()};
}

void SafeHtmlView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void SafeHtmlView::fitHeight()
{
    // The text width follows the viewport; the height follows the text.
    if (document()->textWidth() != viewport()->width())
        document()->setTextWidth(viewport()->width());
    const QMargins margins = contentsMargins();
    const int wanted = int(std::ceil(document()->size().height())) + margins.top() + margins.bottom();
    if (wanted != height())
        setFixedHeight(wanted);
}

} // namespace tavimo::ui

#include "safe_html_view.moc"
