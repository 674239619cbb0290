/*
 * Shows text mixed with formulas as one widget that wraps like a single paragraph. The constructor
 * turns the segments into pieces and requests their formulas; those not ready wait under their
 * cache key until present() applies them. A change merely marks the flow stale: rebuild() writes
 * the pieces into the document and layOut() breaks it into lines for one width, and measuring,
 * painting and hit tests go through these two. A drawn formula stands in the document as one
 * object character, which InlineFormulaLayout sizes and paints by its position. Only the messages
 * of parse errors can be selected and copied.
 */
#include "questions/tex_flow.h"

#include "questions/tex_typesetter.h"
#include "questions/text_block.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tavimo::questions {

namespace {

// Marks a formula's character as an inline object, which makes the text layout turn to
// InlineFormulaLayout for its size and drawing.
constexpr int kFormulaObject = QTextFormat::UserObject + 1;

// The stored text as one line of the document: line breaks stay line breaks
// of the same paragraph, and a stray object character is no formula.
QString documentText(const QString &text)
{
    // One character replaces one, so the text keeps its length. A paragraph separator left in
    // would begin a second block, and the flow lays out and paints the first block alone.
    QString out = text;
    for (QChar &c : out) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
        else if (c == QChar::ObjectReplacementCharacter || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = QChar::ReplacementCharacter;
    }
    return out;
}

QTextCharFormat textFormat(const QuestionTextStyle &style, const QFont &baseFont)
{
    QFont font = baseFont;
    // Font sizes in pixels must be whole and above zero: 14.5 becomes 15, and 0.3 rounds to 0 and
    // is raised to 1.
    font.setPixelSize(qMax(1, qRound(style.fontSize)));
    font.setWeight(style.fontWeight);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(style.color);
    return format;
}

// Tells rebuild() whether a neighbouring character touches a formula; a line break counts as a
// gap.
bool isSpace(QChar c)
{
    return c.isSpace() || c == QChar::LineSeparator;
}

} // namespace

// Sizes and draws the formulas of a flow as inline objects of its lines.
// The flow breaks the lines itself; this layout only answers for the objects.
class InlineFormulaLayout final : public QAbstractTextDocumentLayout {
public:
    InlineFormulaLayout(QTextDocument *document, const TexFlow *flow)
        : QAbstractTextDocumentLayout(document), m_flow(flow)
    {
    }

    // Formulas wider than this are scaled down to it (none when negative):
    // a line cannot scroll, and a formula must neither widen the page nor be
    // cut.
    qreal widthLimit = -1;

    // TexFlow works with the block's QTextLayout directly and does not ask the document to draw or
    // measure itself, so the functions the base class demands give empty answers.
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

    // Gives the size a formula takes in its line, with its proportions kept: under a limit of 300,
    // one of 600 by 40 becomes 300 by 20. Layout, painting and formulaRect() must agree on this
    // size.
    QSizeF shownSize(const TexFlow::Piece &piece) const
    {
        const QSizeF size = m_flow->formulaSize(piece);
        if (widthLimit < 0 || size.width() <= widthLimit || size.width() <= 0)
            return size;
        return {widthLimit, size.height() * widthLimit / size.width()};
    }

protected:
    void documentChanged(int, int, int) override {}

    // Called by the text layout for each object character while lines are being broken, so
    // m_formulaAt and widthLimit must be up to date before a layout begins.
    void resizeInlineObject(QTextInlineObject item, int position, const QTextFormat &) override
    {
        const TexFlow::Piece *piece = m_flow->formulaAt(position);
        // A position without a formula takes no room, instead of leaving the object's size
        // undefined.
        if (!piece) {
            item.setWidth(0);
            item.setAscent(0);
            item.setDescent(0);
            return;
        }
        const QSizeF size = shownSize(*piece);
        // Is 1 for a formula that fits. The lower bound of 1 keeps a picture without height from
        // causing a division by zero.
        const qreal scale = size.height() / qMax(1.0, m_flow->formulaSize(*piece).height());
        // The formula's own baseline sits on the line's: its depth hangs below.
        const qreal ascent = piece->ascent * scale;
        // With a height of 40, an ascent of 30 and a scale of 0.5, the object reaches 15 above the
        // baseline and 5 below it.
        item.setWidth(size.width());
        item.setAscent(ascent);
        item.setDescent(size.height() - ascent);
    }

