#include "ui/html_reader.h"

#include "ui/html_bounds.h"
#include "ui/html_tokenizer.h"

#include <QHash>

#include <algorithm>
#include <initializer_list>

namespace tavimo::ui {

HtmlTree::HtmlTree() : m_root(create(HtmlNode::Document)) {}

HtmlNode *HtmlTree::create(HtmlNode::Type type)
{
    HtmlNode &node = m_nodes.emplace_back();
    node.type = type;
    return &node;
}

namespace {

using namespace html_bounds;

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
enum : quint16 {
    other,
#define TAVIMO_TAG_ENUM(id, text) id,
    TAVIMO_HTML_TAGS(TAVIMO_TAG_ENUM)
#undef TAVIMO_TAG_ENUM
};
} // namespace T

quint16 tagOf(const QString &lowerName)
{
    static const QHash<QString, quint16> tags = [] {
        QHash<QString, quint16> out;
#define TAVIMO_TAG_NAME(id, text) out.insert(QStringLiteral(text), T::id);
        TAVIMO_HTML_TAGS(TAVIMO_TAG_NAME)
#undef TAVIMO_TAG_NAME
        return out;
    }();
    return tags.value(lowerName, T::other);
}

bool oneOf(quint16 tag, std::initializer_list<quint16> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool isSpaceChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool allSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isSpaceChar);
}

// SVG's names and attributes that keep their capitals.
const QHash<QString, QString> &svgTagNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> out;
        for (const char *name :
             {"altGlyph", "altGlyphDef", "altGlyphItem", "animateColor", "animateMotion", "animateTransform",
              "clipPath", "feBlend", "feColorMatrix", "feComponentTransfer", "feComposite", "feConvolveMatrix",
              "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feDropShadow", "feFlood", "feFuncA",
              "feFuncB", "feFuncG", "feFuncR", "feGaussianBlur", "feImage", "feMerge", "feMergeNode",
              "feMorphology", "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile",
              "feTurbulence", "foreignObject", "glyphRef", "linearGradient", "radialGradient", "textPath"}) {
            const QString camel = QString::fromLatin1(name);
            out.insert(camel.toLower(), camel);
        }
        return out;
    }();
    return names;
}

const QHash<QString, QString> &svgAttributeNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> out;
        for (const char *name :
             {"attributeName", "attributeType", "baseFrequency", "baseProfile", "calcMode", "clipPathUnits",
              "diffuseConstant", "edgeMode", "filterUnits", "glyphRef", "gradientTransform", "gradientUnits",
              "kernelMatrix", "kernelUnitLength", "keyPoints", "keySplines", "keyTimes", "lengthAdjust",
              "limitingConeAngle", "markerHeight", "markerUnits", "markerWidth", "maskContentUnits", "maskUnits",
              "numOctaves", "pathLength", "patternContentUnits", "patternTransform", "patternUnits", "pointsAtX",
              "pointsAtY", "pointsAtZ", "preserveAlpha", "preserveAspectRatio", "primitiveUnits", "refX", "refY",
              "repeatCount", "repeatDur", "requiredExtensions", "requiredFeatures", "specularConstant",
              "specularExponent", "spreadMethod", "startOffset", "stdDeviation", "stitchTiles", "surfaceScale",
              "systemLanguage", "tableValues", "targetX", "targetY", "textLength", "viewBox", "viewTarget",
              "xChannelSelector", "yChannelSelector", "zoomAndPan"}) {
            const QString camel = QString::fromLatin1(name);
            out.insert(camel.toLower(), camel);
        }
        return out;
    }();
    return names;
}

// Document types that put a page in the quirks of the last century, where
// a paragraph holds a table opened in it.
bool isQuirksDoctype(const HtmlToken &doctype)
{
    if (doctype.forceQuirks || doctype.name != u"html")
        return true;
    const QString publicId = doctype.publicId.toLower();
    const QString systemId = doctype.systemId.toLower();
    static const char *const exact[] = {"-//w3o//dtd w3 html strict 3.0//en//", "-/w3c/dtd html 4.0 transitional/en",
                                        "html"};
    for (const char *one : exact)
        if (publicId == QLatin1StringView(one))
            return true;
    if (systemId == u"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")
        return true;
    static const char *const prefixes[] = {
        "+//silmaril//dtd html pro v0r11 19970101//", "-//as//dtd html 3.0 aswedit + extensions//",
        "-//advasoft ltd//dtd html 3.0 aswedit + extensions//", "-//ietf//dtd html 2.0 level 1//",
        "-//ietf//dtd html 2.0 level 2//", "-//ietf//dtd html 2.0 strict level 1//",
        "-//ietf//dtd html 2.0 strict level 2//", "-//ietf//dtd html 2.0 strict//", "-//ietf//dtd html 2.0//",
        "-//ietf//dtd html 2.1e//", "-//ietf//dtd html 3.0//", "-//ietf//dtd html 3.2 final//",
        "-//ietf//dtd html 3.2//", "-//ietf//dtd html 3//", "-//ietf//dtd html level 0//",
        "-//ietf//dtd html level 1//", "-//ietf//dtd html level 2//", "-//ietf//dtd html level 3//",
        "-//ietf//dtd html strict level 0//", "-//ietf//dtd html strict level 1//",
        "-//ietf//dtd html strict level 2//", "-//ietf//dtd html strict level 3//", "-//ietf//dtd html strict//",
        "-//ietf//dtd html//", "-//metrius//dtd metrius presentational//",
        "-//microsoft//dtd internet explorer 2.0 html strict//", "-//microsoft//dtd internet explorer 2.0 html//",
        "-//microsoft//dtd internet explorer 2.0 tables//", "-//microsoft//dtd internet explorer 3.0 html strict//",
        "-//microsoft//dtd internet explorer 3.0 html//", "-//microsoft//dtd internet explorer 3.0 tables//",
        "-//netscape comm. corp.//dtd html//", "-//netscape comm. corp.//dtd strict html//",
        "-//o'reilly and associates//dtd html 2.0//", "-//o'reilly and associates//dtd html extended 1.0//",
        "-//o'reilly and associates//dtd html extended relaxed 1.0//",
        "-//sq//dtd html 2.0 hotmetal + extensions//",
        "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
        "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
        "-//spyglass//dtd html 2.0 extended//", "-//sun microsystems corp.//dtd hotjava html//",
        "-//sun microsystems corp.//dtd hotjava strict html//", "-//w3c//dtd html 3 1995-03-24//",
        "-//w3c//dtd html 3.2 draft//", "-//w3c//dtd html 3.2 final//", "-//w3c//dtd html 3.2//",
        "-//w3c//dtd html 3.2s draft//", "-//w3c//dtd html 4.0 frameset//", "-//w3c//dtd html 4.0 transitional//",
        "-//w3c//dtd html experimental 19960712//", "-//w3c//dtd html experimental 970421//",
        "-//w3c//dtd w3 html//", "-//w3o//dtd w3 html 3.0//", "-//webtechs//dtd mozilla html 2.0//",
        "-//webtechs//dtd mozilla html//"};
    for (const char *one : prefixes)
        if (publicId.startsWith(QLatin1StringView(one)))
            return true;
    if (!doctype.hasSystemId && (publicId.startsWith(u"-//w3c//dtd html 4.01 frameset//") ||
                                 publicId.startsWith(u"-//w3c//dtd html 4.01 transitional//")))
        return true;
    return false;
}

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
    struct Place {
        HtmlNode *parent;
        HtmlNode *before; // null: at the end
    };
    Place appropriatePlace(HtmlNode *overrideTarget = nullptr);
    static void insertAt(const Place &place, HtmlNode *node);
    HtmlNode *createElement(const Token &token, HtmlSpace space);
    bool full() const;
    HtmlNode *insertElement(const Token &token, HtmlSpace space = HtmlSpace::Html);
    HtmlNode *insertHtml(quint16 tag, const QString &name);
    void insertForeign(Token &token, HtmlSpace space);
    void insertText(QStringView text);
    void insertComment(const Token &token, HtmlNode *parent = nullptr);

    // -- the stack of open elements --------------------------------------
    HtmlNode *current() const { return m_open.isEmpty() ? nullptr : m_open.last(); }
    HtmlNode *adjustedCurrent() const
    {
        return m_context && m_open.size() == 1 ? m_context : current();
    }
    static bool isHtml(const HtmlNode *node, quint16 tag)
    {
        return node && node->space == HtmlSpace::Html && node->tag == tag && tag != T::other;
    }
    static bool isHtmlOneOf(const HtmlNode *node, std::initializer_list<quint16> tags)
    {
        return node && node->space == HtmlSpace::Html && node->tag != T::other && oneOf(node->tag, tags);
    }
    static bool isSpecial(const HtmlNode *node);
    static bool isMathMlTextPoint(const HtmlNode *node);
    static bool isHtmlPoint(const HtmlNode *node);
    enum class Scope { Default, ListItem, Button, Table, Select };
    bool inScope(quint16 tag, Scope scope = Scope::Default) const;
    bool inScope(const HtmlNode *target) const;
    bool inScopeAny(std::initializer_list<quint16> tags, Scope scope) const;
    bool onStack(quint16 tag) const;
    qsizetype stackIndex(const HtmlNode *node) const { return m_open.lastIndexOf(const_cast<HtmlNode *>(node)); }
    void popUntil(quint16 tag);
    void popUntilOneOf(std::initializer_list<quint16> tags);
    void popUntilNode(const HtmlNode *node);
    void generateImpliedEndTags(quint16 except = T::other);
    void generateAllImpliedEndTags();
    void closeP();
    void clearStackBackTo(std::initializer_list<quint16> tags);

    // -- active formatting elements --------------------------------------
    void pushFormatting(HtmlNode *element);
    void reconstructFormatting();
    void clearFormattingToMarker();
    qsizetype formattingIndex(const HtmlNode *node) const { return m_formatting.lastIndexOf(const_cast<HtmlNode *>(node)); }
    bool adoptionAgency(const Token &token);
    HtmlNode *cloneElement(const HtmlNode *element);

    // -- modes -----------------------------------------------------------
    void resetMode();
    void process(Token &token);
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
    void rawText(Token &token, HtmlTokenizer::State state);
    void closeCell();
    bool closeCaption();
    // Takes the blanks that start a run of characters into `blanks`;
    // answers whether anything else is left in `token`.
    static bool splitBlanks(Token &token, Token &blanks);

    HtmlTree &m_tree;
    HtmlTokenizer &m_tokenizer;
    Mode m_mode = Mode::Initial;
    Mode m_originalMode = Mode::Initial;
    QList<HtmlNode *> m_open;
    QList<HtmlNode *> m_formatting; // null: a marker
    QList<Mode> m_templateModes;
    HtmlNode *m_head = nullptr;
    HtmlNode *m_form = nullptr;
    HtmlNode *m_context = nullptr;
    bool m_framesetOk = true;
    bool m_fosterParenting = false;
    bool m_quirks = false;
    bool m_skipNewline = false;
    bool m_done = false;
    QString m_pendingTableText;
    bool m_pendingTableTextNotBlank = false;
};

