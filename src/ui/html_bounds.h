#pragma once

#include <QtGlobal>

namespace tavimo::ui::html_bounds {

// What reading an article body keeps, so that the work of every body stays
// about linear in its length, as browsers keep it.

// Characters of HTML read at most.
inline constexpr qsizetype kMaxShownLength = 250000;
// Attributes of one tag kept (the first of them; a browser keeps the first
// of two of the same name).
inline constexpr int kMaxAttributes = 64;
// Levels of elements one inside another: an element opened deeper is put
// beside the one that would have held it, as browsers do past their own
// bound.
inline constexpr int kMaxParseDepth = 256;
// Formatting elements (bold, italics, links and the like) kept open across
// the blocks that close them, to be opened again after.
inline constexpr int kMaxFormatting = 16;
// Of those, elements made again in all: a body that closes and reopens
// them around every word would otherwise have them made over and over,
// hundreds of times its own size. Past it, text after a block that closed
// them goes without them.
inline constexpr int kMaxReopened = 100000;

} // namespace tavimo::ui::html_bounds
