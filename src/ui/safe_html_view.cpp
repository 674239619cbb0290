#include "ui/safe_html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>

#include <algorithm>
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
// attribute values included; the text's end when it never closes. As in the
// document's own reader, a quote opens a quoted value only right after "=".
qsizetype tagEnd(const QString &html, qsizetype open)
{
    QChar quote;
    QChar previous;
    for (qsizetype i = open + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if ((c == u'"' || c == u'\'') && previous == u'=') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
        if (!c.isSpace())
            previous = c;
    }
    return html.size();
}

bool isOneOf(QStringView name, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isVoidElement(QStringView name)
{
    return isOneOf(name, {u"br", u"hr", u"img", u"input", u"meta", u"link", u"col", u"area", u"base", u"wbr",
                          u"source", u"param", u"embed", u"track"});
}

bool isTablePart(QStringView name)
{
    return isOneOf(name, {u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"caption", u"colgroup"});
}

// An element of this kind, opened again right inside another, closes it
// first, as a reader of HTML does with "<p>one<p>two" or "<li>a<li>b".
bool closesItsLike(QStringView name)
{
    return isOneOf(name, {u"p", u"li", u"dt", u"dd", u"tr", u"td", u"th", u"option"});
}

// What stands in for the end of an element left out, so that its text does
// not run into the next one's.
QString droppedEnd(QStringView name)
{
    if (name == u"td" || name == u"th")
        return QStringLiteral(" ");
    if (isOneOf(name, {u"p", u"div", u"li", u"tr", u"blockquote", u"dd", u"dt", u"pre", u"h1", u"h2", u"h3", u"h4",
                       u"h5", u"h6", u"table", u"ul", u"ol", u"dl"}))
        return QStringLiteral("<br>");
    return {};
}

// Appends `text` to `out`, giving a word of more than kMaxWord characters
// a place to break after each kMaxWord: the line breaker looks for one over
// the whole word again on every line, so one long word of a few hundred
// thousand characters takes minutes. `word` carries the length of the word
// that ends the text so far.
void appendText(QString &out, QStringView text, int &word)
{
    constexpr int kMaxWord = 100;
    constexpr char16_t kBreakHere = 0x200B; // zero width space
    for (const QChar c : text) {
        if (c.isSpace())
            word = 0;
        else if (++word > kMaxWord && !c.isLowSurrogate()) {
            out += QChar(kBreakHere);
            word = 1;
        }
        out += c;
    }
}

// What laying out the element `name` costs, in units of about one short
// paragraph, when `tables` tables stand around it and `items` items came
// before it in its list. A table's cell costs several paragraphs, twice as
// many for each table around its own, as every level lays out what it holds
// again, more than once; an item costs more the longer its list, whose
// numbering the layout counts again for every item.
int layoutCost(QStringView name, int tables, int items)
{
    if (name == u"td" || name == u"th")
        return 5 << std::clamp(tables - 1, 0, SafeHtmlView::kMaxTableDepth);
    if (name == u"li")
        return 1 + items / 250;
    if (isOneOf(name, {u"p", u"div", u"tr", u"table", u"ul", u"ol", u"dl", u"dt", u"dd", u"blockquote", u"pre",
                       u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"br", u"hr"}))
        return 1;
    return 0;
}

// Every element laid out inside another is read and laid out again for each
// level around it, tables most of all, so a few dozen levels of tables or a
// few thousand of lists or bold text take minutes. Elements deeper than
// kMaxNesting (tables deeper than kMaxTableDepth) are left out: their tags
// go, their text flows into the element around them, a block to a line.
// Past kMaxLayoutCost of blocks, cells and lines (a body of tens of
// thousands of paragraphs, rows or cells takes seconds to lay out) the rest
// is left out and `cut` set.
QString boundNesting(const QString &html, bool &cut)
{
    static const QRegularExpression tagName(QStringLiteral("<\\s*(/?)\\s*([a-z][a-z0-9]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    struct Open {
        QString name;
        bool dropped;
        int items = 0; // of a list: the items opened in it so far
    };
    QList<Open> open;
    int kept = 0;
    int keptTables = 0;
    int droppedTables = 0;
    const auto pop = [&](qsizetype count) {
        while (count-- > 0) {
            const Open last = open.takeLast();
            if (!last.dropped) {
                --kept;
                keptTables -= last.name == u"table";
            } else {
                droppedTables -= last.name == u"table";
            }
        }
    };

    int cost = 0;
    // Answers whether `name` may still be laid out, counting its cost.
    const auto afford = [&](QStringView name) {
        int items = 0;
        if (name == u"li") {
            // Looked for near, as an end tag's element is.
            for (qsizetype at = open.size() - 1; at >= 0 && at >= open.size() - 32; --at) {
                if (!open.at(at).dropped && (open.at(at).name == u"ul" || open.at(at).name == u"ol")) {
                    items = open[at].items++;
                    break;
                }
            }
        }
        cost += layoutCost(name, keptTables, items);
        return cost <= SafeHtmlView::kMaxLayoutCost;
    };

    QString out;
    out.reserve(html.size());
    int word = 0;
    qsizetype from = 0;
    while (from < html.size()) {
        const qsizetype start = html.indexOf(u'<', from);
        if (start < 0)
            break;
        appendText(out, QStringView(html).mid(from, start - from), word);
        // Comments and declarations pass as they are.
        if (QStringView(html).mid(start, 4) == u"<!--") {
            const qsizetype close = html.indexOf(QStringLiteral("-->"), start + 4);
            from = close < 0 ? html.size() : close + 3;
            out += QStringView(html).mid(start, from - start);
            continue;
        }
        // Matched in a short window: a match in the whole text would look
        // over all of it each time.
        const QRegularExpressionMatch tag = tagName.match(QStringView(html).mid(start, 64), 0,
                                                          QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (!tag.hasMatch()) {
            from = start + 1;
            out += u'<';
            continue;
        }
        from = tagEnd(html, start);
        const QStringView whole = QStringView(html).mid(start, from - start);
        const QString name = tag.captured(2).toLower();
        if (!tag.capturedView(1).isEmpty()) {
            // An end tag closes the nearest element of its name, and those
            // left open inside it; one that closes nothing near is left out.
            qsizetype at = open.size() - 1;
            while (at >= 0 && at >= open.size() - 32 && open.at(at).name != name)
                --at;
            if (at < 0 || open.at(at).name != name)
                continue;
            pop(open.size() - 1 - at);
            const QString end = open.last().dropped ? droppedEnd(name) : whole.toString();
            if (open.last().dropped && !end.isEmpty() && !afford(u"br")) {
                cut = true;
                return out;
            }
            out += end;
            pop(1);
            continue;
        }
        if (isVoidElement(name) || whole.endsWith(u"/>")) {
            if (!afford(name)) {
                cut = true;
                return out;
            }
            out += whole;
            continue;
        }
        if (name == u"script" || name == u"style" || name == u"title" || name == u"textarea") {
            // Their text is no markup: it passes as it is, to their end.
            const qsizetype close = html.indexOf(QStringLiteral("</") + name, from, Qt::CaseInsensitive);
            const qsizetype end = close < 0 ? html.size() : tagEnd(html, close);
            out += QStringView(html).mid(start, end - start);
            from = end;
            continue;
        }
        if (closesItsLike(name) && !open.isEmpty() && open.last().name == name) {
            if (open.last().dropped && !droppedEnd(name).isEmpty() && !afford(u"br")) {
                cut = true;
                return out;
            }
            out += open.last().dropped ? droppedEnd(name) : QString();
            pop(1);
        }
        const bool dropped = kept >= SafeHtmlView::kMaxNesting ||
                             (name == u"table" && keptTables >= SafeHtmlView::kMaxTableDepth) ||
                             (isTablePart(name) && droppedTables > 0);
        open.append({name, dropped});
        if (dropped) {
            droppedTables += name == u"table";
        } else {
            if (!afford(name)) {
                cut = true;
                return out;
            }
            ++kept;
            keptTables += name == u"table";
            out += whole;
        }
    }
    appendText(out, QStringView(html).mid(from), word);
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
    bool cut = cutToShownLength(shown);
    shown = boundNesting(shown, cut);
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