// ---------------------------------------------------------------------------
// The tree.

void TreeBuilder::append(HtmlNode *parent, HtmlNode *node)
{
    insertBefore(parent, node, nullptr);
}

void TreeBuilder::insertBefore(HtmlNode *parent, HtmlNode *node, HtmlNode *before)
{
    detach(node);
    node->parent = parent;
    node->next = before;
    node->previous = before ? before->previous : parent->last;
    if (node->previous)
        node->previous->next = node;
    else
        parent->first = node;
    if (before)
        before->previous = node;
    else
        parent->last = node;
}

void TreeBuilder::detach(HtmlNode *node)
{
    HtmlNode *parent = node->parent;
    if (!parent)
        return;
    if (node->previous)
        node->previous->next = node->next;
    else
        parent->first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        parent->last = node->previous;
    node->parent = node->previous = node->next = nullptr;
}

void TreeBuilder::insertAt(const Place &place, HtmlNode *node)
{
    insertBefore(place.parent, node, place.before);
}

TreeBuilder::Place TreeBuilder::appropriatePlace(HtmlNode *overrideTarget)
{
    HtmlNode *target = overrideTarget ? overrideTarget : current();
    Place place{target, nullptr};
    if (m_fosterParenting && isHtmlOneOf(target, {T::table, T::tbody, T::tfoot, T::thead, T::tr})) {
        qsizetype lastTemplate = -1;
        qsizetype lastTable = -1;
        for (qsizetype i = m_open.size() - 1; i >= 0 && (lastTemplate < 0 || lastTable < 0); --i) {
            if (lastTemplate < 0 && isHtml(m_open[i], T::template_))
                lastTemplate = i;
            if (lastTable < 0 && isHtml(m_open[i], T::table))
                lastTable = i;
        }
        if (lastTemplate >= 0 && (lastTable < 0 || lastTemplate > lastTable)) {
            place = {m_open[lastTemplate], nullptr};
        } else if (lastTable < 0) {
            place = {m_open.first(), nullptr};
        } else if (HtmlNode *table = m_open[lastTable]; table->parent) {
            place = {table->parent, table};
        } else {
            place = {m_open[lastTable - 1], nullptr};
        }
    }
    if (isHtml(place.parent, T::template_))
        place = {place.parent->content, nullptr};
    return place;
}

HtmlNode *TreeBuilder::createElement(const Token &token, HtmlSpace space)
{
    HtmlNode *element = m_tree.create(HtmlNode::Element);
    element->space = space;
    element->name = token.name;
    element->tag = space == HtmlSpace::Html ? tagOf(token.name) : tagOf(token.name.toLower());
    element->attributes.reserve(token.attributes.size());
    for (const HtmlTokenAttribute &one : token.attributes)
        element->attributes.append({one.name, one.value, HtmlAttributeSpace::None});
    if (space == HtmlSpace::Html && element->tag == T::template_)
        element->content = m_tree.create(HtmlNode::Fragment);
    return element;
}

// Elements that would stand deeper than kMaxParseDepth are not made: their
// tags go and their text stays where the deepest one holds it. The tree
// stays that deep, as browsers keep theirs, and so does the stack that
// every end tag looks down.
bool TreeBuilder::full() const
{
    return m_open.size() >= kMaxParseDepth;
}

HtmlNode *TreeBuilder::insertElement(const Token &token, HtmlSpace space)
{
    if (full())
        return nullptr;
    HtmlNode *element = createElement(token, space);
    insertAt(appropriatePlace(), element);
    m_open.append(element);
    return element;
}

HtmlNode *TreeBuilder::insertHtml(quint16 tag, const QString &name)
{
    Token token;
    token.type = Token::StartTag;
    token.name = name;
    Q_UNUSED(tag);
    return insertElement(token);
}

void TreeBuilder::insertForeign(Token &token, HtmlSpace space)
{
    if (space == HtmlSpace::MathMl) {
        for (HtmlTokenAttribute &one : token.attributes)
            if (one.name == u"definitionurl")
                one.name = QStringLiteral("definitionURL");
    } else if (space == HtmlSpace::Svg) {
        for (HtmlTokenAttribute &one : token.attributes)
            if (const auto found = svgAttributeNames().constFind(one.name); found != svgAttributeNames().cend())
                one.name = *found;
    }
    HtmlNode *element = nullptr;
    if (!full()) {
        element = createElement(token, space);
        for (HtmlAttribute &one : element->attributes) {
            const qsizetype colon = one.name.indexOf(u':');
            const QStringView prefix = QStringView(one.name).first(std::max<qsizetype>(colon, 0));
            const QStringView local = QStringView(one.name).sliced(colon + 1);
            if (prefix == u"xlink" && (local == u"actuate" || local == u"arcrole" || local == u"href" ||
                                       local == u"role" || local == u"show" || local == u"title" || local == u"type")) {
                one.space = HtmlAttributeSpace::XLink;
                one.name = local.toString();
            } else if (prefix == u"xml" && (local == u"lang" || local == u"space")) {
                one.space = HtmlAttributeSpace::Xml;
                one.name = local.toString();
            } else if (one.name == u"xmlns" || one.name == u"xmlns:xlink") {
                one.space = HtmlAttributeSpace::Xmlns;
                one.name = colon < 0 ? one.name : local.toString();
            }
        }
        insertAt(appropriatePlace(), element);
        m_open.append(element);
    }
    if (token.selfClosing && element)
        m_open.removeLast();
}

void TreeBuilder::insertText(QStringView text)
{
    if (text.isEmpty())
        return;
    const Place place = appropriatePlace();
    if (place.parent->type == HtmlNode::Document)
        return;
    HtmlNode *before = place.before ? place.before->previous : place.parent->last;
    if (before && before->type == HtmlNode::Text) {
        before->data += text;
        return;
    }
    HtmlNode *node = m_tree.create(HtmlNode::Text);
    node->data = text.toString();
    insertAt(place, node);
}

void TreeBuilder::insertComment(const Token &token, HtmlNode *parent)
{
    HtmlNode *node = m_tree.create(HtmlNode::Comment);
    node->data = token.data;
    if (parent)
        append(parent, node);
    else
        insertAt(appropriatePlace(), node);
}

// ---------------------------------------------------------------------------
// The stack of open elements.

bool TreeBuilder::isSpecial(const HtmlNode *node)
{
    switch (node->space) {
    case HtmlSpace::Html:
        return oneOf(node->tag,
                     {T::address, T::applet, T::area, T::article, T::aside, T::base, T::basefont, T::bgsound,
                      T::blockquote, T::body, T::br, T::button, T::caption, T::center, T::col, T::colgroup, T::dd,
                      T::details, T::dir, T::div, T::dl, T::dt, T::embed, T::fieldset, T::figcaption, T::figure,
                      T::footer, T::form, T::frame, T::frameset, T::h1, T::h2, T::h3, T::h4, T::h5, T::h6, T::head,
                      T::header, T::hgroup, T::hr, T::html, T::iframe, T::img, T::input, T::keygen, T::li, T::link,
                      T::listing, T::main, T::marquee, T::menu, T::meta, T::nav, T::noembed, T::noframes,
                      T::noscript, T::object, T::ol, T::p, T::param, T::plaintext, T::pre, T::script, T::search,
                      T::section, T::source, T::style, T::summary, T::table, T::tbody, T::td,
                      T::template_, T::textarea, T::tfoot, T::th, T::thead, T::title, T::tr, T::track, T::ul,
                      T::wbr, T::xmp});
    case HtmlSpace::MathMl:
        return isMathMlTextPoint(node) || node->tag == T::annotationXml;
    case HtmlSpace::Svg:
        return oneOf(node->tag, {T::foreignObject, T::desc, T::title});
    }
    return false;
}

