/*
 * Declares the state machine that takes HtmlToken values one at a time and grows an HtmlTree from
 * them, along with the tag numbers and blank tests its steps share. A builder is bound to one tree
 * and one tokenizer, both held by reference, so both must outlive it. What it remembers between
 * tokens lies in the mode, the open elements, the formatting list and a few flags, which the
 * private steps share. For a fragment, startFragment comes before run.
 */
#pragma once

#include "ui/html_reader.h"
#include "ui/html_tokenizer.h"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <stop_token>

// The reader's tree construction: the HTML standard's insertion modes over
// a stack of open elements and a list of active formatting elements. Only
// html_reader.cpp uses it; the modes stand in html_insertion_modes.cpp, the
// tree, the stack and the formatting elements in html_tree_builder.cpp.
namespace tavimo::ui::tree_building {

// The names the tree construction treats apart, numbered.
#define TAVIMO_HTML_TAGS(X)                                                                                         \
    X(a, "a") X(address, "address") X(annotationXml, "annotation-xml") X(applet, "applet") X(area, "area")           \
    X(article, "article") X(aside, "aside") X(b, "b") X(base, "base") X(basefont, "basefont") X(bgsound, "bgsound") \
    X(big, "big") X(blockquote, "blockquote") X(body, "body") X(br, "br") X(button, "button") X(caption, "caption") \
    X(center, "center") X(code, "code") X(col, "col") X(colgroup, "colgroup") X(dd, "dd") X(desc, "desc")           \
    X(details, "details") X(dialog, "dialog") X(dir, "dir") X(div, "div") X(dl, "dl") X(dt, "dt") X(em, "em")       \
    X(embed, "embed") X(fieldset, "fieldset") X(figcaption, "figcaption") X(figure, "figure") X(font, "font")       \
    X(footer, "footer") X(foreignObject, "foreignobject") X(form, "form") X(frame, "frame")                         \
    X(frameset, "frameset") X(h1, "h1") X(h2, "h2") X(h3, "h3") X(h4, "h4") X(h5, "h5") X(h6, "h6")                 \
    X(head, "head") X(header, "header") X(hgroup, "hgroup") X(hr, "hr") X(html, "html") X(i, "i")                   \
    X(iframe, "iframe") X(image, "image") X(img, "img") X(input, "input") X(keygen, "keygen") X(li, "li")           \
    X(link, "link") X(listing, "listing") X(main, "main") X(malignmark, "malignmark") X(marquee, "marquee")         \
    X(math, "math") X(menu, "menu") X(meta, "meta") X(mglyph, "mglyph") X(mi, "mi") X(mn, "mn") X(mo, "mo")         \
    X(ms, "ms") X(mtext, "mtext") X(nav, "nav") X(nobr, "nobr") X(noembed, "noembed") X(noframes, "noframes")       \
    X(noscript, "noscript") X(object, "object") X(ol, "ol") X(optgroup, "optgroup") X(option, "option") X(p, "p")   \
    X(param, "param") X(plaintext, "plaintext") X(pre, "pre") X(rb, "rb") X(rp, "rp") X(rt, "rt") X(rtc, "rtc")     \
    X(ruby, "ruby") X(s, "s") X(script, "script") X(search, "search") X(section, "section") X(select, "select")     \
    X(small, "small") X(source, "source") X(span, "span") X(strike, "strike") X(strong, "strong")                   \
    X(style, "style") X(sub, "sub") X(summary, "summary") X(sup, "sup") X(svg, "svg") X(table, "table")             \
    X(tbody, "tbody") X(td, "td") X(template_, "template") X(textarea, "textarea") X(tfoot, "tfoot") X(th, "th")    \
    X(thead, "thead") X(title, "title") X(tr, "tr") X(track, "track") X(tt, "tt") X(u, "u") X(ul, "ul")             \
    X(var, "var") X(wbr, "wbr") X(xmp, "xmp")

namespace T {
// Unscoped inside its namespace, so T::div turns into a quint16 without a cast and can stand in
// oneOf's lists. Numbers follow the order of the list: other is 0, a is 1, address is 2, and count
// is one past the last name.
enum : quint16 {
    other,
// Takes only the identifier and drops the spelling. The two differ where the name is no valid
// identifier, as with template_ and annotationXml.
#define TAVIMO_TAG_ENUM(id, text) id,
    TAVIMO_HTML_TAGS(TAVIMO_TAG_ENUM)
#undef TAVIMO_TAG_ENUM
    count
};
} // namespace T

// The name must already be in lower case, as the spellings in the list are: even foreignObject is
// listed as "foreignobject".
quint16 tagOf(const QString &lowerName);

inline bool oneOf(quint16 tag, std::initializer_list<quint16> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Narrower than QChar::isSpace: a no-break space is not among these five, so it counts as text.
inline bool isSpaceChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Empty text answers true, so a caller that needs at least one blank has to test for that itself.
inline bool allSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isSpaceChar);
}

