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
// up the layout thread for long: a body past kMaxShownLength characters, or
// whose layout is charged more than the budget (layout_charge.h), is cut
// and ends with a note. The layout is charged for what it measurably takes:
// every character by the font that draws it, every run of emphasis or link,
// every block and line, every cell for each row and column it covers, and
// all that a table holds as many times over as the layout of its cells
// takes. Elements nested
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
    // What its layout was charged, in nanoseconds (layout_charge.h).
    qint64 charge = 0;
};

// Once `stop` is asked for (the body is no longer wanted), stops within a
// few milliseconds and answers an empty body.
SanitizedHtml sanitizeHtml(const QString &html, std::stop_token stop = {});

} // namespace tavimo::ui