bool TreeBuilder::isMathMlTextPoint(const HtmlNode *node)
{
    return node->space == HtmlSpace::MathMl && oneOf(node->tag, {T::mi, T::mo, T::mn, T::ms, T::mtext});
}

bool TreeBuilder::isHtmlPoint(const HtmlNode *node)
{
    if (node->space == HtmlSpace::MathMl && node->tag == T::annotationXml) {
        const QString *encoding = node->attribute(u"encoding");
        return encoding && (encoding->compare(u"text/html", Qt::CaseInsensitive) == 0 ||
                            encoding->compare(u"application/xhtml+xml", Qt::CaseInsensitive) == 0);
    }
    return node->space == HtmlSpace::Svg && oneOf(node->tag, {T::foreignObject, T::desc, T::title});
}

namespace {
bool isScopeBoundary(const HtmlNode *node, int scope)
{
    // scope: 0 default, 1 list item, 2 button, 3 table, 4 select
    if (scope == 4)
        return !(node->space == HtmlSpace::Html && (node->tag == T::optgroup || node->tag == T::option));
    if (node->space == HtmlSpace::Html) {
        if (oneOf(node->tag, {T::html, T::table, T::template_}))
            return true;
        if (scope == 3)
            return false;
        if (oneOf(node->tag, {T::applet, T::caption, T::td, T::th, T::marquee, T::object}))
            return true;
        return (scope == 1 && (node->tag == T::ol || node->tag == T::ul)) || (scope == 2 && node->tag == T::button);
    }
    if (scope == 3)
        return false;
    if (node->space == HtmlSpace::MathMl)
        return oneOf(node->tag, {T::mi, T::mo, T::mn, T::ms, T::mtext, T::annotationXml});
    return oneOf(node->tag, {T::foreignObject, T::desc, T::title});
}
} // namespace

bool TreeBuilder::inScope(quint16 tag, Scope scope) const
{
    return inScopeAny({tag}, scope);
}

bool TreeBuilder::inScopeAny(std::initializer_list<quint16> tags, Scope scope) const
{
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        const HtmlNode *node = m_open[i];
        if (isHtmlOneOf(node, tags))
            return true;
        if (isScopeBoundary(node, int(scope)))
            return false;
    }
    return false;
}

bool TreeBuilder::inScope(const HtmlNode *target) const
{
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        if (m_open[i] == target)
            return true;
        if (isScopeBoundary(m_open[i], int(Scope::Default)))
            return false;
    }
    return false;
}

bool TreeBuilder::onStack(quint16 tag) const
{
    return std::any_of(m_open.begin(), m_open.end(), [tag](const HtmlNode *node) { return isHtml(node, tag); });
}

void TreeBuilder::popUntil(quint16 tag)
{
    while (!m_open.isEmpty()) {
        const HtmlNode *node = m_open.takeLast();
        if (isHtml(node, tag))
            return;
    }
}

void TreeBuilder::popUntilOneOf(std::initializer_list<quint16> tags)
{
    while (!m_open.isEmpty()) {
        const HtmlNode *node = m_open.takeLast();
        if (isHtmlOneOf(node, tags))
            return;
    }
}

void TreeBuilder::popUntilNode(const HtmlNode *target)
{
    while (!m_open.isEmpty() && m_open.takeLast() != target) {
    }
}

void TreeBuilder::generateImpliedEndTags(quint16 except)
{
    while (isHtmlOneOf(current(), {T::dd, T::dt, T::li, T::optgroup, T::option, T::p, T::rb, T::rp, T::rt, T::rtc}) &&
           !isHtml(current(), except))
        m_open.removeLast();
}

void TreeBuilder::generateAllImpliedEndTags()
{
    while (isHtmlOneOf(current(), {T::caption, T::colgroup, T::dd, T::dt, T::li, T::optgroup, T::option, T::p, T::rb,
                                   T::rp, T::rt, T::rtc, T::tbody, T::td, T::tfoot, T::th, T::thead, T::tr}))
        m_open.removeLast();
}

void TreeBuilder::closeP()
{
    generateImpliedEndTags(T::p);
    popUntil(T::p);
}

void TreeBuilder::clearStackBackTo(std::initializer_list<quint16> tags)
{
    while (!m_open.isEmpty() && !isHtmlOneOf(current(), tags) && !isHtml(current(), T::html))
        m_open.removeLast();
}

// ---------------------------------------------------------------------------
// The list of active formatting elements.

void TreeBuilder::pushFormatting(HtmlNode *element)
{
    if (!element)
        return;
    // The Noah's ark clause: at most three of the same element with the
    // same attributes since the last marker.
    int same = 0;
    qsizetype earliest = -1;
    for (qsizetype i = m_formatting.size() - 1; i >= 0 && m_formatting[i]; --i) {
        const HtmlNode *other = m_formatting[i];
        if (other->name != element->name || other->space != element->space ||
            other->attributes.size() != element->attributes.size())
            continue;
        const bool sameAttributes = std::all_of(element->attributes.begin(), element->attributes.end(),
                                                [other](const HtmlAttribute &one) {
                                                    return std::any_of(other->attributes.begin(),
                                                                       other->attributes.end(),
                                                                       [&one](const HtmlAttribute &theirs) {
                                                                           return theirs.name == one.name &&
                                                                                  theirs.space == one.space &&
                                                                                  theirs.value == one.value;
                                                                       });
                                                });
        if (!sameAttributes)
            continue;
        ++same;
        earliest = i;
    }
    if (same >= 3)
        m_formatting.removeAt(earliest);
    // Every entry not open is made again before the next text: past
    // kMaxFormatting entries the earliest goes, so that a body cannot have
    // hundreds made again for every word.
    qsizetype sinceMarker = 0;
    qsizetype first = m_formatting.size();
    for (qsizetype i = m_formatting.size() - 1; i >= 0 && m_formatting[i]; --i) {
        ++sinceMarker;
        first = i;
    }
    if (sinceMarker >= kMaxFormatting)
        m_formatting.removeAt(first);
    m_formatting.append(element);
}

void TreeBuilder::reconstructFormatting()
{
    if (m_formatting.isEmpty())
        return;
    const auto isOpen = [this](const HtmlNode *entry) { return !entry || stackIndex(entry) >= 0; };
    if (isOpen(m_formatting.last()))
        return;
    qsizetype i = m_formatting.size() - 1;
    while (i > 0 && !isOpen(m_formatting[i - 1]))
        --i;
    for (; i < m_formatting.size() && !full(); ++i) {
        HtmlNode *element = cloneElement(m_formatting[i]);
        insertAt(appropriatePlace(), element);
        m_open.append(element);
        m_formatting[i] = element;
    }
}

HtmlNode *TreeBuilder::cloneElement(const HtmlNode *element)
{
    HtmlNode *clone = m_tree.create(HtmlNode::Element);
    clone->space = element->space;
    clone->tag = element->tag;
    clone->name = element->name;
    clone->attributes = element->attributes;
    return clone;
}

void TreeBuilder::clearFormattingToMarker()
{
    while (!m_formatting.isEmpty()) {
        if (!m_formatting.takeLast())
            return;
    }
}

