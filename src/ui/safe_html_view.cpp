#include "ui/safe_html_view.h"

#include "platform/url_launcher.h"

#include <QCoroTask>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace tavimo::ui {
namespace {

// The document itself would read "file:" addresses and decode "data:" ones
// when its view answers nothing, so it is asked here and gets the view's
// refusal, never its own fallback.
class RefusingDocument final : public QTextDocument {
public:
    explicit RefusingDocument(SafeHtmlView *view) : QTextDocument(view), m_view(view)
    {
        // A process-wide provider must not answer for this document either.
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override { return m_view->loadResource(type, name); }

private:
    SafeHtmlView *m_view;
};

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

QCoro::Task<void> launchWebAddress(QUrl url)
{
    UrlLauncher &launcher = urlLauncher();
    const LaunchAnswer can = co_await launcher.canLaunch(url);
    if (can.yes)
        co_await launcher.launch(url);
}

} // namespace

SafeHtmlView::SafeHtmlView(QWidget *parent) : QTextBrowser(parent)
{
    setDocument(new RefusingDocument(this));
    document()->setDocumentMargin(0);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    connect(this, &QTextBrowser::anchorClicked, this, &SafeHtmlView::openLink);
}

void SafeHtmlView::showHtml(const QString &html, const QFont &font, const QColor &color, qreal lineHeight)
{
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
    document()->setDefaultFont(font);
    setHtml(html);

    QTextBlockFormat spacing;
    spacing.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
    // Before it is shown the view has no real width yet; its first resize
    // lays the text out.
    if (isVisible())
        fitHeight();
}

QVariant SafeHtmlView::loadResource(int, const QUrl &name)
{
    m_refused << name;
    return QVariant();
}

void SafeHtmlView::openLink(const QUrl &url)
{
    // Relative addresses, "javascript:", "file:" and the like open nothing.
    if (isWebAddress(url))
        launchWebAddress(url);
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
    document()->setTextWidth(viewport()->width());
    const QMargins margins = contentsMargins();
    const int wanted = int(std::ceil(document()->size().height())) + margins.top() + margins.bottom();
    if (wanted != height())
        setFixedHeight(wanted);
}

} // namespace tavimo::ui
