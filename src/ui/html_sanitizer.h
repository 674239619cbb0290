#pragma once

#include "ui/html_bounds.h"

#include <QString>

#include <stop_token>

namespace tavimo::ui {

// HTML that came from outside the program (an article body), parsed by a
// real HTML parser and written again from an allowlist of block and inline
// markup: paragraphs, line breaks, headings, emphasis, preformatted text,
// quotes, lists, tables, rules and links. Nothing else passes: no style
// sheet, no style or class attribute, no picture, no script; an element
// outside the list gives up its tags and keeps its text.
//
// What the clean markup asks of a layout is bounded, so that no body holds
// up the window that shows it for long: a body past kMaxShownLength
// characters, or whose layout would take longer than kMaxLayoutCost, is cut
// and ends with a note. The layout is charged for what it measurably takes
// (the table beside the costs below): every character by its kind, every
// run of emphasis or link, every block, line and cell, and all that a table
// holds as many times over as the layout of its cells takes. Elements nested
// deeper than kMaxNesting (tables deeper than kMaxTableDepth) lose their
// tags, their text flowing into the element around them; a cell spans at
// most kMaxSpan columns or rows, and never more than its table has. Every
// mark is kept, up to Unicode's bound of kMaxNonStarters in a row (its
// Stream-Safe Text Format); a body that stacks more is cut there. The body's
// characters are written as they are, nothing put between them, but for the
// characters the document keeps for its own structure and Unicode's
// noncharacters, which become U+FFFD.
//
// The body is read as a browser reads it, into the tree a browser builds,
// and the reading is bounded too (html_bounds.h, html_reader.h).
//
// Needs no widgets and no event loop; safe to call on any thread.
namespace html_bounds {
// Levels of elements, and of tables among them, kept one inside another.
inline constexpr int kMaxNesting = 24;
inline constexpr int kMaxTableDepth = 4;
// What a layout is charged: nanoseconds of processor time of the article
// view's layout (the document built from clean markup and laid out whole,
// on a thread of its own, at 700 pixels, in the article's font, with the
// fonts of the set-up), as bench/bench_layout_cost measured them on the
// 8-core x86-64 machine this program is built on, busy with other builds
// (so above what an idle one takes); per unit, the difference between n and
// 2n units, the median of 5 rounds:
//
//   Latin text                         0.62 us a character
//   text symbols (© ™ ® ★ ☆)           0.50 us; arrows, ticks, notes, sums 0.84 us
//   Latin text around symbols          1.03 us a character
//   CJK text (no CJK font)             3.75 us
//   Arabic 1.10, Hebrew with points and cantillation 1.26, Devanagari 1.69,
//   Myanmar 2.13 us a character; Thai 3.31, Tibetan (no font) 7.56 us
//   combining marks, 10 or 30 on a letter  1.47-1.66 us a mark
//   colour emoji, each another         296 us an emoji (1.75 us when repeated)
//   bold runs of a word                23 us a run; links 31 us a run
//   bold runs inside one word          62 us a run at 1,000-2,000 runs, growing
//                                      with the runs before it in the word
//   paragraphs                         22.6 us; line breaks 20.5 us
//   list items                         406 us at 2,000-4,000 items, growing
//                                      with the items before it in the list
//   cells: 1 table level 81 us, 2 levels 99 us, 3 levels 199 us, 4 levels
//   398 us a cell; words in cells 4 levels deep 6.3 us a character
//   one long word of 8,000 / 16,000 / 32,000 / 64,000 characters:
//                                      16.5 / 63.9 / 188 / 590 ms
//
// Each cost below is the largest measured for its kind, rounded up (a wall
// clock's figures of the same runs where they were higher). The budget, in
// the same units, keeps the ordinary long article (4,000 paragraphs, 220,000
// characters: about 330 ms charged) whole.
inline constexpr qint64 kMaxLayoutCost = 400'000'000;
// Characters: Latin, Greek, Cyrillic, signs and symbols; an emoji shown as
// text by default (©, ™, ★: from a text font 0.50 us, but one no text font
// has is drawn from the colour font, as a colour emoji drawn again);
// Chinese, Japanese and Korean; Arabic, Hebrew, Devanagari and Myanmar;
// every other script (the slowest measured); a mark; a colour emoji.
inline constexpr int kCharacterCost = 1'100;
inline constexpr int kSymbolCost = 1'800;
inline constexpr int kIdeographCost = 4'000;
inline constexpr int kShapedCost = 2'200;
inline constexpr int kOtherScriptCost = 7'600;
inline constexpr int kMarkCost = 1'700;
inline constexpr int kColourGlyphCost = 300'000;
// A run of emphasis or a link: the document holds it as a piece of its own.
// One that begins inside a word costs kWordRunCost more for every run
// begun before it in that word (1,000 runs: 39 ms, 2,000: 100 ms).
inline constexpr int kInlineRunCost = 31'000;
inline constexpr int kWordRunCost = 60;
// A block or a line; a list item costs kListItemCost more for every item
// before it in its list (the layout counts the list again for each item:
// 2,000 items 265 ms, 4,000 items 1,077 ms).
inline constexpr int kBlockCost = 23'000;
inline constexpr int kListItemCost = 260;
// A row or a cell, as its table lays it out (charged with the table's own
// factor below: a row of two cells, 81 us a cell in one table).
inline constexpr int kCellCost = 30'000;
// A character of a long word costs kLongWordCost more for every
// kLongWordScan characters before it on its word: the line breaker reads
// the whole rest of a word again for every line it fills with it.
inline constexpr int kLongWordScan = 1024;
inline constexpr int kLongWordCost = 560;
// Everything inside a table costs this many tenths of what it costs
// outside, for every table around it: the layout measures what cells hold
// at their narrowest and widest before it lays them out (measured 1.7 to
// 1.8 times over for every level).
inline constexpr int kTenths = 10;
inline constexpr int kTableLayoutTenths = 18;
// Unicode's bound on marks stacked in a row (UAX #15).
inline constexpr int kMaxNonStarters = 30;
inline constexpr int kMaxSpan = 16;
} // namespace html_bounds

// The note that ends a body shown only in part.
inline const QString kCutNote = QStringLiteral("… The rest of this article is too long to show here.");

struct SanitizedHtml {
    // Well-formed markup of the allowlist alone, ending with the cut note
    // (in italics, a paragraph of its own) when `cut`.
    QString html;
    bool cut = false;
};

// Once `stop` is asked for (the body is no longer wanted), stops within a
// few milliseconds and answers an empty body.
SanitizedHtml sanitizeHtml(const QString &html, std::stop_token stop = {});

} // namespace tavimo::ui
