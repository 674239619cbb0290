#include "ui/layout_charge.h"

#include <QChar>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QTextLayout>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>

namespace tavimo::ui {
namespace {

using namespace layout_cost;

constexpr char32_t kEmojiStyle = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;

bool isMark(char32_t c)
{
    if (c < 0x300)
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Whether `font` holds pictures in colour. Asked once a font: reading a
// table copies it whole, and a colour font's pictures run to megabytes.
bool holdsColour(const QRawFont &font)
{
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QString key = font.familyName() + QChar(u'\n') + font.styleName();
    {
        QMutexLocker lock(&mutex);
        if (const auto found = known.constFind(key); found != known.cend())
            return *found;
    }
    bool colour = false;
    for (const char *table : {"COLR", "CBDT", "sbix", "SVG "})
        colour = colour || !font.fontTable(table).isEmpty();
    QMutexLocker lock(&mutex);
    known.insert(key, colour);
    return colour;
}

// Whether the font Qt draws `c` with, the application's own or the fallback
// it picks when that one lacks the character, holds pictures in colour.
// Asked once for each character, of the fonts this program really has.
bool drawnInColour(char32_t c)
{
    // Without a font database (no application with a screen) nothing is
    // drawn, and Unicode's own property decides.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    static QMutex mutex;
    static QHash<char32_t, bool> known;
    {
        QMutexLocker lock(&mutex);
        if (const auto found = known.constFind(c); found != known.cend())
            return *found;
    }
    QTextLayout layout(QString::fromUcs4(&c, 1), QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool colour = false;
    for (const QGlyphRun &run : layout.glyphRuns())
        colour = colour || holdsColour(run.rawFont());
    QMutexLocker lock(&mutex);
    known.insert(c, colour);
    return colour;
}

} // namespace

Glyph glyphOf(char32_t c, char32_t next)
{
    const bool emoji = u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI);
    if (c < 0x80)
        return emoji && (next == kEmojiStyle || next == kKeycap) ? Glyph::Colour : Glyph::Plain;
    if (isMark(c))
        return Glyph::Mark;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION) || (emoji && next == kEmojiStyle))
        return Glyph::Colour;
    if (emoji)
        return drawnInColour(c) ? Glyph::Colour : Glyph::Symbol;
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(UChar32(c), &status)) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
        return Glyph::Plain;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_YI:
        return Glyph::Ideograph;
    case USCRIPT_ARABIC:
    case USCRIPT_HEBREW:
    case USCRIPT_DEVANAGARI:
    case USCRIPT_MYANMAR:
        return Glyph::Shaped;
    default:
        return Glyph::Other;
    }
}

qint64 glyphCost(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Plain: return kCharacter;
    case Glyph::Ideograph: return kIdeograph;
    case Glyph::Shaped: return kShaped;
    case Glyph::Other: return kOtherScript;
    case Glyph::Symbol: return kSymbol;
    case Glyph::Mark: return kMark;
    case Glyph::Colour: return kColourGlyph;
    }
    return kOtherScript;
}

bool LayoutCharge::afford(qint64 units)
{
    if (m_full)
        return false;
    m_charged += units * passes() / kTenths;
    if (m_charged > kBudget)
        m_full = true;
    return !m_full;
}

void LayoutCharge::openTable()
{
    // Rounded up: the charge stays an upper bound at every depth.
    m_passes.append((passes() * kTableTenths + kTenths - 1) / kTenths);
}

void LayoutCharge::closeTable()
{
    if (!m_passes.isEmpty())
        m_passes.removeLast();
}

qint64 LayoutCharge::cellCost(int columns, int rows)
{
    return qint64(kCell) * std::max(columns, 1) * std::max(rows, 1);
}

} // namespace tavimo::ui
