#pragma once

#include <QList>
#include <QtGlobal>

namespace tavimo::ui {

// What laying out clean markup is charged, in nanoseconds of processor time
// of the article view's layout: the forecast that cuts a body before it is
// built. It is only the first guard: the layout itself is bounded by the
// clock (see safe_html_view.h), so a forecast that falls short costs at most
// one step of it. The arithmetic is exact: what a table takes when it opens
// it gives back when it closes, whatever the nesting.
//
// The costs are what bench/bench_layout_cost measured of the view's own
// pipeline (the document built from clean markup and laid out whole, on the
// layout thread, at 700 pixels, in the article's font, with the fonts of the
// set-up) on the 8-core x86-64 machine this program is built on, busy with
// other builds (so above what an idle one takes); per unit, the difference
// between n and 2n units, the median of 5 rounds:
//
//   Latin text                         0.62 us a character
//   text symbols (© ™ ® ★ ☆)           0.50 us; arrows, ticks, notes, sums 0.84 us
//   Latin text around symbols          1.03 us a character
//   CJK text (no CJK font)             3.75 us
//   Arabic 1.10, Hebrew with points and cantillation 1.26, Devanagari 1.69,
//   Myanmar 2.13 us a character; Thai 3.31, Tibetan (no font) 7.56 us
//   combining marks, 10 or 30 on a letter  1.47-1.66 us a mark
//   colour emoji, each another         296 us an emoji (1.75 us when repeated)
//   pictographs shown as text by default but drawn by the colour font
//   (U+3030, U+3299, U+1F170, a keycap without U+FE0F)  40-90 us each
//   bold runs of a word                23 us a run; links 31 us a run
//   bold runs inside one word          62 us a run at 1,000-2,000 runs, growing
//                                      with the runs before it in the word
//   paragraphs                         22.6 us; line breaks 20.5 us
//   list items                         406 us at 2,000-4,000 items, growing
//                                      with the items before it in the list
//   cells: 1 table level 81 us, 2 levels 99 us, 3 levels 199 us, 4 levels
//   398 us a cell; words in cells 4 levels deep 6.3 us a character
//   cells spanning 16 rows and 16 columns: 51-62 times a plain cell
//   one long word of 8,000 / 16,000 / 32,000 / 64,000 characters:
//                                      16.5 / 63.9 / 188 / 590 ms
//
// Each cost below is the largest measured for its kind, rounded up (a wall
// clock's figures of the same runs where they were higher), then raised to
// the worst ratio of measured time to charge that the bench's generated
// corpus showed. The budget, in the same units, keeps the ordinary long
// article (4,000 paragraphs, 220,000 characters) whole.
namespace layout_cost {
inline constexpr qint64 kBudget = 400'000'000;
// Characters: Latin, Greek, Cyrillic, signs and symbols; a pictograph a text
// font draws; Chinese, Japanese and Korean; Arabic, Hebrew, Devanagari and
// Myanmar; every other script (the slowest measured); a mark; a character
// the colour emoji font draws.
inline constexpr int kCharacter = 1'100;
inline constexpr int kSymbol = 1'800;
inline constexpr int kIdeograph = 4'000;
inline constexpr int kShaped = 2'200;
inline constexpr int kOtherScript = 7'600;
inline constexpr int kMark = 1'700;
inline constexpr int kColourGlyph = 300'000;
// A run of emphasis or a link: the document holds it as a piece of its own.
// One that begins inside a word costs kWordRun more for every run begun
// before it in that word (1,000 runs: 39 ms, 2,000: 100 ms).
inline constexpr int kInlineRun = 31'000;
inline constexpr int kWordRun = 60;
// A block or a line; a list item costs kListItem more for every item before
// it in its list (the layout counts the list again for each item: 2,000
// items 265 ms, 4,000 items 1,077 ms).
inline constexpr int kBlock = 23'000;
inline constexpr int kListItem = 260;
// A row, or a cell for every row and column it covers, as its table lays
// it out (times the table's own factor below).
inline constexpr int kCell = 30'000;
// A character of a long word costs kLongWord more for every kLongWordScan
// characters before it on its word: the line breaker reads the whole rest of
// a word again for every line it fills with it.
inline constexpr int kLongWordScan = 1024;
inline constexpr int kLongWord = 560;
// Everything inside a table costs this many tenths of what it costs
// outside, for every table around it: the layout measures what cells hold
// at their narrowest and widest before it lays them out (measured 1.7 to
// 1.8 times over for every level).
inline constexpr int kTenths = 10;
inline constexpr int kTableTenths = 18;
} // namespace layout_cost

// What a character costs to lay out, by the font that draws it.
enum class Glyph {
    Plain,     // Latin, Greek, Cyrillic, digits and signs
    Symbol,    // a pictograph shown as text, drawn by a text font
    Ideograph, // Chinese, Japanese and Korean
    Shaped,    // Arabic, Hebrew, Devanagari, Myanmar: letters shaped together
    Other,     // any other script
    Mark,      // drawn onto the character before it
    Colour,    // drawn from the colour emoji font: its picture decoded
};

// The glyph of `c`, followed by `next`. A character is drawn in colour when
// Unicode shows it as an emoji by default, when U+FE0F asks for one, when it
// is a keycap's base before U+20E3, or when the font that really draws it
// (the application's font, else the fallback Qt picks for it) is a colour
// font: U+3030 or U+1F170 are text by default, yet no text font of the
// set-up has them.
Glyph glyphOf(char32_t c, char32_t next);
qint64 glyphCost(Glyph glyph);

// The running charge of one body, laid out once for every pass of the
// tables around the point.
class LayoutCharge {
public:
    // Charges `units` at the point; answers whether they still fit the
    // budget. Once one does not, the body is full and nothing more fits.
    bool afford(qint64 units);
    bool full() const { return m_full; }
    qint64 charged() const { return m_charged; }

    // A table written opens; the one closing gives back exactly what its
    // opening took.
    void openTable();
    void closeTable();

    // A cell's own cost, for every row and column it covers.
    static qint64 cellCost(int columns, int rows);

private:
    qint64 passes() const { return m_passes.isEmpty() ? layout_cost::kTenths : m_passes.last(); }

    // The tables around the point, each with its passes in tenths.
    QList<qint64> m_passes;
    qint64 m_charged = 0;
    bool m_full = false;
};

} // namespace tavimo::ui