// Answers false where the end tag is to be treated as any other.
bool TreeBuilder::adoptionAgency(const Token &token)
{
    const quint16 subject = tagOf(token.name);
    if (isHtml(current(), subject) && formattingIndex(current()) < 0) {
        m_open.removeLast();
        return true;
    }
    for (int outer = 0; outer < 8; ++outer) {
        qsizetype formattingAt = -1;
        for (qsizetype i = m_formatting.size() - 1; i >= 0 && m_formatting[i]; --i) {
            if (isHtml(m_formatting[i], subject)) {
                formattingAt = i;
                break;
            }
        }
        if (formattingAt < 0)
            return false;
        HtmlNode *formattingElement = m_formatting[formattingAt];
        const qsizetype formattingOpen = stackIndex(formattingElement);
        if (formattingOpen < 0) {
            m_formatting.removeAt(formattingAt);
            return true;
        }
        if (!inScope(formattingElement))
            return true;
        qsizetype furthestAt = -1;
        for (qsizetype i = formattingOpen + 1; i < m_open.size(); ++i) {
            if (isSpecial(m_open[i])) {
                furthestAt = i;
                break;
            }
        }
        if (furthestAt < 0) {
            popUntilNode(formattingElement);
            m_formatting.removeAt(formattingAt);
            return true;
        }
        HtmlNode *furthestBlock = m_open[furthestAt];
        HtmlNode *commonAncestor = m_open[formattingOpen - 1];
        qsizetype bookmark = formattingAt;
        HtmlNode *lastNode = furthestBlock;
        qsizetype nodeAt = furthestAt;
        for (int inner = 1;; ++inner) {
            --nodeAt;
            HtmlNode *node = m_open[nodeAt];
            if (node == formattingElement)
                break;
            qsizetype nodeFormatting = formattingIndex(node);
            if (inner > 3 && nodeFormatting >= 0) {
                m_formatting.removeAt(nodeFormatting);
                if (nodeFormatting < bookmark)
                    --bookmark;
                nodeFormatting = -1;
            }
            if (nodeFormatting < 0) {
                m_open.removeAt(nodeAt);
                continue;
            }
            HtmlNode *clone = cloneElement(node);
            m_formatting[nodeFormatting] = clone;
            m_open[nodeAt] = clone;
            node = clone;
            if (lastNode == furthestBlock)
                bookmark = nodeFormatting + 1;
            append(node, lastNode);
            lastNode = node;
        }
        detach(lastNode);
        insertAt(appropriatePlace(commonAncestor), lastNode);
        HtmlNode *clone = cloneElement(formattingElement);
        while (furthestBlock->first)
            append(clone, furthestBlock->first);
        append(furthestBlock, clone);
        const qsizetype oldAt = formattingIndex(formattingElement);
        m_formatting.insert(bookmark, clone);
        m_formatting.removeAt(oldAt < bookmark ? oldAt : oldAt + 1);
        m_open.removeAt(stackIndex(formattingElement));
        m_open.insert(stackIndex(furthestBlock) + 1, clone);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The insertion modes.

void TreeBuilder::resetMode()
{
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        const bool last = i == 0;
        const HtmlNode *node = last && m_context ? m_context : m_open[i];
        if (node->space != HtmlSpace::Html) {
            if (last) {
                m_mode = Mode::InBody;
                return;
            }
            continue;
        }
        switch (node->tag) {
        case T::td:
        case T::th:
            if (!last) {
                m_mode = Mode::InCell;
                return;
            }
            break;
        case T::tr: m_mode = Mode::InRow; return;
        case T::tbody:
        case T::thead:
        case T::tfoot: m_mode = Mode::InTableBody; return;
        case T::caption: m_mode = Mode::InCaption; return;
        case T::colgroup: m_mode = Mode::InColumnGroup; return;
        case T::table: m_mode = Mode::InTable; return;
        case T::template_: m_mode = m_templateModes.isEmpty() ? Mode::InBody : m_templateModes.last(); return;
        case T::head:
            if (!last) {
                m_mode = Mode::InHead;
                return;
            }
            break;
        case T::body: m_mode = Mode::InBody; return;
        case T::frameset: m_mode = Mode::InFrameset; return;
        case T::html: m_mode = m_head ? Mode::AfterHead : Mode::BeforeHead; return;
        default: break;
        }
        if (last) {
            m_mode = Mode::InBody;
            return;
        }
    }
    m_mode = Mode::InBody;
}

void TreeBuilder::startFragment(HtmlNode *context)
{
    m_context = context;
    HtmlNode *root = m_tree.create(HtmlNode::Element);
    root->name = QStringLiteral("html");
    root->tag = T::html;
    append(m_tree.root(), root);
    m_open.append(root);
    if (context->space == HtmlSpace::Html) {
        switch (context->tag) {
        case T::title:
        case T::textarea: m_tokenizer.setState(HtmlTokenizer::RcData); break;
        case T::style:
        case T::xmp:
        case T::iframe:
        case T::noembed:
        case T::noframes: m_tokenizer.setState(HtmlTokenizer::RawText); break;
        case T::script: m_tokenizer.setState(HtmlTokenizer::ScriptData); break;
        case T::plaintext: m_tokenizer.setState(HtmlTokenizer::PlainText); break;
        default: break;
        }
        if (context->tag == T::template_)
            m_templateModes.append(Mode::InTemplate);
    }
    resetMode();
}

bool TreeBuilder::run(const std::stop_token &stop)
{
    for (int tokens = 1; !m_done; ++tokens) {
        if (tokens % 256 == 0 && stop.stop_requested())
            return false;
        const HtmlNode *adjusted = adjustedCurrent();
        m_tokenizer.setInForeignContent(adjusted && adjusted->space != HtmlSpace::Html);
        Token token = m_tokenizer.next();
        if (m_skipNewline) {
            m_skipNewline = false;
            if (token.type == Token::Characters && token.data.startsWith(u'\n')) {
                token.data.remove(0, 1);
                if (token.data.isEmpty())
                    continue;
            }
        }
        process(token);
        if (token.type == Token::EndOfFile)
            break;
    }
    return true;
}

void TreeBuilder::process(Token &token)
{
    // Past the bound on depth a start tag goes with all it would do (an
    // item closing the one before it among them), but for those that open
    // nothing, and for raw text, which must never show as markup: the
    // deepest element closes to make room for it.
    if (token.type == Token::StartTag && full() && !token.selfClosing) {
        const quint16 tag = tagOf(token.name);
        if (oneOf(tag, {T::script, T::style, T::textarea, T::title, T::xmp, T::iframe, T::noembed, T::noframes,
                        T::plaintext}))
            m_open.removeLast();
        else if (!oneOf(tag, {T::area, T::base, T::basefont, T::bgsound, T::br, T::col, T::embed, T::frame, T::hr,
                              T::image, T::img, T::input, T::keygen, T::link, T::meta, T::param, T::source,
                              T::track, T::wbr}))
            return;
    }
    const HtmlNode *adjusted = adjustedCurrent();
    const bool html = !adjusted || adjusted->space == HtmlSpace::Html ||
                      (isMathMlTextPoint(adjusted) && token.type == Token::StartTag &&
                       tagOf(token.name) != T::mglyph && tagOf(token.name) != T::malignmark) ||
                      (isMathMlTextPoint(adjusted) && token.type == Token::Characters) ||
                      (adjusted->space == HtmlSpace::MathMl && adjusted->tag == T::annotationXml &&
                       token.type == Token::StartTag && token.name == u"svg") ||
                      (isHtmlPoint(adjusted) && (token.type == Token::StartTag || token.type == Token::Characters)) ||
                      token.type == Token::EndOfFile;
    if (html)
        processIn(m_mode, token);
    else
        inForeignContent(token);
}

void TreeBuilder::processIn(Mode mode, Token &token)
{
    switch (mode) {
    case Mode::Initial: initial(token); break;
    case Mode::BeforeHtml: beforeHtml(token); break;
    case Mode::BeforeHead: beforeHead(token); break;
    case Mode::InHead: inHead(token); break;
    case Mode::InHeadNoscript: inHeadNoscript(token); break;
    case Mode::AfterHead: afterHead(token); break;
    case Mode::InBody: inBody(token); break;
    case Mode::Text: text(token); break;
    case Mode::InTable: inTable(token); break;
    case Mode::InTableText: inTableText(token); break;
    case Mode::InCaption: inCaption(token); break;
    case Mode::InColumnGroup: inColumnGroup(token); break;
    case Mode::InTableBody: inTableBody(token); break;
    case Mode::InRow: inRow(token); break;
    case Mode::InCell: inCell(token); break;
    case Mode::InTemplate: inTemplate(token); break;
    case Mode::AfterBody: afterBody(token); break;
    case Mode::InFrameset: inFrameset(token); break;
    case Mode::AfterFrameset: afterFrameset(token); break;
    case Mode::AfterAfterBody: afterAfterBody(token); break;
    case Mode::AfterAfterFrameset: afterAfterFrameset(token); break;
    }
}

bool TreeBuilder::splitBlanks(Token &token, Token &blanks)
{
    qsizetype n = 0;
    while (n < token.data.size() && isSpaceChar(token.data[n]))
        ++n;
    blanks.type = Token::Characters;
    blanks.data = token.data.left(n);
    token.data.remove(0, n);
    return !token.data.isEmpty();
}

void TreeBuilder::initial(Token &token)
{
    if (token.type == Token::Characters) {
        Token blanks;
        if (!splitBlanks(token, blanks))
            return;
    } else if (token.type == Token::Comment) {
        insertComment(token, m_tree.root());
        return;
    } else if (token.type == Token::Doctype) {
        HtmlNode *doctype = m_tree.create(HtmlNode::Doctype);
        doctype->name = token.name;
        doctype->publicId = token.publicId;
        doctype->systemId = token.systemId;
        doctype->hasPublicId = token.hasPublicId;
        doctype->hasSystemId = token.hasSystemId;
        append(m_tree.root(), doctype);
        m_quirks = isQuirksDoctype(token);
        m_mode = Mode::BeforeHtml;
        return;
    }
    m_quirks = true;
    m_mode = Mode::BeforeHtml;
    process(token);
}

void TreeBuilder::beforeHtml(Token &token)
{
    switch (token.type) {
    case Token::Doctype: return;
    case Token::Comment: insertComment(token, m_tree.root()); return;
    case Token::Characters: {
        Token blanks;
        if (!splitBlanks(token, blanks))
            return;
        break;
    }
    case Token::StartTag:
        if (token.name == u"html") {
            HtmlNode *html = createElement(token, HtmlSpace::Html);
            append(m_tree.root(), html);
            m_open.append(html);
            m_mode = Mode::BeforeHead;
            return;
        }
        break;
    case Token::EndTag:
        if (!oneOf(tagOf(token.name), {T::head, T::body, T::html, T::br}))
            return;
        break;
    default: break;
    }
    Token html;
    html.type = Token::StartTag;
    html.name = QStringLiteral("html");
    HtmlNode *element = createElement(html, HtmlSpace::Html);
    append(m_tree.root(), element);
    m_open.append(element);
    m_mode = Mode::BeforeHead;
    process(token);
}

void TreeBuilder::beforeHead(Token &token)
{
    switch (token.type) {
    case Token::Characters: {
        Token blanks;
        if (!splitBlanks(token, blanks))
            return;
        break;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (token.name == u"html") {
            inBody(token);
            return;
        }
        if (token.name == u"head") {
            m_head = insertElement(token);
            m_mode = Mode::InHead;
            return;
        }
        break;
    case Token::EndTag:
        if (!oneOf(tagOf(token.name), {T::head, T::body, T::html, T::br}))
            return;
        break;
    default: break;
    }
    m_head = insertHtml(T::head, QStringLiteral("head"));
    m_mode = Mode::InHead;
    process(token);
}

void TreeBuilder::rawText(Token &token, HtmlTokenizer::State state)
{
    if (!insertElement(token))
        return;
    m_tokenizer.setState(state);
    m_originalMode = m_mode;
    m_mode = Mode::Text;
}

void TreeBuilder::inHead(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        insertText(blanks.data);
        if (!rest)
            return;
        break;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        switch (tag) {
        case T::html: inBody(token); return;
        case T::base:
        case T::basefont:
        case T::bgsound:
        case T::link:
        case T::meta:
            if (insertElement(token))
                m_open.removeLast();
            return;
        case T::title: rawText(token, HtmlTokenizer::RcData); return;
        case T::noscript:
            if (insertElement(token))
                m_mode = Mode::InHeadNoscript;
            return;
        case T::noframes:
        case T::style: rawText(token, HtmlTokenizer::RawText); return;
        case T::script: rawText(token, HtmlTokenizer::ScriptData); return;
        case T::template_:
            if (!insertElement(token))
                return;
            m_formatting.append(nullptr);
            m_framesetOk = false;
            m_mode = Mode::InTemplate;
            m_templateModes.append(Mode::InTemplate);
            return;
        case T::head: return;
        default: break;
        }
        break;
    case Token::EndTag:
        if (tag == T::head) {
            m_open.removeLast();
            m_mode = Mode::AfterHead;
            return;
        }
        if (tag == T::template_) {
            if (!onStack(T::template_))
                return;
            generateAllImpliedEndTags();
            popUntil(T::template_);
            clearFormattingToMarker();
            if (!m_templateModes.isEmpty())
                m_templateModes.removeLast();
            resetMode();
            return;
        }
        if (!oneOf(tag, {T::body, T::html, T::br}))
            return;
        break;
    default: break;
    }
    m_open.removeLast();
    m_mode = Mode::AfterHead;
    process(token);
}

void TreeBuilder::inHeadNoscript(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Doctype: return;
    case Token::StartTag:
        if (tag == T::html) {
            inBody(token);
            return;
        }
        if (oneOf(tag, {T::basefont, T::bgsound, T::link, T::meta, T::noframes, T::style})) {
            inHead(token);
            return;
        }
        if (tag == T::head || tag == T::noscript)
            return;
        break;
    case Token::EndTag:
        if (tag == T::noscript) {
            m_open.removeLast();
            m_mode = Mode::InHead;
            return;
        }
        if (tag != T::br)
            return;
        break;
    case Token::Comment: inHead(token); return;
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        insertText(blanks.data);
        if (!rest)
            return;
        break;
    }
    default: break;
    }
    m_open.removeLast();
    m_mode = Mode::InHead;
    process(token);
}

