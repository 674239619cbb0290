#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QStringView>

#include <array>

namespace tavimo::results {

// Each of the four channels of the premultiplied pixel `x` times a / 255.
inline QRgb scaledPixel(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// The premultiplied pixel `top` over `below`.
inline QRgb pixelOver(QRgb top, QRgb below)
{
    return top + scaledPixel(below, 255 - qAlpha(top));
}

// The pixels of a premultiplied picture, taken once, so that thousands of
// small copies into it cost no calls into the picture.
struct PixelArea {
    explicit PixelArea(QImage &image)
        : bits(reinterpret_cast<QRgb *>(image.bits())), width(image.width()), height(image.height()),
          stride(image.bytesPerLine() / qsizetype(sizeof(QRgb)))
    {
    }
    QRgb *bits;
    int width;
    int height;
    qsizetype stride;
};

// A small premultiplied picture cut down to its inked pixels.
class Sprite {
public:
    Sprite() = default;
    explicit Sprite(const QImage &picture);
    // Lays the picture over `target` with the top-left corner of the
    // picture it was cut from at `at`, cut to the target's bounds.
    void drawOnto(PixelArea &target, QPoint at) const;

private:
    QImage m_picture;
    QPoint m_offset;
};

// Short one-line labels drawn from pictures of their characters, each
// character rendered once: a chart with thousands of labels then costs a few
// small copies per label instead of a text layout per label.
class GlyphLabels {
public:
    // `ratio` is the target's device pixel ratio.
    GlyphLabels(const QFont &font, const QColor &color, qreal ratio);

    // Draws `text` into `target` with its top-left corner at `topLeft`
    // (logical pixels), as a one-line text laid out left to right.
    void draw(PixelArea &target, QPointF topLeft, QStringView text);

private:
    struct Glyph {
        Sprite sprite; // placed kPad logical pixels left of and above the character's box
        double advance = -1;
    };
    const Glyph &glyph(QChar c);
    Glyph render(QChar c) const;

    QFont m_font;
    QColor m_color;
    qreal m_ratio;
    double m_ascent;
    double m_height;
    std::array<Glyph, 128> m_ascii;
    QHash<QChar, Glyph> m_others;
};

} // namespace tavimo::results
