#pragma once

#include <QStringView>

#include <libxml/tree.h>

#include <memory>
#include <stop_token>

namespace tavimo::ui {

struct XmlDocumentDeleter {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentDeleter>;

// Reads an article body into a tree that holds the text a browser would
// show of it. The tree builder underneath is an older HTML reader, which
// builds another tree than a browser's wherever the markup is broken, and
// whose work grows with the square of the attributes of one tag and of the
// end tags that close nothing. So the body is first read here as a browser
// reads it (its tags, attributes, references, comments and raw text), and
// the builder is handed only markup it reads the same way, in pieces:
// attributes past html_bounds::kMaxAttributes go, elements nested past
// html_bounds::kMaxParseDepth give up their tags and keep their text, end
// tags that close nothing go; and the tables of the tree are mended after,
// as a browser builds them. The work is about linear in the body's length.
//
// Only the tokens (tags, references, comments, runs of text) that end within
// the first html_bounds::kMaxShownLength characters are read; a run of text
// is read up to there.
//
// Answers no tree once `stop` is asked for; it looks between pieces, a few
// milliseconds apart. Needs no widgets; safe to call on any thread once the
// parser's globals are set up (xmlInitParser).
struct HtmlBody {
    XmlDocument document;
    // Whether the body went on past what was read.
    bool cut = false;
};
HtmlBody readHtmlBody(QStringView html, std::stop_token stop = {});

} // namespace tavimo::ui