void TreeBuilder::afterHead(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        insertText(blanks.data);
        if (!rest)
            return;
        break;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (tag == T::html) {
            inBody(token);
            return;
        }
        if (tag == T::body) {
            if (insertElement(token)) {
                m_framesetOk = false;
                m_mode = Mode::InBody;
            }
            return;
        }
        if (tag == T::frameset) {
            if (insertElement(token))
                m_mode = Mode::InFrameset;
            return;
        }
        if (oneOf(tag, {T::base, T::basefont, T::bgsound, T::link, T::meta, T::noframes, T::script, T::style,
                        T::template_, T::title})) {
            if (!m_head)
                return;
            m_open.append(m_head);
            inHead(token);
            m_open.removeAt(stackIndex(m_head));
            return;
        }
        if (tag == T::head)
            return;
        break;
    case Token::EndTag:
        if (tag == T::template_) {
            inHead(token);
            return;
        }
        if (!oneOf(tag, {T::body, T::html, T::br}))
            return;
        break;
    default: break;
    }
    insertHtml(T::body, QStringLiteral("body"));
    m_mode = Mode::InBody;
    process(token);
}

void TreeBuilder::inBody(Token &token)
{
    switch (token.type) {
    case Token::Characters: {
        token.data.remove(QChar(0));
        if (token.data.isEmpty())
            return;
        reconstructFormatting();
        insertText(token.data);
        if (!allSpace(token.data))
            m_framesetOk = false;
        return;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag: inBodyStartTag(token); return;
    case Token::EndTag: inBodyEndTag(token); return;
    case Token::EndOfFile:
        if (!m_templateModes.isEmpty())
            inTemplate(token);
        else
            m_done = true;
        return;
    }
}

void TreeBuilder::inBodyStartTag(Token &token)
{
    const quint16 tag = tagOf(token.name);
    const auto addMissingAttributes = [&token](HtmlNode *element) {
        for (const HtmlTokenAttribute &one : token.attributes)
            if (!element->attribute(one.name))
                element->attributes.append({one.name, one.value, HtmlAttributeSpace::None});
    };
    switch (tag) {
    case T::html:
        if (!onStack(T::template_) && !m_open.isEmpty())
            addMissingAttributes(m_open.first());
        return;
    case T::base:
    case T::basefont:
    case T::bgsound:
    case T::link:
    case T::meta:
    case T::noframes:
    case T::script:
    case T::style:
    case T::template_:
    case T::title: inHead(token); return;
    case T::body:
        if (m_open.size() < 2 || !isHtml(m_open[1], T::body) || onStack(T::template_))
            return;
        m_framesetOk = false;
        addMissingAttributes(m_open[1]);
        return;
    case T::frameset:
        if (m_open.size() < 2 || !isHtml(m_open[1], T::body) || !m_framesetOk)
            return;
        detach(m_open[1]);
        m_open.resize(1);
        if (insertElement(token))
            m_mode = Mode::InFrameset;
        return;
    case T::address:
    case T::article:
    case T::aside:
    case T::blockquote:
    case T::center:
    case T::details:
    case T::dialog:
    case T::dir:
    case T::div:
    case T::dl:
    case T::fieldset:
    case T::figcaption:
    case T::figure:
    case T::footer:
    case T::header:
    case T::hgroup:
    case T::main:
    case T::menu:
    case T::nav:
    case T::ol:
    case T::p:
    case T::search:
    case T::section:
    case T::summary:
    case T::ul:
        if (inScope(T::p, Scope::Button))
            closeP();
        insertElement(token);
        return;
    case T::h1:
    case T::h2:
    case T::h3:
    case T::h4:
    case T::h5:
    case T::h6:
        if (inScope(T::p, Scope::Button))
            closeP();
        if (isHtmlOneOf(current(), {T::h1, T::h2, T::h3, T::h4, T::h5, T::h6}))
            m_open.removeLast();
        insertElement(token);
        return;
    case T::pre:
    case T::listing:
        if (inScope(T::p, Scope::Button))
            closeP();
        if (insertElement(token))
            m_skipNewline = true;
        m_framesetOk = false;
        return;
    case T::form:
        if (m_form && !onStack(T::template_))
            return;
        if (inScope(T::p, Scope::Button))
            closeP();
        if (HtmlNode *form = insertElement(token); form && !onStack(T::template_))
            m_form = form;
        return;
    case T::li:
    case T::dd:
    case T::dt: {
        m_framesetOk = false;
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            HtmlNode *node = m_open[i];
            const bool match = tag == T::li ? isHtml(node, T::li) : isHtmlOneOf(node, {T::dd, T::dt});
            if (match) {
                generateImpliedEndTags(node->tag);
                popUntil(node->tag);
                break;
            }
            if (isSpecial(node) && !isHtmlOneOf(node, {T::address, T::div, T::p}))
                break;
        }
        if (inScope(T::p, Scope::Button))
            closeP();
        insertElement(token);
        return;
    }
    case T::plaintext:
        if (inScope(T::p, Scope::Button))
            closeP();
        if (insertElement(token))
            m_tokenizer.setState(HtmlTokenizer::PlainText);
        return;
    case T::button:
        if (inScope(T::button)) {
            generateImpliedEndTags();
            popUntil(T::button);
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    case T::a:
        for (qsizetype i = m_formatting.size() - 1; i >= 0 && m_formatting[i]; --i) {
            if (isHtml(m_formatting[i], T::a)) {
                HtmlNode *a = m_formatting[i];
                Token end;
                end.type = Token::EndTag;
                end.name = QStringLiteral("a");
                if (!adoptionAgency(end))
                    anyOtherEndTag(end);
                if (const qsizetype at = formattingIndex(a); at >= 0)
                    m_formatting.removeAt(at);
                if (const qsizetype at = stackIndex(a); at >= 0)
                    m_open.removeAt(at);
                break;
            }
        }
        reconstructFormatting();
        pushFormatting(insertElement(token));
        return;
    case T::b:
    case T::big:
    case T::code:
    case T::em:
    case T::font:
    case T::i:
    case T::s:
    case T::small:
    case T::strike:
    case T::strong:
    case T::tt:
    case T::u:
        reconstructFormatting();
        pushFormatting(insertElement(token));
        return;
    case T::nobr:
        reconstructFormatting();
        if (inScope(T::nobr)) {
            Token end;
            end.type = Token::EndTag;
            end.name = QStringLiteral("nobr");
            if (!adoptionAgency(end))
                anyOtherEndTag(end);
            reconstructFormatting();
        }
        pushFormatting(insertElement(token));
        return;
    case T::applet:
    case T::marquee:
    case T::object:
        reconstructFormatting();
        if (insertElement(token))
            m_formatting.append(nullptr);
        m_framesetOk = false;
        return;
    case T::table:
        if (!m_quirks && inScope(T::p, Scope::Button))
            closeP();
        if (insertElement(token)) {
            m_framesetOk = false;
            m_mode = Mode::InTable;
        }
        return;
    case T::input:
        if (m_context && isHtml(m_context, T::select))
            return;
        if (inScope(T::select)) {
            popUntil(T::select);
        }
        [[fallthrough]];
    case T::area:
    case T::br:
    case T::embed:
    case T::img:
    case T::keygen:
    case T::wbr: {
        reconstructFormatting();
        if (insertElement(token))
            m_open.removeLast();
        const QString *type = token.attribute(u"type");
        if (tag != T::input || !type || type->compare(u"hidden", Qt::CaseInsensitive) != 0)
            m_framesetOk = false;
        return;
    }
    case T::param:
    case T::source:
    case T::track:
        if (insertElement(token))
            m_open.removeLast();
        return;
    case T::hr:
        if (inScope(T::p, Scope::Button))
            closeP();
        if (inScope(T::select))
            generateImpliedEndTags();
        if (insertElement(token))
            m_open.removeLast();
        m_framesetOk = false;
        return;
    case T::image:
        token.name = QStringLiteral("img");
        inBodyStartTag(token);
        return;
    case T::textarea:
        if (!insertElement(token))
            return;
        m_skipNewline = true;
        m_tokenizer.setState(HtmlTokenizer::RcData);
        m_originalMode = m_mode;
        m_framesetOk = false;
        m_mode = Mode::Text;
        return;
    case T::xmp:
        if (inScope(T::p, Scope::Button))
            closeP();
        reconstructFormatting();
        m_framesetOk = false;
        rawText(token, HtmlTokenizer::RawText);
        return;
    case T::iframe:
        m_framesetOk = false;
        rawText(token, HtmlTokenizer::RawText);
        return;
    case T::noembed: rawText(token, HtmlTokenizer::RawText); return;
    case T::select:
        if (m_context && isHtml(m_context, T::select))
            return;
        if (inScope(T::select)) {
            popUntil(T::select);
            return;
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    case T::option:
        if (inScope(T::select)) {
            generateImpliedEndTags(T::optgroup);
        } else if (isHtml(current(), T::option)) {
            m_open.removeLast();
        }
        reconstructFormatting();
        insertElement(token);
        return;
    case T::optgroup:
        if (inScope(T::select)) {
            generateImpliedEndTags();
        } else if (isHtml(current(), T::option)) {
            m_open.removeLast();
        }
        reconstructFormatting();
        insertElement(token);
        return;
    case T::rb:
    case T::rtc:
        if (inScope(T::ruby))
            generateImpliedEndTags();
        insertElement(token);
        return;
    case T::rp:
    case T::rt:
        if (inScope(T::ruby))
            generateImpliedEndTags(T::rtc);
        insertElement(token);
        return;
    case T::math:
    case T::svg:
        reconstructFormatting();
        insertForeign(token, tag == T::math ? HtmlSpace::MathMl : HtmlSpace::Svg);
        return;
    case T::caption:
    case T::col:
    case T::colgroup:
    case T::frame:
    case T::head:
    case T::tbody:
    case T::td:
    case T::tfoot:
    case T::th:
    case T::thead:
    case T::tr: return;
    default:
        reconstructFormatting();
        insertElement(token);
        return;
    }
}

void TreeBuilder::inBodyEndTag(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (tag) {
    case T::template_: inHead(token); return;
    case T::body:
    case T::html:
        if (!inScope(T::body))
            return;
        m_mode = Mode::AfterBody;
        if (tag == T::html)
            process(token);
        return;
    case T::address:
    case T::article:
    case T::aside:
    case T::blockquote:
    case T::button:
    case T::center:
    case T::details:
    case T::dialog:
    case T::dir:
    case T::div:
    case T::dl:
    case T::fieldset:
    case T::figcaption:
    case T::figure:
    case T::footer:
    case T::header:
    case T::hgroup:
    case T::listing:
    case T::main:
    case T::menu:
    case T::nav:
    case T::ol:
    case T::pre:
    case T::search:
    case T::section:
    case T::select:
    case T::summary:
    case T::ul:
        if (!inScope(tag))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        return;
    case T::form:
        if (!onStack(T::template_)) {
            HtmlNode *node = std::exchange(m_form, nullptr);
            if (!node || !inScope(node))
                return;
            generateImpliedEndTags();
            m_open.removeAt(stackIndex(node));
            return;
        }
        if (!inScope(T::form))
            return;
        generateImpliedEndTags();
        popUntil(T::form);
        return;
    case T::p:
        if (!inScope(T::p, Scope::Button))
            insertHtml(T::p, QStringLiteral("p"));
        closeP();
        return;
    case T::li:
        if (!inScope(T::li, Scope::ListItem))
            return;
        generateImpliedEndTags(T::li);
        popUntil(T::li);
        return;
    case T::dd:
    case T::dt:
        if (!inScope(tag))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    case T::h1:
    case T::h2:
    case T::h3:
    case T::h4:
    case T::h5:
    case T::h6:
        if (!inScopeAny({T::h1, T::h2, T::h3, T::h4, T::h5, T::h6}, Scope::Default))
            return;
        generateImpliedEndTags();
        popUntilOneOf({T::h1, T::h2, T::h3, T::h4, T::h5, T::h6});
        return;
    case T::a:
    case T::b:
    case T::big:
    case T::code:
    case T::em:
    case T::font:
    case T::i:
    case T::nobr:
    case T::s:
    case T::small:
    case T::strike:
    case T::strong:
    case T::tt:
    case T::u:
        if (!adoptionAgency(token))
            anyOtherEndTag(token);
        return;
    case T::applet:
    case T::marquee:
    case T::object:
        if (!inScope(tag))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        return;
    case T::br: {
        Token start;
        start.type = Token::StartTag;
        start.name = QStringLiteral("br");
        inBodyStartTag(start);
        return;
    }
    default: anyOtherEndTag(token); return;
    }
}

void TreeBuilder::anyOtherEndTag(const Token &token)
{
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        HtmlNode *node = m_open[i];
        if (node->space == HtmlSpace::Html && node->name == token.name) {
            generateImpliedEndTags(node->tag == T::other ? quint16(0xFFFF) : node->tag);
            if (node->tag == T::other) {
                // Implied end tags stop at an element of the same name.
                while (current() != node &&
                       isHtmlOneOf(current(), {T::dd, T::dt, T::li, T::optgroup, T::option, T::p, T::rb, T::rp,
                                               T::rt, T::rtc}))
                    m_open.removeLast();
            }
            popUntilNode(node);
            return;
        }
        if (isSpecial(node))
            return;
    }
}

void TreeBuilder::text(Token &token)
{
    switch (token.type) {
    case Token::Characters: insertText(token.data); return;
    case Token::EndOfFile:
        m_open.removeLast();
        m_mode = m_originalMode;
        process(token);
        return;
    case Token::EndTag:
        m_open.removeLast();
        m_mode = m_originalMode;
        return;
    default: return;
    }
}

void TreeBuilder::inTable(Token &token)
{
    const quint16 tag = tagOf(token.name);
    const auto anythingElse = [&] {
        m_fosterParenting = true;
        inBody(token);
        m_fosterParenting = false;
    };
    switch (token.type) {
    case Token::Characters:
        if (isHtmlOneOf(current(), {T::table, T::tbody, T::template_, T::tfoot, T::thead, T::tr})) {
            m_pendingTableText.clear();
            m_pendingTableTextNotBlank = false;
            m_originalMode = m_mode;
            m_mode = Mode::InTableText;
            process(token);
            return;
        }
        anythingElse();
        return;
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        switch (tag) {
        case T::caption:
            clearStackBackTo({T::table, T::template_});
            m_formatting.append(nullptr);
            if (insertElement(token))
                m_mode = Mode::InCaption;
            return;
        case T::colgroup:
            clearStackBackTo({T::table, T::template_});
            if (insertElement(token))
                m_mode = Mode::InColumnGroup;
            return;
        case T::col:
            clearStackBackTo({T::table, T::template_});
            if (!insertHtml(T::colgroup, QStringLiteral("colgroup")))
                return;
            m_mode = Mode::InColumnGroup;
            process(token);
            return;
        case T::tbody:
        case T::tfoot:
        case T::thead:
            clearStackBackTo({T::table, T::template_});
            if (insertElement(token))
                m_mode = Mode::InTableBody;
            return;
        case T::td:
        case T::th:
        case T::tr:
            clearStackBackTo({T::table, T::template_});
            if (!insertHtml(T::tbody, QStringLiteral("tbody")))
                return;
            m_mode = Mode::InTableBody;
            process(token);
            return;
        case T::table:
            if (!inScope(T::table, Scope::Table))
                return;
            popUntil(T::table);
            resetMode();
            process(token);
            return;
        case T::style:
        case T::script:
        case T::template_: inHead(token); return;
        case T::input: {
            const QString *type = token.attribute(u"type");
            if (!type || type->compare(u"hidden", Qt::CaseInsensitive) != 0)
                break;
            if (insertElement(token))
                m_open.removeLast();
            return;
        }
        case T::form:
            if (onStack(T::template_) || m_form)
                return;
            m_form = insertElement(token);
            if (m_form)
                m_open.removeLast();
            return;
        default: break;
        }
        anythingElse();
        return;
    case Token::EndTag:
        switch (tag) {
        case T::table:
            if (!inScope(T::table, Scope::Table))
                return;
            popUntil(T::table);
            resetMode();
            return;
        case T::body:
        case T::caption:
        case T::col:
        case T::colgroup:
        case T::html:
        case T::tbody:
        case T::td:
        case T::tfoot:
        case T::th:
        case T::thead:
        case T::tr: return;
        case T::template_: inHead(token); return;
        default: break;
        }
        anythingElse();
        return;
    case Token::EndOfFile: inBody(token); return;
    }
}

void TreeBuilder::inTableText(Token &token)
{
    if (token.type == Token::Characters) {
        token.data.remove(QChar(0));
        m_pendingTableText += token.data;
        m_pendingTableTextNotBlank = m_pendingTableTextNotBlank || !allSpace(token.data);
        return;
    }
    if (m_pendingTableTextNotBlank) {
        Token pending;
        pending.type = Token::Characters;
        pending.data = m_pendingTableText;
        m_fosterParenting = true;
        inBody(pending);
        m_fosterParenting = false;
    } else {
        insertText(m_pendingTableText);
    }
    m_pendingTableText.clear();
    m_mode = m_originalMode;
    process(token);
}

bool TreeBuilder::closeCaption()
{
    if (!inScope(T::caption, Scope::Table))
        return false;
    generateImpliedEndTags();
    popUntil(T::caption);
    clearFormattingToMarker();
    m_mode = Mode::InTable;
    return true;
}

void TreeBuilder::inCaption(Token &token)
{
    const quint16 tag = tagOf(token.name);
    if (token.type == Token::EndTag && tag == T::caption) {
        closeCaption();
        return;
    }
    if ((token.type == Token::StartTag &&
         oneOf(tag, {T::caption, T::col, T::colgroup, T::tbody, T::td, T::tfoot, T::th, T::thead, T::tr})) ||
        (token.type == Token::EndTag && tag == T::table)) {
        if (closeCaption())
            process(token);
        return;
    }
    if (token.type == Token::EndTag &&
        oneOf(tag, {T::body, T::col, T::colgroup, T::html, T::tbody, T::td, T::tfoot, T::th, T::thead, T::tr}))
        return;
    inBody(token);
}

void TreeBuilder::inColumnGroup(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        insertText(blanks.data);
        if (!rest)
            return;
        break;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (tag == T::html) {
            inBody(token);
            return;
        }
        if (tag == T::col) {
            if (insertElement(token))
                m_open.removeLast();
            return;
        }
        if (tag == T::template_) {
            inHead(token);
            return;
        }
        break;
    case Token::EndTag:
        if (tag == T::colgroup) {
            if (isHtml(current(), T::colgroup)) {
                m_open.removeLast();
                m_mode = Mode::InTable;
            }
            return;
        }
        if (tag == T::col)
            return;
        if (tag == T::template_) {
            inHead(token);
            return;
        }
        break;
    case Token::EndOfFile: inBody(token); return;
    }
    if (!isHtml(current(), T::colgroup))
        return;
    m_open.removeLast();
    m_mode = Mode::InTable;
    process(token);
}

