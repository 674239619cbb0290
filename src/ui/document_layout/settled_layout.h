#pragma once

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace tavimo::ui {

// The article view's document layout. Qt's own lays a whole document out
// again whenever anything touches it (the view it is given to, its page
// size, its text option, every resize), on whatever thread touches it. This
// one is laid out once, at the document's text width, on the thread that
// builds the document, in steps that the caller runs one by one (so that it
// may stop between them), and then stays as laid out: another width means
// another document.
//
// The only code of the program built against Qt's private headers, which
// hold to one Qt release only (the build says which).

// Gives `document` the settled layout, not yet laid out, and answers it so
// that handlers can be registered before anything is laid out.
QAbstractTextDocumentLayout *giveSettledLayout(QTextDocument *document);

// Starts laying the document out at its text width, keeping the glyphs of
// every line so that painting shapes nothing again; lays out the first
// piece.
void beginSettling(QTextDocument *document);

// Lays out the next piece: the blocks and tables of the top level up to
// about `characters` further on. A piece is a top-level block or table
// whole, so that what a step leaves is always laid out whole. Answers
// whether the whole document is laid out.
bool settleStep(QTextDocument *document, int characters);

// Where the first block or table of the top level that is not laid out yet
// begins, or -1 when all of them are.
int firstUnsettled(const QTextDocument *document);

// Lays out what is left (after a cut, only what the cut left) and lets go
// of the fonts of the thread that laid it out: each line remembers the last
// font it shaped with, and another thread must shape and paint with its own.
void finishSettling(QTextDocument *document);

// Whether `document` has the settled layout and was laid out whole.
bool isSettled(const QTextDocument *document);

} // namespace tavimo::ui