    void positionInlineObject(QTextInlineObject, int, const QTextFormat &) override {}

    void drawInlineObject(QPainter *painter, const QRectF &rect, QTextInlineObject, int position,
                          const QTextFormat &) override
    {
        const TexFlow::Piece *piece = m_flow->formulaAt(position);
        if (!piece)
            return;
        if (rect.size() != m_flow->formulaSize(*piece))
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The source is counted in the picture's own pixels and the target in logical ones: at a
        // ratio of 2, a picture 200 pixels wide fills 100.
        painter->drawPixmap(rect, piece->picture, QRectF(piece->picture.rect()));
    }

private:
    const TexFlow *m_flow;
};

TexFlow::TexFlow(const QList<TexSegment> &segments, const QuestionTextStyle &style, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    setObjectName(QStringLiteral("texFlow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the surrounding layouts ask heightForWidth(), since a narrower flow needs more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_font = font();
    // The document is the layout's parent and deletes it; m_inlineLayout is just a typed way to
    // reach it.
    m_inlineLayout = new InlineFormulaLayout(&m_document, this);
    m_document.setDocumentLayout(m_inlineLayout);
    m_document.setUndoRedoEnabled(false);
    m_document.setDocumentMargin(0);
    m_document.setDefaultFont(textFormat(style, m_font).font());

    // Pictures are drawn for the screen the view will most likely appear on.
    m_dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const TexStyle texStyle{style.color, style.fontSize, style.fontWeight};
    TexTypesetter &typesetter = TexTypesetter::instance();
    m_pieces.reserve(segments.size());
    // All pieces are in place before the first request, because applyFormula() writes to them by
    // index.
    for (const TexSegment &segment : segments) {
        Piece piece;
        piece.isMath = segment.isMath;
        piece.text = segment.text;
        piece.state = segment.isMath ? TexView::State::Waiting : TexView::State::PlainText;
        m_pieces.append(piece);
    }
    for (int i = 0; i < m_pieces.size(); ++i) {
        if (!m_pieces[i].isMath)
            continue;
        // A formula that is already typeset is applied on the spot. Otherwise its index waits
        // under the cache key, so a formula used three times has one entry with three indexes.
        if (const auto formula = typesetter.request(m_pieces[i].text, texStyle, m_dpr))
            applyFormula(i, *formula);
        else
            m_waiting[TexTypesetter::cacheKey(m_pieces[i].text, texStyle, m_dpr)].append(i);
    }
    // One connection for the whole flow, however many formulas it holds.
    if (!m_waiting.isEmpty())
        m_arrivals = connect(&typesetter, &TexTypesetter::typeset, this, &TexFlow::present);
}

TexFlow::~TexFlow() = default;

// Takes an outcome into one piece and marks the text stale; it writes nothing to the document
// itself. `message` is kept for every outcome, `note` just for the plain-text one, where rebuild()
// sets it below the formula's text.
void TexFlow::applyFormula(int index, const TypesetFormula &formula)
{
    Piece &piece = m_pieces[index];
    piece.message = formula.message;
    piece.note.clear();
    switch (formula.kind) {
    case TypesetFormula::Kind::Drawn:
        piece.state = TexView::State::Drawn;
        piece.picture = formula.picture;
        piece.ascent = formula.ascent;
        break;
    case TypesetFormula::Kind::ParseError:
        piece.state = TexView::State::ParseError;
        break;
    case TypesetFormula::Kind::Unavailable:
        // The plain text shown while waiting stays.
        piece.state = TexView::State::PlainText;
        break;
    case TypesetFormula::Kind::PlainText:
        piece.state = TexView::State::PlainText;
        piece.note = formula.message;
        break;
    }
    m_stale = true;
}

// The typesetter is shared, so keys this flow does not wait for arrive too and are passed over.
// Pieces under one key have the same text, so the first one's is enough to look the formula up.
void TexFlow::present(const QString &key)
{
    const auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end())
        return;
    // A copy, because the entry is erased before the loop runs over the indexes.
    const QList<int> pieces = waiting.value();
    const QString tex = m_pieces.at(pieces.first()).text;
    const auto formula =
        TexTypesetter::instance().cached(tex, TexStyle{m_style.color, m_style.fontSize, m_style.fontWeight}, m_dpr);
    if (!formula)
        return;
    m_waiting.erase(waiting);
    for (int index : pieces)
        applyFormula(index, *formula);
    // Nothing is left to wait for, so later arrivals need not reach this flow.
    if (m_waiting.isEmpty())
        disconnect(m_arrivals);
    // Arrivals come one by one; the text is written again only when it is
    // next measured or drawn, and the layout request is coalesced, so a flow
    // of thousands of formulas is laid out again once per turn.
    updateGeometry();
    update();
}

// Writes the pieces into the document if something changed since the last time. It is called from
// const measuring functions, so what it fills is mutable or reached through a cast, and everything
// derived from the old text is dropped first.
void TexFlow::rebuild() const
{
    if (!m_stale)
        return;
    m_stale = false;
    // A width of -1 already means unlimited, so -2 stands for no valid layout and makes layOut()
    // start over.
    m_laidOutWidth = -2;
    m_naturalSize = QSize();
    m_heights.clear();
    m_formulaAt.clear();
    m_messages.clear();
    // Positions move with what the text now shows.
    auto *self = const_cast<TexFlow *>(this);
    self->m_selectable = {-1, -1};
    self->m_anchor = self->m_cursor = -1;

    const QTextCharFormat text = textFormat(m_style, m_font);
    const QTextCharFormat fallback = textFormat(formulaFallbackStyle(m_style), m_font);
    const QTextCharFormat error = textFormat(formulaErrorStyle(m_style), m_font);
    const QTextCharFormat note = textFormat(formulaNoteStyle(m_style), m_font);
    QTextCharFormat object = text;
    object.setObjectType(kFormulaObject);

    m_document.clear();
    QTextCursor cursor(&m_document);
    // Groups the insertions into one edit, so the document reports a single change and not one for
    // every piece.
    cursor.beginEditBlock();
    for (int i = 0; i < m_pieces.size(); ++i) {
        Piece &piece = const_cast<Piece &>(m_pieces[i]);
        piece.position = cursor.position();
        if (!piece.isMath) {
            cursor.insertText(documentText(piece.text), text);
            continue;
        }
        switch (piece.state) {
        case TexView::State::Drawn: {
            // A formula and the word or mark touching it stay together, as
            // the letters of one word do.
            const QString before = i > 0 ? m_pieces[i - 1].text : QString();
            // U+2060, the word joiner, has no width and forbids a line break. In "(x)" with x as a
            // formula, one goes in on either side, so neither bracket can be left alone on another
            // line.
            if (!before.isEmpty() && !isSpace(before.back()))
                cursor.insertText(QString(QChar(0x2060)), text);
            // Taken again after the joiner: the text layout asks for the formula by the position
            // of the object character itself.
            piece.position = cursor.position();
            m_formulaAt.insert(piece.position, i);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
            const QString after = i + 1 < m_pieces.size() ? m_pieces[i + 1].text : QString();
            if (!after.isEmpty() && !isSpace(after.front()))
                cursor.insertText(QString(QChar(0x2060)), text);
            break;
        }
        case TexView::State::ParseError:
            cursor.insertText(documentText(piece.message), error);
            // Records where the message begins and ends; messageAt() finds it there, and
            // selections are confined to this range.
            m_messages.append({piece.position, cursor.position()});
            break;
        case TexView::State::Waiting:
        case TexView::State::PlainText:
            cursor.insertText(documentText(piece.text), fallback);
            if (!piece.note.isEmpty()) {
                // The note stands in a line of its own under the formula's text.
                cursor.insertText(QString(QChar::LineSeparator) + documentText(piece.note), note);
                // What follows the note starts on a line of its own again; after the last piece
                // this would add an empty line.
                if (i + 1 < m_pieces.size())
                    cursor.insertText(QString(QChar::LineSeparator), text);
            }
            break;
        }
    }
    cursor.endEditBlock();
    m_textLength = cursor.position();
    // Without focus the copy shortcut would not reach keyPressEvent(). A flow that has no message
    // to select takes no focus and keeps the ordinary pointer.
    self->setFocusPolicy(m_messages.isEmpty() ? Qt::NoFocus : Qt::ClickFocus);
    if (m_messages.isEmpty())
        self->unsetCursor();
    else
        self->setCursor(Qt::IBeamCursor);
}

// Breaks the text into lines for `width`, or without limit when it is negative, and returns their
// number. The document holds the lines of one width at a time, so measuring another width replaces
// them; whoever reads lines must first call this with the width they need.
int TexFlow::layOut(qreal width) const
{
    rebuild();
    if (width == m_laidOutWidth)
        return m_lineCount;
    QTextLayout *layout = m_document.firstBlock().layout();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Set before the lines are broken, as the formulas are sized during that. At least 1 is
    // allowed, so a width of zero does not shrink a formula to nothing.
    m_inlineLayout->widthLimit = width < 0 ? -1 : qMax<qreal>(1, width);

    layout->beginLayout();
    const int lines = addStackedLines(*layout, width, m_style.maxLines);
    // The last line allowed leaves room for the ellipsis when text is cut.
    if (m_style.maxLines && m_style.overflow == TextOverflow::Ellipsis && lines > 0 && width >= 0) {
        // A line's width can be changed only before endLayout(), so the cut is handled here and
        // not while painting.
        QTextLine last = layout->lineAt(lines - 1);
        if (last.textStart() + last.textLength() < m_textLength) {
            const qreal ellipsis = QFontMetricsF(textFormat(m_style, m_font).font()).horizontalAdvance(u'…');
            // Breaks the last line again in less room: with a width of 200 and an ellipsis of 12,
            // its text gets 188, and paintEvent() draws the ellipsis in the rest.
            last.setLineWidth(qMax<qreal>(1, width - ellipsis));
        }
    }
    layout->endLayout();
    m_laidOutWidth = width;
    m_lineCount = lines;
    return lines;
}

// The reference leads to the shared layout of the document, whose lines change when another width
// is measured.
const QTextLayout &TexFlow::textLayout() const
{
    layOut(width());
    return *m_document.firstBlock().layout();
}

// Counts in characters of the document, joiners and notes included, so it differs from a position
// in the original segments.
int TexFlow::textPosition(int index) const
{
    rebuild();
    if (index < 0)
        return 0;
    // Past the last piece lies the end of the text.
    return index < m_pieces.size() ? m_pieces.at(index).position : m_textLength;
}

// Finds a drawn formula's place in the widget's coordinates by the same scaling the inline layout
// uses; a piece that is not drawn has an empty rectangle.
QRectF TexFlow::formulaRect(int index) const
{
    const Piece &piece = m_pieces.at(index);
    if (piece.state != TexView::State::Drawn)
        return {};
    const QTextLayout &layout = textLayout();
    const QTextLine line = layout.lineForTextPosition(piece.position);
    // A formula beyond the last line allowed by maxLines lies on no line and has no place.
    if (!line.isValid())
        return {};
    const QSizeF size = m_inlineLayout->shownSize(piece);
    const qreal scale = size.height() / qMax(1.0, formulaSize(piece).height());
    const qreal x = line.cursorToX(piece.position);
    // The line's baseline less the formula's own ascent: a line at 50 with an ascent of 30 and a
    // formula rising 20 gives a top of 60.
    const qreal top = line.y() + line.ascent() - piece.ascent * scale;
    return {QPointF(x, top), size};
}

qreal TexFlow::formulaBaseline(int index) const
{
    const Piece &piece = m_pieces.at(index);
    const QRectF rect = formulaRect(index);
    // The rectangle's height over the natural height is the scale once more, so a shrunken
    // formula's baseline moves up with it.
    return rect.top() + piece.ascent * rect.height() / qMax(1.0, formulaSize(piece).height());
}

// Answers null for a position that holds no formula, which the inline layout must expect.
const TexFlow::Piece *TexFlow::formulaAt(int documentPosition) const
{
    const auto found = m_formulaAt.constFind(documentPosition);
    return found == m_formulaAt.cend() ? nullptr : &m_pieces.at(*found);
}

// Logical size: a picture 300 pixels wide at a ratio of 2 counts as 150.
QSizeF TexFlow::formulaSize(const Piece &piece) const
{
    return piece.picture.deviceIndependentSize();
}

// The size the flow takes when nothing forces a wrap: without a width limit, lines end just at the
// line breaks of the text itself.
QSize TexFlow::sizeHint() const
{
    if (m_pieces.isEmpty())
        return {0, 0};
    rebuild();
    if (m_naturalSize.isValid())
        return m_naturalSize;
    const int lines = layOut(-1);
    const QTextLayout *layout = m_document.firstBlock().layout();
    qreal widest = 0;
    for (int i = 0; i < lines; ++i)
        widest = qMax(widest, layout->lineAt(i).naturalTextWidth());
    // Rounded up, because a width even a fraction too small would wrap the last word of the widest
    // line.
    const int width = int(std::ceil(widest));
    m_naturalSize = QSize(width, heightForWidth(width));
    return m_naturalSize;
}

QSize TexFlow::minimumSizeHint() const
{
    // Words break anywhere when they must and formulas shrink, so a few
    // characters are enough.
    const QFontMetrics metrics(textFormat(m_style, m_font).font());
    return {qMin(sizeHint().width(), metrics.averageCharWidth() * 4), metrics.height()};
}

// Remembers the height for each width asked, since layouts ask for the same ones repeatedly.
// rebuild() comes before the lookup because it empties the table when the text has changed.
int TexFlow::heightForWidth(int width) const
{
    if (m_pieces.isEmpty())
        return 0;
    rebuild();
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    const int lines = layOut(width);
    // One line of the font is the answer when the layout yields no lines.
    int height = QFontMetrics(textFormat(m_style, m_font).font()).height();
    if (lines > 0) {
        const QTextLine last = m_document.firstBlock().layout()->lineAt(lines - 1);
        height = int(std::ceil(last.y() + last.height()));
    }
    // Dragging a window edge asks for a new width at every step, so the table starts over once it
    // has passed 64 entries.
    if (m_heights.size() > 64)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

bool TexFlow::isMath(int index) const
{
    return m_pieces.at(index).isMath;
}

QString TexFlow::pieceText(int index) const
{
    return m_pieces.at(index).text;
}

TexView::State TexFlow::state(int index) const
{
    return m_pieces.at(index).state;
}

QString TexFlow::message(int index) const
{
    return m_pieces.at(index).message;
}

// Counts pieces, not keys: the same formula waiting in two places counts twice.
int TexFlow::waitingCount() const
{
    int waiting = 0;
    for (const Piece &piece : m_pieces)
        waiting += piece.state == TexView::State::Waiting ? 1 : 0;
    return waiting;
}

void TexFlow::paintEvent(QPaintEvent *event)
{
    // Needed even when nothing changed, since a size question may have left the lines of another
    // width behind.
    const int lines = layOut(width());
    QPainter painter(this);
    painter.setPen(m_style.color);
    const QTextLayout *layout = m_document.firstBlock().layout();
    const QRect area = event->rect();
    // The same test layOut() uses to leave room, so the ellipsis is drawn exactly when its room
    // was kept.
    const bool cut = m_style.maxLines && m_style.overflow == TextOverflow::Ellipsis && lines > 0
        && layout->lineAt(lines - 1).textStart() + layout->lineAt(lines - 1).textLength() < m_textLength;
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor >= 0 && m_anchor != m_cursor) {
        QTextLayout::FormatRange selection;
        // The cursor lies before the anchor when the drag went backwards, so the range starts at
        // the smaller of the two.
        selection.start = qMin(m_anchor, m_cursor);
        selection.length = qAbs(m_cursor - m_anchor);
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(selection);
    }
    layout->draw(&painter, QPointF(0, 0), selections, QRectF(area));
    if (cut) {
        const QTextLine last = layout->lineAt(lines - 1);
        painter.setFont(textFormat(m_style, m_font).font());
        painter.setPen(m_style.color);
        // Stands on the last line's baseline right behind its text. It is not part of the
        // document, so it has no position and cannot be selected.
        painter.drawText(QPointF(last.naturalTextWidth(), last.y() + last.ascent()), QStringLiteral("…"));
    }
}

// Turns a point into a cursor position in the text, or -1 when it lies above or below the lines.
// Beyond the end of a line the nearest position of that line counts.
int TexFlow::positionAt(const QPointF &point) const
{
    const int lines = layOut(width());
    const QTextLayout *layout = m_document.firstBlock().layout();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout->lineAt(i);
        if (point.y() >= line.y() && point.y() < line.y() + line.height())
            return line.xToCursor(point.x());
    }
    return -1;
}