void TreeBuilder::inTableBody(Token &token)
{
    const quint16 tag = tagOf(token.name);
    if (token.type == Token::StartTag && tag == T::tr) {
        clearStackBackTo({T::tbody, T::tfoot, T::thead, T::template_});
        if (insertElement(token))
            m_mode = Mode::InRow;
        return;
    }
    if (token.type == Token::StartTag && (tag == T::th || tag == T::td)) {
        clearStackBackTo({T::tbody, T::tfoot, T::thead, T::template_});
        if (!insertHtml(T::tr, QStringLiteral("tr")))
            return;
        m_mode = Mode::InRow;
        process(token);
        return;
    }
    if (token.type == Token::EndTag && oneOf(tag, {T::tbody, T::tfoot, T::thead})) {
        if (!inScope(tag, Scope::Table))
            return;
        clearStackBackTo({T::tbody, T::tfoot, T::thead, T::template_});
        m_open.removeLast();
        m_mode = Mode::InTable;
        return;
    }
    if ((token.type == Token::StartTag && oneOf(tag, {T::caption, T::col, T::colgroup, T::tbody, T::tfoot, T::thead})) ||
        (token.type == Token::EndTag && tag == T::table)) {
        if (!inScopeAny({T::tbody, T::thead, T::tfoot}, Scope::Table))
            return;
        clearStackBackTo({T::tbody, T::tfoot, T::thead, T::template_});
        m_open.removeLast();
        m_mode = Mode::InTable;
        process(token);
        return;
    }
    if (token.type == Token::EndTag &&
        oneOf(tag, {T::body, T::caption, T::col, T::colgroup, T::html, T::td, T::th, T::tr}))
        return;
    inTable(token);
}

