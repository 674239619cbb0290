#pragma once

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
// holds once for every time the layout lays its cells out. Elements nested
// deeper than kMaxNesting (tables deeper than kMaxTableDepth) lose their
// tags, their text flowing into the element around them; a cell spans at
// most kMaxSpan columns or rows, and never more than its table has. Every
// mark is kept, up to Unicode's bound of kMaxNonStarters in a row (its
// Stream-Safe Text Format); a body that stacks more is cut there. The body's
// characters are written as they are, nothing put between them, but for the
// characters the document keeps for its own structure and Unicode's
// noncharacters, which become U+FFFD.
//
// The body is read as a browser reads it, and the reading is bounded too:
// a tag keeps at most kMaxAttributes attributes, elements nested deeper than
// kMaxParseDepth give up their tags and keep their text (see html_reader.h).
//
// Needs no widgets and no event loop; safe to call on any thread.
namespace html_bounds {
// Characters of HTML read at most.
inline constexpr qsizetype kMaxShownLength = 250000;
// Levels of elements, and of tables among them, kept one inside another.
inline constexpr int kMaxNesting = 24;
inline constexpr int kMaxTableDepth = 4;
// What the reading itself keeps: attributes of one tag, and levels of
// elements one inside another.
inline constexpr int kMaxAttributes = 64;
inline constexpr int kMaxParseDepth = 256;
// What a layout is charged, in nanoseconds of the article view's layout
// (the document built and laid out whole, on its own thread) as measured
// by bench/bench_layout_cost on an 8-core x86-64 machine of 2026 with the
// fonts of the set-up, at a width of 700 pixels (ns per unit; the median
// of 5 rounds, the difference between n and 2n units):
//
//   MEASUREMENTS
//
// Each cost below is the largest measured for its kind, rounded up.
inline constexpr qint64 kMaxLayoutCost = 350'000'000;
inline constexpr int kCharacterCost = 1'000;
inline constexpr int kIdeographCost = 1'500;
inline constexpr int kShapedCost = 3'000;
inline constexpr int kMarkCost = 1'500;
inline constexpr int kSymbolCost = 6'000;
inline constexpr int kColourGlyphCost = 200'000;
// A run of emphasis or a link: the document holds it as a piece of its own.
inline constexpr int kInlineRunCost = 12'000;
// A block, a line or a cell.
inline constexpr int kBlockCost = 20'000;
// A character of a long word costs kLongWordCost more for every
// kLongWordScan characters before it on its word: the line breaker reads
// the whole rest of a word again for every line it fills with it.
inline constexpr int kLongWordScan = 1024;
inline constexpr int kLongWordCost = 150;
// How many times a table lays out what its cells hold: once for their
// narrowest width, once for their widest and once at the width chosen.
inline constexpr int kTablePasses = 3;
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
