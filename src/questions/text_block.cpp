/*
 * Lays out, measures and paints wrapped text with underlined stretches. WrappedText joins the
 * spans into one string and keeps a single QTextLayout, which layOut() breaks again whenever
 * another width is asked for. The size methods and paint() all go through that shared layout, so
 * lines may be read only after layOut() has run for the width in question. TextBlock is the widget
 * around it and passes on its font and its current width.
 */
#include "questions/text_block.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>
#include <limits>

namespace tavimo::questions {

WrappedText::WrappedText(const QList<UnderlineSpan> &spans, const QuestionTextStyle &style, const QFont &baseFont)
    : m_font(baseFont), m_color(style.color), m_maxLines(style.maxLines), m_overflow(style.overflow)
{
    // Each range starts at the length of the text collected so far, so it must be recorded before
    // the span is appended: after a plain "ab", an underlined "cd" gets start 2 and length 2.
    QList<QTextLayout::FormatRange> underlines;
    for (const UnderlineSpan &span : spans) {
        if (span.underline && !span.text.isEmpty()) {
            QTextLayout::FormatRange range;
            range.start = int(m_text.size());
            range.length = int(span.text.size());
            range.format.setFontUnderline(true);
            underlines.append(range);
        }
        m_text += span.text;
    }
    m_font.setPixelSize(qMax(1, qRound(style.fontSize)));
    m_font.setWeight(style.fontWeight);

    QString laidOut = m_text;
    // QTextLayout breaks lines at the line separator, not at a newline. The swap is one character
    // for one, so the underline positions stay right, and m_text keeps its newlines for text().
    laidOut.replace(u'\n', QChar::LineSeparator);
    m_layout.setText(laidOut);
    m_layout.setFont(m_font);
    m_layout.setFormats(underlines);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
}

// The caller must have called beginLayout() and must call endLayout() afterwards. A limit of 0
// makes no line at all.
int addStackedLines(QTextLayout &layout, qreal width, std::optional<int> maxLines)
{
    int lines = 0;
    qreal y = 0;
    const qreal lineWidth = width < 0 ? std::numeric_limits<qreal>::max() / 4 : width;
    while (!maxLines || lines < *maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides what goes into the line, so its height is known only after this call
        // and is added to y last.
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    return lines;
}

int WrappedText::layOut(qreal width) const
{
    // The remembered width starts at -2, which matches neither the unwrapped request of -1 nor a
    // real width, so the first call does lay out.
    if (width == m_laidOutWidth)
        return m_lineCount;
    m_layout.beginLayout();
    const int lines = addStackedLines(m_layout, width, m_maxLines);
    m_layout.endLayout();
    m_laidOutWidth = width;
    m_lineCount = lines;
    return lines;
}

QSize WrappedText::naturalSize() const
{
    if (m_naturalSize.isValid())
        return m_naturalSize;
    const int lines = layOut(-1);
    qreal widest = 0;
    for (int i = 0; i < lines; ++i)
        widest = qMax(widest, m_layout.lineAt(i).naturalTextWidth());
    // Rounded up so that the text still fits on its lines at the whole-pixel width: 99.3 becomes
    // 100. The call below may then lay out again at that width, which is why the line widths are
    // read before it.
    const int width = int(std::ceil(widest));
    m_naturalSize = QSize(width, heightForWidth(width));
    return m_naturalSize;
}

QSize WrappedText::minimumSize() const
{
    // Words break anywhere when they must, so a few characters are enough.
    const QFontMetrics metrics(m_font);
    return {qMin(naturalSize().width(), metrics.averageCharWidth() * 4), metrics.height()};
}

int WrappedText::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    const int lines = layOut(width);
    // Stands in when a line limit of 0 leaves no lines.
    int height = QFontMetrics(m_font).height();
    if (lines > 0) {
        const QTextLine last = m_layout.lineAt(lines - 1);
        height = int(std::ceil(last.y() + last.height()));
    }
    // Caps the memory used while a window is being resized through many widths.
    if (m_heights.size() > 64)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void WrappedText::paint(QPainter &painter, const QPoint &topLeft, int width) const
{
    painter.save();
    painter.setPen(m_color);
    const int lines = layOut(width);
    // The text is cut when the limit is reached and the last kept line ends early: with a limit of
    // 2, a last line starting at 20 with 18 characters ends at 38, which is short of a text of 50.
    const bool cut = m_maxLines && lines == *m_maxLines && lines > 0
        && m_layout.lineAt(lines - 1).textStart() + m_layout.lineAt(lines - 1).textLength()
            < m_layout.text().size();
    if (!cut || m_overflow != TextOverflow::Ellipsis) {
        m_layout.draw(&painter, topLeft);
        painter.restore();
        return;
    }
    // Draw the kept lines but the last, then the rest of the text elided
    // into the last line.
    for (int i = 0; i < lines - 1; ++i)
        m_layout.lineAt(i).draw(&painter, topLeft);
    const QTextLine last = m_layout.lineAt(lines - 1);
    QString rest = m_layout.text().mid(last.textStart());
    rest.replace(QChar::LineSeparator, u' ');
    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    // drawText() takes the baseline, not the top of the line, hence the added ascent.
    painter.drawText(QPointF(topLeft) + QPointF(0, last.y() + last.ascent()),
                     metrics.elidedText(rest, Qt::ElideRight, width));
    painter.restore();
}

TextBlock::TextBlock(const QList<UnderlineSpan> &spans, const QuestionTextStyle &style, QWidget *parent)
    : QWidget(parent), m_spans(spans), m_wrapped(spans, style, font())
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

TextBlock::TextBlock(const QString &text, const QuestionTextStyle &style, QWidget *parent)
    : TextBlock(QList<UnderlineSpan>{{text, false}}, style, parent)
{
    // The delegated constructor stores one span even for an empty text; spans() should then report
    // none.
    m_spans = text.isEmpty() ? QList<UnderlineSpan>{} : QList<UnderlineSpan>{{text, false}};
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_wrapped.paint(painter, QPoint(0, 0), width());
}

} // namespace tavimo::questions