void TreeBuilder::inRow(Token &token)
{
    const quint16 tag = tagOf(token.name);
    const auto closeRow = [this] {
        if (!inScope(T::tr, Scope::Table))
            return false;
        clearStackBackTo({T::tr, T::template_});
        m_open.removeLast();
        m_mode = Mode::InTableBody;
        return true;
    };
    if (token.type == Token::StartTag && (tag == T::th || tag == T::td)) {
        clearStackBackTo({T::tr, T::template_});
        if (insertElement(token)) {
            m_mode = Mode::InCell;
            m_formatting.append(nullptr);
        }
        return;
    }
    if (token.type == Token::EndTag && tag == T::tr) {
        closeRow();
        return;
    }
    if ((token.type == Token::StartTag &&
         oneOf(tag, {T::caption, T::col, T::colgroup, T::tbody, T::tfoot, T::thead, T::tr})) ||
        (token.type == Token::EndTag && tag == T::table)) {
        if (closeRow())
            process(token);
        return;
    }
    if (token.type == Token::EndTag && oneOf(tag, {T::tbody, T::tfoot, T::thead})) {
        if (!inScope(tag, Scope::Table))
            return;
        if (closeRow())
            process(token);
        return;
    }
    if (token.type == Token::EndTag && oneOf(tag, {T::body, T::caption, T::col, T::colgroup, T::html, T::td, T::th}))
        return;
    inTable(token);
}

void TreeBuilder::closeCell()
{
    generateImpliedEndTags();
    popUntilOneOf({T::td, T::th});
    clearFormattingToMarker();
    m_mode = Mode::InRow;
}

void TreeBuilder::inCell(Token &token)
{
    const quint16 tag = tagOf(token.name);
    if (token.type == Token::EndTag && (tag == T::td || tag == T::th)) {
        if (!inScope(tag, Scope::Table))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        m_mode = Mode::InRow;
        return;
    }
    if (token.type == Token::StartTag &&
        oneOf(tag, {T::caption, T::col, T::colgroup, T::tbody, T::td, T::tfoot, T::th, T::thead, T::tr})) {
        if (!inScopeAny({T::td, T::th}, Scope::Table))
            return;
        closeCell();
        process(token);
        return;
    }
    if (token.type == Token::EndTag && oneOf(tag, {T::body, T::caption, T::col, T::colgroup, T::html}))
        return;
    if (token.type == Token::EndTag && oneOf(tag, {T::table, T::tbody, T::tfoot, T::thead, T::tr})) {
        if (!inScope(tag, Scope::Table))
            return;
        closeCell();
        process(token);
        return;
    }
    inBody(token);
}

