/*
 * Writes short labels by copying ready-made character pictures into a pixel buffer. For each
 * character, draw asks glyph for its picture, which render makes on first use, and Sprite then
 * blends it into the target. Positions stay in logical pixels until a character is placed, when
 * they are rounded to device pixels. The pixel code relies on 32-bit premultiplied pictures on
 * both sides.
 */
#include "results/glyph_labels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace tavimo::results {

namespace {

// Room around a character for the parts of its shape that reach past its
// advance or its line box.
constexpr double kPad = 2.0;

} // namespace

Sprite::Sprite(const QImage &picture)
{
    // The bounds start inside out, so the first inked pixel sets all four. A blank picture, such
    // as that of a space, leaves right at -1 and the sprite empty.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return;
    m_offset = QPoint(left, top);
    m_picture = picture.copy(left, top, right - left + 1, bottom - top + 1);
}

void Sprite::drawOnto(PixelArea &target, QPoint at) const
{
    if (m_picture.isNull())
        return;
    at += m_offset;
    const int left = std::max(0, at.x());
    const int top = std::max(0, at.y());
    const int right = std::min(target.width, at.x() + m_picture.width());
    const int bottom = std::min(target.height, at.y() + m_picture.height());
    if (left >= right || top >= bottom)
        return;
    const auto *bits = reinterpret_cast<const QRgb *>(m_picture.constBits());
    const qsizetype stride = m_picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (int y = top; y < bottom; ++y) {
        // Shifted so that the target's column x can index the source directly: with at.x() = -2
        // the loop starts at x = 0 and reads source column 2.
        const QRgb *from = bits + (y - at.y()) * stride - at.x();
        QRgb *to = target.bits + y * target.stride;
        for (int x = left; x < right; ++x) {
            const QRgb s = from[x];
            const uint alpha = qAlpha(s);
            // Opaque pixels are copied and clear ones skipped, so just the soft edges pay for
            // blending.
            if (alpha == 255)
                to[x] = s;
            else if (alpha != 0)
                to[x] = pixelOver(s, to[x]);
        }
    }
}

GlyphLabels::GlyphLabels(const QFont &font, const QColor &color, qreal ratio)
    : m_font(font), m_color(color), m_ratio(ratio)
{
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_height = metrics.height();
}

GlyphLabels::Glyph GlyphLabels::render(QChar c) const
{
    Glyph g;
    g.advance = QFontMetricsF(m_font).horizontalAdvance(c);
    const int width = qCeil((g.advance + 2 * kPad) * m_ratio) + 1;
    const int height = qCeil((m_height + 2 * kPad) * m_ratio) + 1;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(m_ratio, m_ratio);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(QPointF(kPad, kPad + m_ascent), QString(c));
    // Painting has to end before the sprite reads the picture.
    painter.end();
    g.sprite = Sprite(picture);
    return g;
}

const GlyphLabels::Glyph &GlyphLabels::glyph(QChar c)
{
    if (c.unicode() < m_ascii.size()) {
        Glyph &g = m_ascii[c.unicode()];
        // A negative advance marks an entry not rendered yet; a character with zero width still
        // counts as rendered.
        if (g.advance < 0)
            g = render(c);
        return g;
    }
    auto found = m_others.find(c);
    if (found == m_others.end())
        found = m_others.insert(c, render(c));
    // The reference holds until the next insertion into the hash, so callers must finish with it
    // before asking for another character.
    return *found;
}

void GlyphLabels::draw(PixelArea &target, QPointF topLeft, QStringView text)
{
    double x = topLeft.x();
    const int top = qRound((topLeft.y() - kPad) * m_ratio);
    for (const QChar c : text) {
        const Glyph &g = glyph(c);
        // The running x is never rounded itself, so errors do not add up: at ratio 1, advances of
        // 5.4 place characters at offsets 0, 5 and 11.
        g.sprite.drawOnto(target, QPoint(qRound((x - kPad) * m_ratio), top));
        x += g.advance;
    }
}

} // namespace tavimo::results