// Text and InTableText are passing modes in the standard: they end by going back to the mode that
// was left, which is what m_originalMode is for.
enum class Mode : quint8 {
    Initial, BeforeHtml, BeforeHead, InHead, InHeadNoscript, AfterHead, InBody, Text, InTable, InTableText,
    InCaption, InColumnGroup, InTableBody, InRow, InCell, InTemplate, AfterBody, InFrameset, AfterFrameset,
    AfterAfterBody, AfterAfterFrameset,
};

class TreeBuilder {
public:
    TreeBuilder(HtmlTree &tree, HtmlTokenizer &tokenizer) : m_tree(tree), m_tokenizer(tokenizer) {}

    // Sets up the reading of a fragment as `context`'s children would be read.
    void startFragment(HtmlNode *context);
    // Answers false when `stop` asked for the reading to end.
    bool run(const std::stop_token &stop);

private:
    using Token = HtmlToken;

    // -- the tree --------------------------------------------------------
    static void append(HtmlNode *parent, HtmlNode *node);
    static void insertBefore(HtmlNode *parent, HtmlNode *node, HtmlNode *before);
    static void detach(HtmlNode *node);
    // A spot in the tree, given as a parent and the child to stand in front of. Text misplaced
    // directly in a table, for example, belongs before that table: parent is then the table's
    // parent and before is the table.
    struct Place {
        HtmlNode *parent;
        HtmlNode *before; // null: at the end
    };
    Place appropriatePlace(HtmlNode *overrideTarget = nullptr);
    static void insertAt(const Place &place, HtmlNode *node);
    HtmlNode *createElement(const Token &token, HtmlSpace space);
    bool full() const;
    HtmlNode *insertElement(const Token &token, HtmlSpace space = HtmlSpace::Html);
    HtmlNode *insertHtml(const QString &name);
    void insertForeign(Token &token, HtmlSpace space);
    void insertText(QStringView text);
    void insertComment(const Token &token, HtmlNode *parent = nullptr);

    // -- the stack of open elements --------------------------------------
    HtmlNode *current() const { return m_open.isEmpty() ? nullptr : m_open.last(); }
    // While only the root of a fragment is open, the context element answers for it, so that a
    // fragment read inside an svg element is judged as foreign content. With two or more elements
    // open, or without a context, this is the innermost open element, and null on an empty stack.
    HtmlNode *adjustedCurrent() const
    {
        return m_context && m_open.size() == 1 ? m_context : current();
    }
    // The space is compared because an SVG title carries the same tag number as an HTML title.
    // T::other never matches, since unlisted names have no number of their own and equal numbers
    // would not mean equal names.
    static bool isHtml(const HtmlNode *node, quint16 tag)
    {
        return node && node->space == HtmlSpace::Html && node->tag == tag && tag != T::other;
    }
    // Keeps isHtml's rule: an element numbered T::other fails even if the list contains T::other.
    static bool isHtmlOneOf(const HtmlNode *node, std::initializer_list<quint16> tags)
    {
        return node && node->space == HtmlSpace::Html && node->tag != T::other && oneOf(node->tag, tags);
    }
    static bool isSpecial(const HtmlNode *node);
    static bool isMathMlTextPoint(const HtmlNode *node);
    static bool isHtmlPoint(const HtmlNode *node);
    // Names which set of elements stops the search up the stack. In list item scope an inner ul is
    // a barrier, so a li end tag inside a nested list without items leaves the outer li open.
    enum class Scope { Default, ListItem, Button, Table, Select };
    bool inScope(quint16 tag, Scope scope = Scope::Default) const;
    bool inScope(const HtmlNode *target) const;
    bool inScopeAny(std::initializer_list<quint16> tags, Scope scope) const;
    bool onStack(quint16 tag) const;
    // Searches from the innermost element and answers -1 when the node is not open. The cast only
    // matches the list's element type; the node is compared by address and not changed.
    qsizetype stackIndex(const HtmlNode *node) const { return m_open.lastIndexOf(const_cast<HtmlNode *>(node)); }
    void popUntil(quint16 tag);
    void popUntilOneOf(std::initializer_list<quint16> tags);
    void popUntilNode(const HtmlNode *node);
    // The exception is the element about to be closed: the end tag of a li may close a p left open
    // inside it, but not the li itself. The default exempts no listed tag.
    void generateImpliedEndTags(quint16 except = T::other);
    void generateAllImpliedEndTags();
    void closeP();
    void clearStackBackTo(std::initializer_list<quint16> tags);