std::optional<std::pair<int, int>> TexFlow::messageAt(int position) const
{
    rebuild();
    for (const auto &message : m_messages) {
        // The end is included because a cursor may stand behind the last character. The -1 of a
        // missed point matches no range, as positions start at 0.
        if (position >= message.first && position <= message.second)
            return message;
    }
    return std::nullopt;
}

QString TexFlow::selectedText() const
{
    if (m_anchor < 0 || m_anchor == m_cursor)
        return {};
    QString text = m_document.firstBlock().text().mid(qMin(m_anchor, m_cursor), qAbs(m_cursor - m_anchor));
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Drops the old selection wherever the press falls and begins a new, still empty one if it hits a
// message. Accepting the event there keeps the following moves coming to this widget.
void TexFlow::mousePressEvent(QMouseEvent *event)
{
    const bool hadSelection = m_anchor != m_cursor;
    m_anchor = m_cursor = -1;
    m_selectable = {-1, -1};
    if (event->button() == Qt::LeftButton) {
        const int position = positionAt(event->position());
        if (const auto message = messageAt(position)) {
            m_selectable = *message;
            m_anchor = m_cursor = position;
        }
    }
    if (hadSelection)
        update();
    if (m_anchor >= 0) {
        event->accept();
        return;
    }
    // Elsewhere a press is the card's, as on any text.
    QWidget::mousePressEvent(event);
}

void TexFlow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return QWidget::mouseMoveEvent(event);
    const QPointF point = event->position();
    int position = positionAt(point);
    // A pointer that has left the lines selects up to the message's start when above the flow, and
    // otherwise up to its end.
    if (position < 0)
        position = point.y() < 0 ? m_selectable.first : m_selectable.second;
    // Keeps the selection inside the message it began in: with a range of 10 to 30, dragging to 45
    // selects up to 30.
    m_cursor = std::clamp(position, m_selectable.first, m_selectable.second);
    update();
}

// Selects the whole message under the pointer; a double click elsewhere is passed on.
void TexFlow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (const auto message = messageAt(positionAt(event->position())); message && event->button() == Qt::LeftButton) {
        m_selectable = *message;
        m_anchor = message->first;
        m_cursor = message->second;
        update();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TexFlow::keyPressEvent(QKeyEvent *event)
{
    // With nothing selected the shortcut is not consumed and goes on to the base class, so a
    // parent may still handle it.
    if (event == QKeySequence::Copy && !selectedText().isEmpty()) {
        QGuiApplication::clipboard()->setText(selectedText());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavimo::questions
