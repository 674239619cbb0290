#pragma once

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace tavimo::ui {

// The article view's document layout. Qt's own lays a whole document out
// again whenever anything touches it (the view it is given to, its page
// size, its text option, every resize), on whatever thread touches it. This
// one is laid out once, whole, at the document's text width, on the thread
// that builds the document, and then stays as laid out: another width means
// another document.
//
// The only code of the program built against Qt's private headers, which
// hold to one Qt release only (the build says which).

// Gives `document` the settled layout, not yet laid out, and answers it so
// that handlers can be registered before anything is laid out.
QAbstractTextDocumentLayout *giveSettledLayout(QTextDocument *document);

// Lays the whole document out at its text width, keeping the glyphs of every
// line so that painting shapes nothing again. Then lets go of the fonts of
// the thread that laid it out: each line remembers the last font it shaped
// with, and another thread must shape and paint with its own.
void settle(QTextDocument *document);

// Whether `document` has the settled layout and was laid out by settle().
bool isSettled(const QTextDocument *document);

} // namespace tavimo::ui