    // -- active formatting elements --------------------------------------
    void pushFormatting(HtmlNode *element);
    // Opens again the formatting elements that were closed along with their parent: when a second
    // p closes a first one holding an unclosed b, the text in the second p is bold too.
    void reconstructFormatting();
    void clearFormattingToMarker();
    // Needs a real node: null stands for a marker in this list, so a null argument would find the
    // latest marker instead of answering -1.
    qsizetype formattingIndex(const HtmlNode *node) const { return m_formatting.lastIndexOf(const_cast<HtmlNode *>(node)); }
    // Deals with end tags that cross other elements. A b closed while a p opened inside it is
    // still open ends up as two b elements, one before the p and one within it.
    bool adoptionAgency(const Token &token);
    HtmlNode *cloneElement(const HtmlNode *element);
    void showChosenOptions();
    HtmlNode *cloneTree(const HtmlNode *node);

    // -- modes -----------------------------------------------------------
    void resetMode();
    void process(Token &token);
    // Takes the mode as an argument, so a token can go through another mode's rules while m_mode
    // stays as it is.
    void processIn(Mode mode, Token &token);
    void inForeignContent(Token &token);
    void initial(Token &token);
    void beforeHtml(Token &token);
    void beforeHead(Token &token);
    void inHead(Token &token);
    void inHeadNoscript(Token &token);
    void afterHead(Token &token);
    void inBody(Token &token);
    void inBodyStartTag(Token &token);
    void inBodyEndTag(Token &token);
    void anyOtherEndTag(const Token &token);
    void text(Token &token);
    void inTable(Token &token);
    void inTableText(Token &token);
    void inCaption(Token &token);
    void inColumnGroup(Token &token);
    void inTableBody(Token &token);
    void inRow(Token &token);
    void inCell(Token &token);
    void inTemplate(Token &token);
    void afterBody(Token &token);
    void inFrameset(Token &token);
    void afterFrameset(Token &token);
    void afterAfterBody(Token &token);
    void afterAfterFrameset(Token &token);
    // The tokenizer must change state before it reads on, or the contents of elements such as
    // style would be split into tags.
    void rawText(Token &token, HtmlTokenizer::State state);
    void closeCell();
    bool closeCaption();
    // Takes the blanks that start a run of characters into `blanks`;
    // answers whether anything else is left in `token`.
    static bool splitBlanks(Token &token, Token &blanks);
    // Inserts the blanks that start a run of characters; answers whether
    // anything else is left in `token`.
    bool insertLeadingBlanks(Token &token);

    HtmlTree &m_tree;
    HtmlTokenizer &m_tokenizer;
    Mode m_mode = Mode::Initial;
    // One value is enough, because the two passing modes do not nest in each other.
    Mode m_originalMode = Mode::Initial;
    // The innermost element is last. These are plain pointers, so taking an entry off the stack
    // does not delete the node.
    QList<HtmlNode *> m_open;
    QList<HtmlNode *> m_formatting; // null: a marker
    // A stack, since templates can nest; the last entry belongs to the innermost one.
    QList<Mode> m_templateModes;
    HtmlNode *m_head = nullptr;
    HtmlNode *m_form = nullptr;
    // Null when a whole document is read, which is how adjustedCurrent tells the two cases apart.
    HtmlNode *m_context = nullptr;
    // Starts true; in the standard, content such as visible text clears it, and a later frameset
    // tag is then ignored.
    bool m_framesetOk = true;
    bool m_fosterParenting = false;
    // Matters to the tree as well as to layout: in quirks mode a table start tag does not close an
    // open p.
    bool m_quirks = false;
    // For the one newline that HTML drops straight after the start tag of a pre or textarea.
    bool m_skipNewline = false;
    bool m_done = false;
    // Text in a table is gathered until the run ends, since a single character that is not blank
    // changes where the whole run belongs.
    QString m_pendingTableText;
    bool m_pendingTableTextNotBlank = false;
    int m_reopened = 0;
    QList<HtmlNode *> m_selectedContents;
};


} // namespace tavimo::ui::tree_building
