#include "ui/safe_html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>

#include <cmath>
#include <memory>

namespace tavimo::ui {
namespace {

// The document itself would read "file:" addresses and decode "data:" ones
// when its view answers nothing, so it is asked here and gets the view's
// refusal, never its own fallback.
class RefusingDocument final : public QTextDocument {
public:
    explicit RefusingDocument(SafeHtmlView *view, QObject *parent) : QTextDocument(parent), m_view(view)
    {
        // A process-wide provider must not answer for this document either.
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override { return m_view->loadResource(type, name); }

private:
    SafeHtmlView *m_view;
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

const QString kCutNote = QStringLiteral("… The rest of this article is too long to show here.");

// Cuts `html` to the length the view lays out, neither inside a tag (whose
// unfinished attribute would swallow what follows) nor between the halves
// of a character. Answers whether anything was cut.
bool cutToShownLength(QString &html)
{
    if (html.size() <= SafeHtmlView::kMaxShownLength)
        return false;
    qsizetype end = SafeHtmlView::kMaxShownLength;
    if (html.at(end - 1).isHighSurrogate())
        --end;
    const qsizetype lastOpen = html.lastIndexOf(u'<', end - 1);
    if (lastOpen >= 0 && html.lastIndexOf(u'>', end - 1) < lastOpen)
        end = lastOpen;
    html.truncate(end);
    return true;
}

// Where the tag starting at `open` ends (one past its ">"), quoted
// attribute values included; the text's end when it never closes.
qsizetype tagEnd(const QString &html, qsizetype open)
{
    QChar quote;
    for (qsizetype i = open + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return html.size();
}

// Every table laid out inside another is laid out again for each level
// around it, so a few dozen levels take minutes. Past kMaxTableDepth the
// tags that build tables are left out and the cells' text flows into the
// cell around them, a row to a line.
QString flattenDeepTables(const QString &html)
{
    static const QRegularExpression tablePart(
        QStringLiteral("<\\s*(/?)\\s*(table|tr|td|th|thead|tbody|tfoot|caption|colgroup|col)(?![a-z0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(html.size());
    int depth = 0;
    qsizetype from = 0;
    while (from < html.size()) {
        const qsizetype open = html.indexOf(u'<', from);
        if (open < 0)
            break;
        // Matched in a short window: a match in the whole text would look
        // over all of it each time.
        const QRegularExpressionMatch part = tablePart.match(QStringView(html).mid(open, 64), 0,
                                                             QRegularExpression::NormalMatch,
                                                             QRegularExpression::AnchorAtOffsetMatchOption);
        if (!part.hasMatch()) {
            out += QStringView(html).mid(from, open + 1 - from);
            from = open + 1;
            continue;
        }
        out += QStringView(html).mid(from, open - from);
        const qsizetype end = tagEnd(html, open);
        const bool closing = !part.capturedView(1).isEmpty();
        const QString name = part.captured(2).toLower();
        if (name == u"table" && !closing)
            ++depth;
        if (depth <= SafeHtmlView::kMaxTableDepth)
            out += QStringView(html).mid(open, end - open);
        else if (closing && name == u"tr")
            out += QStringLiteral("<br>");
        else if (closing && (name == u"td" || name == u"th"))
            out += u' ';
        if (name == u"table" && closing)
            depth = std::max(0, depth - 1);
        from = end;
    }
    out += QStringView(html).mid(from);
    return out;
}

// How many frames (tables, mostly) stand one inside another.
int frameDepth(QTextFrame *root)
{
    int deepest = 0;
    QList<std::pair<QTextFrame *, int>> pending{{root, 0}};
    while (!pending.isEmpty()) {
        const auto [frame, depth] = pending.takeLast();
        deepest = std::max(deepest, depth);
        for (QTextFrame *child : frame->childFrames())
            pending.append({child, depth + 1});
    }
    return deepest;
}

} // namespace

SafeHtmlView::SafeHtmlView(QWidget *parent) : QTextBrowser(parent)
{
    setDocument(new RefusingDocument(this, this));
    // Before the document holds anything, so that no picture ever reaches
    // the layout's own handler.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new RefusedImage(this));
    document()->setDocumentMargin(0);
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
    document()->setDefaultFont(font);
    m_refused.clear();
    m_refusedSet.clear();

    QString shown = html;
    const bool cut = cutToShownLength(shown);
    shown = flattenDeepTables(shown);
    // Parsed first where nothing lays it out: should the flattening have
    // missed a level the parser sees, the body is shown as its text alone.
    RefusingDocument parsed(this, nullptr);
    parsed.setHtml(shown);
    if (frameDepth(parsed.rootFrame()) <= kMaxTableDepth)
        setHtml(shown);
    else
        setPlainText(parsed.toPlainText());

    if (cut) {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        QTextCharFormat note;
        note.setFontItalic(true);
        end.insertBlock(QTextBlockFormat(), note);
        end.insertText(kCutNote, note);
    }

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
    document()->setTextWidth(viewport()->width());
    const QMargins margins = contentsMargins();
    const int wanted = int(std::ceil(document()->size().height())) + margins.top() + margins.bottom();
    if (wanted != height())
        setFixedHeight(wanted);
}

} // namespace tavimo::ui

#include "safe_html_view.moc"
