/*
 * Lays a text out into a limited number of lines and paints them one below another. The height
 * asked for, the lines drawn and the tooltip all come from `layoutLines`, which takes its font
 * from `fontFor`, so they agree for a given width. Nothing laid out is kept: each call starts
 * again from `m_shown`. A new text, a new smallest size or a resize also checks again whether the
 * tooltip is needed.
 */
#include "ui/elided_label.h"

#include "ui/plain_text.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace tavimo::ui {

// A limit below 1 becomes 1: `layoutLines` compares the line count with `m_maxLines - 1`, which a
// limit of 0 would never match.
ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_maxLines(qMax(1, maxLines))
{
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString &text)
{
    // The null check lets the constructor's call through for an empty text too, which equals the
    // still empty `m_text`.
    if (text == m_text && !m_shown.isNull())
        return;
    m_text = text;
    // Line breaks of the source carry no meaning in a preview.
    m_shown = text;
    m_shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    updateGeometry();
    update();
    showWholeTextWhenCut();
}

// Lays the text out at the present width just to learn whether it is cut. The tip is made from
// `m_text`, which still has the line breaks that `m_shown` lost.
void ElidedLabel::showWholeTextWhenCut()
{
    bool cut = false;
    layoutLines(width(), &cut);
    const QString tip = cut ? plainToolTip(m_text) : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showWholeTextWhenCut();
}

void ElidedLabel::setSmallestPixelSize(int pixels)
{
    m_smallestPixels = pixels;
    updateGeometry();
    update();
    showWholeTextWhenCut();
}

// Example: a word about 130 wide at 16 pixels, in a width of 100 with 14 as the smallest, is tried
// at 15 and 14, where it still takes about 114. The size stays at 14 and `layoutLines` cuts the
// word.
QFont ElidedLabel::fontFor(int width) const
{
    QFont shown = font();
    // QFontInfo tells the pixel size even of a font set in points, for which QFont itself answers
    // -1.
    int pixels = QFontInfo(shown).pixelSize();
    if (m_smallestPixels <= 0 || pixels <= m_smallestPixels)
        return shown;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = m_shown.split(space, Qt::SkipEmptyParts);
    const auto longest = [&words](const QFont &font) {
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        for (const QString &word : words)
            widest = qMax(widest, metrics.horizontalAdvance(word));
        return widest;
    };
    while (pixels > m_smallestPixels && longest(shown) > width) {
        --pixels;
        shown.setPixelSize(pixels);
    }
    return shown;
}

void ElidedLabel::setTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QStringList ElidedLabel::layoutLines(int width, bool *cut) const
{
    QStringList lines;
    if (cut)
        *cut = false;
    // No text or no width gives no lines, and that does not count as cut.
    if (m_shown.isEmpty() || width <= 0)
        return lines;
    const QFont shown = fontFor(width);
    const QFontMetrics metrics(shown);
    QTextLayout layout(m_shown, shown);
    QTextOption option;
    // Lines break between words only: a word split over two lines reads as
    // two words ("Mathe" "matics").
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool more = line.textStart() + line.textLength() < m_shown.size();
        // A word wider than the whole line ends the text there, cut, as
        // does the last line allowed when text is left over.
        const bool wordTooWide = line.naturalTextWidth() > width;
        // With a limit of 2 and text for three lines, the second line finds one line stored and
        // more to come, so it becomes the last.
        if (wordTooWide || (lines.size() == m_maxLines - 1 && more)) {
            // Takes everything from this line's start, not just the line's own words, so that the
            // ellipsis comes where the width is used up.
            const QString rest = m_shown.mid(line.textStart());
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            // Elided text that fits comes back unchanged, so only a real difference counts as cut.
            if (cut)
                *cut = lines.last() != rest;
            break;
        }
        // Drops the space at which the line was broken.
        lines << m_shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::oneLineWidth() const
{
    QTextLayout layout(m_shown, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qreal width = 0;
    if (line.isValid()) {
        // Wide enough that an ordinary text never wraps.
        line.setLineWidth(1e6);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    // Rounds up and adds a pixel to spare: 57.2 answers 59.
    return int(std::ceil(width)) + 1;
}

QStringList ElidedLabel::visibleLines() const
{
    return layoutLines(width());
}

int ElidedLabel::heightForWidth(int width) const
{
    // An empty text still takes one line, so cards keep their rhythm.
    const qsizetype lines = qMax<qsizetype>(1, layoutLines(width).size());
    return int(lines) * QFontMetrics(fontFor(width)).lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    // A long text asks for 240 at most and for the height its lines need there.
    const int width = qMin(240, oneLineWidth());
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the label as far as it likes; one line's height is kept.
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFont shown = fontFor(width());
    painter.setFont(shown);
    const QFontMetrics metrics(shown);
    // `drawText` takes the baseline, so the first line sits one ascent below the top; the step
    // between lines is the one `heightForWidth` counts with.
    int y = metrics.ascent();
    for (const QString &line : visibleLines()) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

} // namespace tavimo::ui
