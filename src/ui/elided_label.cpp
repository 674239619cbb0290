#include "ui/elided_label.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tavimo::ui {

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_shown(text), m_maxLines(qMax(1, maxLines))
{
    // Line breaks of the source carry no meaning in a preview.
    m_shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_shown = text;
    m_shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    updateGeometry();
    update();
}

void ElidedLabel::setTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QStringList ElidedLabel::layoutLines(int width) const
{
    QStringList lines;
    if (m_shown.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1 && line.textStart() + line.textLength() < m_shown.size()) {
            // The last line allowed: whatever is left goes into it, cut.
            lines << metrics.elidedText(m_shown.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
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
        line.setLineWidth(1e6);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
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
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    const int width = qMin(240, oneLineWidth());
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int y = metrics.ascent();
    for (const QString &line : visibleLines()) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

} // namespace tavimo::ui
