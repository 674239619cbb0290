#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <memory>
#include <stop_token>

namespace tavimo::ui {

enum class HtmlSpace : quint8 { Html, Svg, MathMl };
// The namespaces an attribute of foreign content may stand in.
enum class HtmlAttributeSpace : quint8 { None, XLink, Xml, Xmlns };

struct HtmlAttribute {
    QString name;
    QString value;
    HtmlAttributeSpace space = HtmlAttributeSpace::None;
};

// A node of the tree a browser builds of a document.
struct HtmlNode {
    enum Type : quint8 { Document, Fragment, Doctype, Element, Text, Comment };
    Type type = Element;
    HtmlSpace space = HtmlSpace::Html;
    // The reader's own number for an element's name, 0 for a name it
    // treats like any other.
    quint16 tag = 0;
    // An element's name (lower case in HTML), or a document type's.
    QString name;
    // A text's characters or a comment's.
    QString data;
    QList<HtmlAttribute> attributes;
    // A document type's.
    QString publicId;
    QString systemId;
    bool hasPublicId = false;
    bool hasSystemId = false;

    HtmlNode *parent = nullptr;
    HtmlNode *first = nullptr;
    HtmlNode *last = nullptr;
    HtmlNode *previous = nullptr;
    HtmlNode *next = nullptr;
    // Of a template: what it holds, apart from the document.
    HtmlNode *content = nullptr;

    bool isHtml(QStringView localName) const
    {
        return type == Element && space == HtmlSpace::Html && name == localName;
    }
    const QString *attribute(QStringView attributeName) const
    {
        for (const HtmlAttribute &one : attributes)
            if (one.space == HtmlAttributeSpace::None && one.name == attributeName)
                return &one.value;
        return nullptr;
    }
};

// A tree and the nodes it is made of, which live as long as it does.
class HtmlTree {
public:
    HtmlTree();
    HtmlTree(const HtmlTree &) = delete;
    HtmlTree &operator=(const HtmlTree &) = delete;

    HtmlNode *root() const { return m_root; }
    HtmlNode *create(HtmlNode::Type type);

private:
    std::deque<HtmlNode> m_nodes;
    HtmlNode *m_root = nullptr;
};

// Reads an article body into the tree a browser builds of it: the HTML
// standard's tokenizer and tree construction, with scripting off as in a
// viewer that runs none. What a browser bounds stays bounded here, so that
// the work is about linear in the body's length: a tag keeps
// html_bounds::kMaxAttributes attributes, and elements that would stand
// deeper than html_bounds::kMaxParseDepth give up their tags and keep their
// text.
//
// Only the first html_bounds::kMaxShownLength characters are read; a tag
// or reference unfinished there is left out.
//
// Answers no tree once `stop` is asked for; it looks every few hundred
// tokens. Needs no widgets; safe to call on any thread.
struct HtmlBody {
    std::unique_ptr<HtmlTree> tree;
    // Whether the body went on past what was read.
    bool cut = false;
};
HtmlBody readHtmlBody(QStringView html, std::stop_token stop = {});

// The same reading of a whole document, or of a fragment as the children
// of an element named `context` (in `space`) would read it; the tree's
// root is the document, whose one child holds the fragment's nodes.
std::unique_ptr<HtmlTree> readHtmlDocument(QStringView html);
std::unique_ptr<HtmlTree> readHtmlFragment(QStringView html, const QString &context, HtmlSpace space);

} // namespace tavimo::ui