void TreeBuilder::inTemplate(Token &token)
{
    const quint16 tag = tagOf(token.name);
    const auto switchTo = [&](Mode mode) {
        if (!m_templateModes.isEmpty())
            m_templateModes.removeLast();
        m_templateModes.append(mode);
        m_mode = mode;
        process(token);
    };
    switch (token.type) {
    case Token::Characters:
    case Token::Comment:
    case Token::Doctype: inBody(token); return;
    case Token::StartTag:
        switch (tag) {
        case T::base:
        case T::basefont:
        case T::bgsound:
        case T::link:
        case T::meta:
        case T::noframes:
        case T::script:
        case T::style:
        case T::template_:
        case T::title: inHead(token); return;
        case T::caption:
        case T::colgroup:
        case T::tbody:
        case T::tfoot:
        case T::thead: switchTo(Mode::InTable); return;
        case T::col: switchTo(Mode::InColumnGroup); return;
        case T::tr: switchTo(Mode::InTableBody); return;
        case T::td:
        case T::th: switchTo(Mode::InRow); return;
        default: switchTo(Mode::InBody); return;
        }
    case Token::EndTag:
        if (tag == T::template_)
            inHead(token);
        return;
    case Token::EndOfFile:
        if (!onStack(T::template_)) {
            m_done = true;
            return;
        }
        popUntil(T::template_);
        clearFormattingToMarker();
        if (!m_templateModes.isEmpty())
            m_templateModes.removeLast();
        resetMode();
        process(token);
        return;
    }
}

void TreeBuilder::afterBody(Token &token)
{
    switch (token.type) {
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        if (!blanks.data.isEmpty())
            inBody(blanks);
        if (!rest)
            return;
        break;
    }
    case Token::Comment: insertComment(token, m_open.first()); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (token.name == u"html") {
            inBody(token);
            return;
        }
        break;
    case Token::EndTag:
        if (token.name == u"html") {
            if (!m_context)
                m_mode = Mode::AfterAfterBody;
            return;
        }
        break;
    case Token::EndOfFile: m_done = true; return;
    }
    m_mode = Mode::InBody;
    process(token);
}

void TreeBuilder::inFrameset(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        QString blanks;
        for (const QChar c : std::as_const(token.data))
            if (isSpaceChar(c))
                blanks += c;
        insertText(blanks);
        return;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (tag == T::html)
            inBody(token);
        else if (tag == T::frameset)
            insertElement(token);
        else if (tag == T::frame) {
            if (insertElement(token))
                m_open.removeLast();
        } else if (tag == T::noframes)
            inHead(token);
        return;
    case Token::EndTag:
        if (tag == T::frameset && m_open.size() > 1) {
            m_open.removeLast();
            if (!m_context && !isHtml(current(), T::frameset))
                m_mode = Mode::AfterFrameset;
        }
        return;
    case Token::EndOfFile: m_done = true; return;
    }
}

void TreeBuilder::afterFrameset(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        QString blanks;
        for (const QChar c : std::as_const(token.data))
            if (isSpaceChar(c))
                blanks += c;
        insertText(blanks);
        return;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (tag == T::html)
            inBody(token);
        else if (tag == T::noframes)
            inHead(token);
        return;
    case Token::EndTag:
        if (tag == T::html)
            m_mode = Mode::AfterAfterFrameset;
        return;
    case Token::EndOfFile: m_done = true; return;
    }
}

void TreeBuilder::afterAfterBody(Token &token)
{
    switch (token.type) {
    case Token::Comment: insertComment(token, m_tree.root()); return;
    case Token::Doctype: inBody(token); return;
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        if (!blanks.data.isEmpty())
            inBody(blanks);
        if (!rest)
            return;
        break;
    }
    case Token::StartTag:
        if (token.name == u"html") {
            inBody(token);
            return;
        }
        break;
    case Token::EndOfFile: m_done = true; return;
    default: break;
    }
    m_mode = Mode::InBody;
    process(token);
}

void TreeBuilder::afterAfterFrameset(Token &token)
{
    switch (token.type) {
    case Token::Comment: insertComment(token, m_tree.root()); return;
    case Token::Doctype: inBody(token); return;
    case Token::Characters: {
        QString blanks;
        for (const QChar c : std::as_const(token.data))
            if (isSpaceChar(c))
                blanks += c;
        if (!blanks.isEmpty()) {
            Token spaces;
            spaces.type = Token::Characters;
            spaces.data = blanks;
            inBody(spaces);
        }
        return;
    }
    case Token::StartTag:
        if (token.name == u"html")
            inBody(token);
        else if (token.name == u"noframes")
            inHead(token);
        return;
    case Token::EndOfFile: m_done = true; return;
    default: return;
    }
}

void TreeBuilder::inForeignContent(Token &token)
{
    switch (token.type) {
    case Token::Characters:
        if (std::any_of(token.data.begin(), token.data.end(), [](QChar c) { return !isSpaceChar(c) && c != QChar(0); }))
            m_framesetOk = false;
        token.data.replace(QChar(0), QChar(0xFFFD));
        insertText(token.data);
        return;
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag: {
        const quint16 tag = tagOf(token.name);
        const bool breakout =
            oneOf(tag, {T::b, T::big, T::blockquote, T::body, T::br, T::center, T::code, T::dd, T::div, T::dl, T::dt,
                        T::em, T::embed, T::h1, T::h2, T::h3, T::h4, T::h5, T::h6, T::head, T::hr, T::i, T::img,
                        T::li, T::listing, T::menu, T::meta, T::nobr, T::ol, T::p, T::pre, T::ruby, T::s, T::small,
                        T::span, T::strong, T::strike, T::sub, T::sup, T::table, T::tt, T::u, T::ul, T::var}) ||
            (tag == T::font && (token.attribute(u"color") || token.attribute(u"face") || token.attribute(u"size")));
        if (breakout) {
            while (current() && !isMathMlTextPoint(current()) && !isHtmlPoint(current()) &&
                   current()->space != HtmlSpace::Html)
                m_open.removeLast();
            processIn(m_mode, token);
            return;
        }
        const HtmlSpace space = adjustedCurrent()->space;
        if (space == HtmlSpace::Svg)
            if (const auto found = svgTagNames().constFind(token.name); found != svgTagNames().cend())
                token.name = *found;
        insertForeign(token, space);
        return;
    }
    case Token::EndTag: {
        if (token.name == u"br" || token.name == u"p") {
            while (current() && !isMathMlTextPoint(current()) && !isHtmlPoint(current()) &&
                   current()->space != HtmlSpace::Html)
                m_open.removeLast();
            processIn(m_mode, token);
            return;
        }
        for (qsizetype i = m_open.size() - 1; i > 0; --i) {
            HtmlNode *node = m_open[i];
            if (node->name.compare(token.name, Qt::CaseInsensitive) == 0 && node->space != HtmlSpace::Html) {
                popUntilNode(node);
                return;
            }
            if (m_open[i - 1]->space == HtmlSpace::Html) {
                processIn(m_mode, token);
                return;
            }
        }
        return;
    }
    case Token::EndOfFile: processIn(m_mode, token); return;
    }
}

// Where a body's reading stops: at kMaxShownLength, never between the
// halves of a character.
qsizetype readEnd(QStringView html)
{
    if (html.size() <= kMaxShownLength)
        return html.size();
    qsizetype end = kMaxShownLength;
    if (html[end - 1].isHighSurrogate())
        --end;
    return end;
}

} // namespace

HtmlBody readHtmlBody(QStringView html, std::stop_token stop)
{
    const qsizetype end = readEnd(html);
    const bool cut = end < html.size();
    auto tree = std::make_unique<HtmlTree>();
    HtmlTokenizer tokenizer(html.first(end), cut);
    TreeBuilder builder(*tree, tokenizer);
    if (!builder.run(stop))
        return {};
    return {std::move(tree), cut};
}

std::unique_ptr<HtmlTree> readHtmlDocument(QStringView html)
{
    auto tree = std::make_unique<HtmlTree>();
    HtmlTokenizer tokenizer(html);
    TreeBuilder builder(*tree, tokenizer);
    builder.run({});
    return tree;
}

std::unique_ptr<HtmlTree> readHtmlFragment(QStringView html, const QString &context, HtmlSpace space)
{
    auto tree = std::make_unique<HtmlTree>();
    HtmlTokenizer tokenizer(html);
    TreeBuilder builder(*tree, tokenizer);
    HtmlNode *element = tree->create(HtmlNode::Element);
    element->space = space;
    element->name = context;
    element->tag = tagOf(context.toLower());
    if (space == HtmlSpace::Html && element->tag == T::template_)
        element->content = tree->create(HtmlNode::Fragment);
    builder.startFragment(element);
    builder.run({});
    return tree;
}

} // namespace tavimo::ui
