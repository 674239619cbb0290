/*
 * Builds a tree of HtmlNode from the tokens of HtmlTokenizer, by the tree construction rules of
 * the HTML standard. run() takes one token at a time, process() chooses between the rules of the
 * current insertion mode and those for foreign content, and nodes reach the tree through
 * insertElement, insertForeign, insertText and insertComment. The steps share m_open, the stack of
 * open elements with the innermost last; m_formatting, the list of formatting elements, where a
 * null entry is a marker; and m_mode. For a fragment, startFragment has to come before run(), as
 * it lays down the root and sets the tokenizer's first state. The tokenizer is told before each
 * token whether it stands in foreign content, so tokens cannot be fetched ahead of the tree.
 */
#include "ui/html_tree_builder.h"

#include "ui/html_bounds.h"

#include <QHash>
#include <QSet>

#include <array>

namespace tavimo::ui::tree_building {
namespace {

using namespace html_bounds;

// SVG's names and attributes that keep their capitals.
const QHash<QString, QString> &svgAttributeNames()
{
    // Built once, on the first call. The key is the lower-case spelling, so "viewbox" finds
    // "viewBox"; a name with no entry keeps the spelling it came with.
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

const QHash<QString, QString> &svgTagNames()
{
    // Keyed like the attribute names: "foreignobject" finds "foreignObject". The token is renamed
    // from this before its element is made.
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


} // namespace

// Turns a name into a number, so that later checks compare integers. The lookup minds case, so a
// name with capitals has to be lowered first. Names outside the table all share T::other and can
// only be told apart by the name itself, as insertElement does for "selectedcontent".
quint16 tagOf(const QString &lowerName)
{
    static const QHash<QString, quint16> tags = [] {
        QHash<QString, quint16> out;
// The tag list is expanded into one insert for each entry, so the text and the number of a tag
// come from the same place.
#define TAVIMO_TAG_NAME(id, text) out.insert(QStringLiteral(text), T::id);
        TAVIMO_HTML_TAGS(TAVIMO_TAG_NAME)
#undef TAVIMO_TAG_NAME
        return out;
    }();
    return tags.value(lowerName, T::other);
}

// ---------------------------------------------------------------------------
// The tree.

void TreeBuilder::append(HtmlNode *parent, HtmlNode *node)
{
    insertBefore(parent, node, nullptr);
}

// Moves a node as well as placing a new one. A null `before` means the end of the parent's
// children; otherwise it must be a child of `parent` and not the node itself, or the node would be
// linked to itself.
void TreeBuilder::insertBefore(HtmlNode *parent, HtmlNode *node, HtmlNode *before)
{
    // This comes before the neighbours are read, because it may change them: moving a last child
    // to the end again would otherwise find itself in parent->last.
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

// Unlinks a node but does not free it, and its children stay with it. A node without a parent is
// left as it is, so insertBefore can pass one just made.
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

// Says where the next node goes: at the end of the current element, or of `overrideTarget` when
// given, unless foster parenting moves it out of a table. A null `before` in the answer means the
// end.
TreeBuilder::Place TreeBuilder::appropriatePlace(HtmlNode *overrideTarget)
{
    HtmlNode *target = overrideTarget ? overrideTarget : current();
    Place place{target, nullptr};
    // Fostering needs both the flag and a target that is a bare part of a table. Inside a cell the
    // target is the td, so content stays there even with the flag set.
    if (m_fosterParenting && isHtmlOneOf(target, {T::table, T::tbody, T::tfoot, T::thead, T::tr})) {
        qsizetype lastTemplate = -1;
        qsizetype lastTable = -1;
        // Looks from the innermost element outwards and stops once both are found; -1 stands for
        // not found.
        for (qsizetype i = m_open.size() - 1; i >= 0 && (lastTemplate < 0 || lastTable < 0); --i) {
            if (lastTemplate < 0 && isHtml(m_open[i], T::template_))
                lastTemplate = i;
            if (lastTable < 0 && isHtml(m_open[i], T::table))
                lastTable = i;
        }
        // A template opened inside the last table, or with no table at all, takes the content
        // itself, so nothing leaks out of the template.
        if (lastTemplate >= 0 && (lastTable < 0 || lastTemplate > lastTable)) {
            place = {m_open[lastTemplate], nullptr};
        } else if (lastTable < 0) {
            // Without a table on the stack, as in a fragment whose context is a table part, the
            // root element takes the content.
            place = {m_open.first(), nullptr};
        } else if (HtmlNode *table = m_open[lastTable]; table->parent) {
            // The usual case: text straight inside a table lands in the table's parent, just
            // before the table.
            place = {table->parent, table};
        } else {
            // The table is open but no longer in the tree, so the element below it on the stack
            // takes the content. There has to be one: a table at index 0 would make this index -1.
            place = {m_open[lastTable - 1], nullptr};
        }
    }
    // A template keeps its children in its content fragment, not under itself, so the place is
    // redirected whichever branch chose it.
    if (isHtml(place.parent, T::template_))
        place = {place.parent->content, nullptr};
    return place;
}

// Makes the element only. Linking it into the tree and pushing it on the stack are left to the
// caller.
HtmlNode *TreeBuilder::createElement(const Token &token, HtmlSpace space)
{
    HtmlNode *element = m_tree.create(HtmlNode::Element);
    element->space = space;
    element->name = token.name;
    // A foreign name may already have its capitals back, and tagOf knows lower case only:
    // "foreignObject" is looked up as "foreignobject".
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

// Answers null when the stack is full, so a caller that uses the element has to check for it.
HtmlNode *TreeBuilder::insertElement(const Token &token, HtmlSpace space)
{
    if (full())
        return nullptr;
    HtmlNode *element = createElement(token, space);
    // The place is worked out from the current element, so this must happen before the push, or
    // the new element would be its own parent.
    insertAt(appropriatePlace(), element);
    m_open.append(element);
    // Remembered in the order of the source, for showChosenOptions to fill once all tokens are
    // read. The tag number is T::other here, hence the test by name.
    if (space == HtmlSpace::Html && element->tag == T::other && element->name == u"selectedcontent")
        m_selectedContents.append(element);
    return element;
}

// Makes an element the source has no tag for, as if a start tag without attributes had been read.
// It is null at the depth bound, as with insertElement.
HtmlNode *TreeBuilder::insertHtml(const QString &name)
{
    Token token;
    token.type = Token::StartTag;
    token.name = name;
    return insertElement(token);
}

// Corrects the attribute names in the token itself, then makes the element and gives its prefixed
// attributes their namespaces. At the depth bound nothing is inserted.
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
            // Without a colon this is -1, which gives an empty prefix and the whole name as the
            // local part. "xlink:href" gives 5, so "xlink" and "href".
            const qsizetype colon = one.name.indexOf(u':');
            const QStringView prefix = QStringView(one.name).first(std::max<qsizetype>(colon, 0));
            const QStringView local = QStringView(one.name).sliced(colon + 1);
            if (prefix == u"xlink" && (local == u"actuate" || local == u"arcrole" || local == u"href" ||
                                       local == u"role" || local == u"show" || local == u"title" || local == u"type")) {
                one.space = HtmlAttributeSpace::XLink;
                // `local` is a view into this very name, so it is copied out before the name is
                // replaced.
                one.name = local.toString();
            } else if (prefix == u"xml" && (local == u"lang" || local == u"space")) {
                one.space = HtmlAttributeSpace::Xml;
                one.name = local.toString();
            } else if (one.name == u"xmlns" || one.name == u"xmlns:xlink") {
                one.space = HtmlAttributeSpace::Xmlns;
                // "xmlns" keeps its name, while "xmlns:xlink" becomes "xlink" in the Xmlns space.
                one.name = colon < 0 ? one.name : local.toString();
            }
        }
        insertAt(appropriatePlace(), element);
        m_open.append(element);
    }
    // A self-closing foreign element takes no children and leaves the stack at once. The test of
    // `element` matters: when none was pushed, this would close its would-be parent.
    if (token.selfClosing && element)
        m_open.removeLast();
}

// Adds to the text node just before the place where there is one, so a run that arrives in several
// tokens ends as one node.
void TreeBuilder::insertText(QStringView text)
{
    if (text.isEmpty())
        return;
    const Place place = appropriatePlace();
    // A document node cannot hold text, so it is dropped.
    if (place.parent->type == HtmlNode::Document)
        return;
    // The sibling before the place, which under fostering is the table's previous one. With "a"
    // already fostered there, a following "b" joins it as "ab" before the table.
    HtmlNode *before = place.before ? place.before->previous : place.parent->last;
    if (before && before->type == HtmlNode::Text) {
        before->data += text;
        return;
    }
    HtmlNode *node = m_tree.create(HtmlNode::Text);
    node->data = text.toString();
    insertAt(place, node);
}

// With a parent given, the comment goes to its end, whatever is open; otherwise it follows the
// current place.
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
    // adoptionAgency relies on this to find the block that a formatting element wrongly encloses.
    // The same name can be special in one namespace and not in another: title is special in HTML
    // and SVG, not in MathML.
    switch (node->space) {
    case HtmlSpace::Html: {
        // Looked up by number: every end tag that closes nothing asks it
        // of each element it passes.
        static const std::array<bool, T::count> special = [] {
            std::array<bool, T::count> out{};
            for (const quint16 tag :
                     {T::address, T::applet, T::area, T::article, T::aside, T::base, T::basefont, T::bgsound,
                      T::blockquote, T::body, T::br, T::button, T::caption, T::center, T::col, T::colgroup, T::dd,
                      T::details, T::dir, T::div, T::dl, T::dt, T::embed, T::fieldset, T::figcaption, T::figure,
                      T::footer, T::form, T::frame, T::frameset, T::h1, T::h2, T::h3, T::h4, T::h5, T::h6, T::head,
                      T::header, T::hgroup, T::hr, T::html, T::iframe, T::img, T::input, T::keygen, T::li, T::link,
                      T::listing, T::main, T::marquee, T::menu, T::meta, T::nav, T::noembed, T::noframes,
                      T::noscript, T::object, T::ol, T::p, T::param, T::plaintext, T::pre, T::script, T::search,
                      T::section, T::source, T::style, T::summary, T::table, T::tbody, T::td,
                      T::template_, T::textarea, T::tfoot, T::th, T::thead, T::title, T::tr, T::track, T::ul,
                      T::wbr, T::xmp})
                out[tag] = true;
            return out;
        }();
        // Indexed without a bounds check, so a node's tag has to stay below T::count.
        return special[node->tag];
    }
    case HtmlSpace::MathMl:
        return isMathMlTextPoint(node) || node->tag == T::annotationXml;
    case HtmlSpace::Svg:
        return oneOf(node->tag, {T::foreignObject, T::desc, T::title});
    }
    return false;
}

// MathML elements whose text, and most start tags, are read by the HTML rules; process() and the
// breakout loops in inForeignContent ask this.
bool TreeBuilder::isMathMlTextPoint(const HtmlNode *node)
{
    return node->space == HtmlSpace::MathMl && oneOf(node->tag, {T::mi, T::mo, T::mn, T::ms, T::mtext});
}

// Foreign elements whose content is HTML. An annotation-xml counts only through its encoding
// attribute: "Text/HTML" makes it one, a missing attribute does not.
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
// Says whether a search down the stack must stop at this node. Callers cast the Scope enum to int,
// so its values have to match the numbers used here.
bool isScopeBoundary(const HtmlNode *node, int scope)
{
    // scope: 0 default, 1 list item, 2 button, 3 table, 4 select
    if (scope == 4)
        return !(node->space == HtmlSpace::Html && (node->tag == T::optgroup || node->tag == T::option));
    if (node->space == HtmlSpace::Html) {
        // These three end the search in every scope but select, table scope included.
        if (oneOf(node->tag, {T::html, T::table, T::template_}))
            return true;
        // Cells and captions do not bound table scope, so a table is still found from inside its
        // own td.
        if (scope == 3)
            return false;
        if (oneOf(node->tag, {T::applet, T::caption, T::td, T::th, T::marquee, T::object}))
            return true;
        // An inner list hides the items outside it: from an ol within an li, the outer li is not
        // in list item scope.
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

// True if one of the tags is open with no boundary above it. An empty stack gives false.
bool TreeBuilder::inScopeAny(std::initializer_list<quint16> tags, Scope scope) const
{
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        const HtmlNode *node = m_open[i];
        // Tested before the boundary, so that a tag which is itself a boundary, such as table, can
        // be found.
        if (isHtmlOneOf(node, tags))
            return true;
        if (isScopeBoundary(node, int(scope)))
            return false;
    }
    return false;
}

// Looks for this very node, not its tag, as several elements of one tag can be open at once.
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

// Looks through the whole stack and heeds no scope boundary.
bool TreeBuilder::onStack(quint16 tag) const
{
    return std::any_of(m_open.begin(), m_open.end(), [tag](const HtmlNode *node) { return isHtml(node, tag); });
}

// Pops up to and including the first match. If nothing matches, the whole stack is emptied, so
// make sure the tag is open first.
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

// As popUntil, but for one exact node: it goes too, and the stack is emptied if it is not there.
void TreeBuilder::popUntilNode(const HtmlNode *target)
{
    while (!m_open.isEmpty() && m_open.takeLast() != target) {
    }
}

// Closes the elements whose end tags may be left out, stopping at the first that is not such a
// one. `except` stays open even though it is on the list, so the caller can close it itself.
void TreeBuilder::generateImpliedEndTags(quint16 except)
{
    while (isHtmlOneOf(current(), {T::dd, T::dt, T::li, T::optgroup, T::option, T::p, T::rb, T::rp, T::rt, T::rtc}) &&
           !isHtml(current(), except))
        m_open.removeLast();
}

// Takes in the parts of a table too: an open td, tr and tbody go one after the other.
void TreeBuilder::generateAllImpliedEndTags()
{
    while (isHtmlOneOf(current(), {T::caption, T::colgroup, T::dd, T::dt, T::li, T::optgroup, T::option, T::p, T::rb,
                                   T::rp, T::rt, T::rtc, T::tbody, T::td, T::tfoot, T::th, T::thead, T::tr}))
        m_open.removeLast();
}

// Closes a p with whatever implied elements are open inside it. A p has to be open, since popUntil
// would otherwise empty the stack.
void TreeBuilder::closeP()
{
    generateImpliedEndTags(T::p);
    popUntil(T::p);
}

// Unlike popUntil, leaves the matching element open. The html element stops it as well, so the
// root survives when none of the tags is there.
void TreeBuilder::clearStackBackTo(std::initializer_list<quint16> tags)
{
    while (!m_open.isEmpty() && !isHtmlOneOf(current(), tags) && !isHtml(current(), T::html))
        m_open.removeLast();
}

// ---------------------------------------------------------------------------
// The list of active formatting elements.

void TreeBuilder::pushFormatting(HtmlNode *element)
{
    // insertElement answers null at the depth bound, and a null in this list would be read as a
    // marker.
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
        // The counts are already known to be equal, so finding each attribute in the other element
        // is enough, in whatever order they stand.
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
        // The walk goes backwards, so the last match it records is the earliest in the list.
        earliest = i;
    }
    // With three alike already there, the earliest goes and the new one makes three again.
    if (same >= 3)
        m_formatting.removeAt(earliest);
    // Every entry not open is made again before the next text: past
    // kMaxFormatting entries the earliest goes, so that a body cannot have
    // hundreds made again for every word.
    qsizetype sinceMarker = 0;
    qsizetype first = m_formatting.size();
    // Counted afresh, as the removal above may have moved the entries.
    for (qsizetype i = m_formatting.size() - 1; i >= 0 && m_formatting[i]; --i) {
        ++sinceMarker;
        first = i;
    }
    if (sinceMarker >= kMaxFormatting)
        m_formatting.removeAt(first);
    m_formatting.append(element);
}

// Opens again the formatting elements that were closed along with a block. In "<p><b>x</p>y" the b
// leaves the stack with the p but stays in the list, so a new b is made to hold "y".
void TreeBuilder::reconstructFormatting()
{
    if (m_formatting.isEmpty())
        return;
    // A marker counts as open, so nothing from before it is made again.
    const auto isOpen = [this](const HtmlNode *entry) { return !entry || stackIndex(entry) >= 0; };
    if (isOpen(m_formatting.last()))
        return;
    // Steps back to the first entry of the unbroken run of closed ones at the end. Reaching 0
    // means that the whole list is to be opened again.
    qsizetype i = m_formatting.size() - 1;
    while (i > 0 && !isOpen(m_formatting[i - 1]))
        --i;
    // Goes forward so that the nesting keeps its order. m_reopened is not reset here, so the count
    // carries over from call to call; once a bound is met the remaining entries stay closed.
    for (; i < m_formatting.size() && !full() && m_reopened < kMaxReopened; ++i, ++m_reopened) {
        HtmlNode *element = cloneElement(m_formatting[i]);
        insertAt(appropriatePlace(), element);
        m_open.append(element);
        // The list now points at the element that is really open, so stackIndex finds it and a
        // later end tag closes it.
        m_formatting[i] = element;
    }
}

// Copies an element without its children. The copy has no parent and is on neither list until the
// caller sees to it.
HtmlNode *TreeBuilder::cloneElement(const HtmlNode *element)
{
    HtmlNode *clone = m_tree.create(HtmlNode::Element);
    clone->space = element->space;
    clone->tag = element->tag;
    clone->name = element->name;
    clone->attributes = element->attributes;
    return clone;
}

// Drops the entries after the last marker and the marker itself, or the whole list if it holds
// none.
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
    // Sorts out formatting end tags that cross block elements. In "<b>1<p>2</b>3</p>" the p is the
    // furthest block and body the common ancestor: p moves out to body, a new b inside it takes
    // "2", and the next round closes that b. The result is "<b>1</b><p><b>2</b>3</p>".
    const quint16 subject = tagOf(token.name);
    // Current but not in the formatting list: there is nothing to mend, so it is just closed.
    if (isHtml(current(), subject) && formattingIndex(current()) < 0) {
        m_open.removeLast();
        return true;
    }
    // Each round mends one block. The standard stops at eight, which bounds the work on deep
    // nesting.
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
        // Already closed but still listed. It must leave the list, or reconstructFormatting would
        // open it again.
        if (formattingOpen < 0) {
            m_formatting.removeAt(formattingAt);
            return true;
        }
        // Open, but behind a boundary such as a table cell: the end tag is ignored.
        if (!inScope(formattingElement))
            return true;
        qsizetype furthestAt = -1;
        // The first special element above the formatting element on the stack, thus the outermost
        // block inside it.
        for (qsizetype i = formattingOpen + 1; i < m_open.size(); ++i) {
            if (isSpecial(m_open[i])) {
                furthestAt = i;
                break;
            }
        }
        // No block inside, so the nesting is plain: everything down to the formatting element is
        // closed.
        if (furthestAt < 0) {
            popUntilNode(formattingElement);
            m_formatting.removeAt(formattingAt);
            return true;
        }
        HtmlNode *furthestBlock = m_open[furthestAt];
        // Needs an element below the formatting one on the stack, which the html root provides.
        HtmlNode *commonAncestor = m_open[formattingOpen - 1];
        // Where the new copy will go in m_formatting. It has to follow every removal from that
        // list below.
        qsizetype bookmark = formattingAt;
        HtmlNode *lastNode = furthestBlock;
        qsizetype nodeAt = furthestAt;
        // Goes from the block down to the formatting element, copying the formatting elements
        // between them and dropping the others from the stack.
        for (int inner = 1;; ++inner) {
            --nodeAt;
            HtmlNode *node = m_open[nodeAt];
            if (node == formattingElement)
                break;
            qsizetype nodeFormatting = formattingIndex(node);
            // Past the third step the elements between are no longer copied: out of the list here,
            // they go from the stack just below.
            if (inner > 3 && nodeFormatting >= 0) {
                m_formatting.removeAt(nodeFormatting);
                // A removal before the bookmark shifts it down by one.
                if (nodeFormatting < bookmark)
                    --bookmark;
                nodeFormatting = -1;
            }
            if (nodeFormatting < 0) {
                // What stood above moves down one, so the next --nodeAt still lands on the element
                // below this one.
                m_open.removeAt(nodeAt);
                continue;
            }
            HtmlNode *clone = cloneElement(node);
            // The copy takes the old element's slot in both lists, which keeps them in step with
            // each other.
            m_formatting[nodeFormatting] = clone;
            m_open[nodeAt] = clone;
            node = clone;
            // The first copy is the innermost, so the formatting element's own copy is to be
            // listed right after it.
            if (lastNode == furthestBlock)
                bookmark = nodeFormatting + 1;
            // Builds the chain from the inside out: each copy takes in what was gathered so far.
            append(node, lastNode);
            lastNode = node;
        }
        detach(lastNode);
        // Placed through appropriatePlace, so that a common ancestor that is part of a table can
        // still send the block out before the table.
        insertAt(appropriatePlace(commonAncestor), lastNode);
        HtmlNode *clone = cloneElement(formattingElement);
        // append() takes the child away from the block, so `first` moves on until none is left.
        while (furthestBlock->first)
            append(clone, furthestBlock->first);
        append(furthestBlock, clone);
        const qsizetype oldAt = formattingIndex(formattingElement);
        m_formatting.insert(bookmark, clone);
        // An insertion at or before the old entry pushes it up by one. With both at 0 the copy
        // lands at 0 and the old entry at 1, so 1 is removed; with the bookmark at 2 the old entry
        // is still at 0.
        m_formatting.removeAt(oldAt < bookmark ? oldAt : oldAt + 1);
        m_open.removeAt(stackIndex(formattingElement));
        // The block's index is looked up after the removal, which has shifted it. The copy lands
        // just above the block.
        m_open.insert(stackIndex(furthestBlock) + 1, clone);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The insertion modes.

void TreeBuilder::resetMode()
{
    // Works out the mode from the open elements, innermost first; the first that decides ends the
    // search.
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        const bool last = i == 0;
        // In a fragment the bottom entry is only a made-up html element, so the context stands in
        // for it: with a tr as context the mode becomes InRow.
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
            // As a fragment's context a cell is not really open and cannot be closed, so it falls
            // through to InBody.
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
        // Without a head so far, one is still to come.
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

// Prepares for parsing the inside of `context`. The context itself is only consulted and is not
// put in the tree; the nodes go under a new html root.
void TreeBuilder::startFragment(HtmlNode *context)
{
    m_context = context;
    HtmlNode *root = m_tree.create(HtmlNode::Element);
    root->name = QStringLiteral("html");
    root->tag = T::html;
    append(m_tree.root(), root);
    m_open.append(root);
    // The content of these elements is not markup, so the tokenizer has to start in the matching
    // state: with textarea as context, "<b>" is read as text.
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
        // Pushed before resetMode, which reads the last template mode.
        if (context->tag == T::template_)
            m_templateModes.append(Mode::InTemplate);
    }
    resetMode();
}

// Answers false if stopped, with the tree as far as it got and the chosen options not yet shown.
bool TreeBuilder::run(const std::stop_token &stop)
{
    for (int tokens = 1; !m_done; ++tokens) {
        // Asked once in 256 tokens, which keeps the check cheap.
        if (tokens % 256 == 0 && stop.stop_requested())
            return false;
        const HtmlNode *adjusted = adjustedCurrent();
        // Set anew for each token, as the one before may have opened or closed a foreign element.
        m_tokenizer.setInForeignContent(adjusted && adjusted->space != HtmlSpace::Html);
        Token token = m_tokenizer.next();
        // Holds for just one token, whatever that is. "\nabc" becomes "abc", and a lone "\n" is
        // dropped altogether.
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
    showChosenOptions();
    return true;
}

// A select's selectedcontent shows a copy of the option chosen in it: the
// last one marked selected, else the first. A live document copies it as
// each option closes; read once, the last copy is the one that stays.
void TreeBuilder::showChosenOptions()
{
    // Each select is filled once; a further selectedcontent in it keeps what it has.
    QSet<const HtmlNode *> filled;
    for (HtmlNode *shown : std::as_const(m_selectedContents)) {
        const HtmlNode *select = shown->parent;
        // The nearest select around it. Outside one there is nothing to show.
        while (select && !isHtml(select, T::select))
            select = select->parent;
        if (!select || filled.contains(select))
            continue;
        filled.insert(select);
        const HtmlNode *chosen = nullptr;
        for (const HtmlNode *node = select->first; node;) {
            if (isHtml(node, T::option) && (!chosen || node->attribute(u"selected")))
                chosen = node;
            // Options inside options or other selects are not this one's.
            if (node->first && !isHtmlOneOf(node, {T::option, T::select})) {
                node = node->first;
                continue;
            }
            // Climbs to the nearest ancestor with a next sibling; getting back to the select ends
            // the walk. This goes by the links alone, without recursion.
            while (node != select && !node->next)
                node = node->parent;
            node = node == select ? nullptr : node->next;
        }
        // Never a copy into itself.
        for (const HtmlNode *node = shown; chosen && node != select; node = node->parent)
            if (node == chosen)
                chosen = nullptr;
        while (shown->first)
            detach(shown->first);
        if (chosen)
            for (const HtmlNode *child = chosen->first; child; child = child->next)
                append(shown, cloneTree(child));
    }
}

// Copies a node and its children, one level of recursion for each level of the tree. The copy has
// no parent until the caller appends it.
HtmlNode *TreeBuilder::cloneTree(const HtmlNode *node)
{
    HtmlNode *clone = m_tree.create(node->type);
    clone->space = node->space;
    clone->tag = node->tag;
    clone->name = node->name;
    clone->data = node->data;
    clone->attributes = node->attributes;
    for (const HtmlNode *child = node->first; child; child = child->next)
        append(clone, cloneTree(child));
    return clone;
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
    // Read only now, as making room above may have closed the element that was current.
    const HtmlNode *adjusted = adjustedCurrent();
    // In foreign content the HTML rules still take some tokens: within an mi, "<b>" goes by them
    // but "<mglyph>" does not. The end of the input goes by them too, so that the mode can finish
    // the document.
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

// The mode is an argument, so a token can be put through the rules of a mode without changing
// m_mode.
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

// Inserts the blanks at the front of the token and says whether other text is left in it for the
// caller.
bool TreeBuilder::insertLeadingBlanks(Token &token)
{
    Token blanks;
    const bool rest = splitBlanks(token, blanks);
    insertText(blanks.data);
    return rest;
}

// Cuts the leading blanks off the token: " \n ab" leaves "ab" and answers true, while a token of
// blanks alone ends empty and answers false.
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



void TreeBuilder::inForeignContent(Token &token)
{
    switch (token.type) {
    case Token::Characters:
        // Tested before the nulls are replaced below, since neither blanks nor nulls count as
        // content that rules out a later frameset.
        if (std::any_of(token.data.begin(), token.data.end(), [](QChar c) { return !isSpaceChar(c) && c != QChar(0); }))
            m_framesetOk = false;
        token.data.replace(QChar(0), QChar(0xFFFD));
        insertText(token.data);
        return;
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag: {
        const quint16 tag = tagOf(token.name);
        // HTML tags that end foreign content when they turn up in it. A font does so only with a
        // color, face or size attribute.
        const bool breakout =
            oneOf(tag, {T::b, T::big, T::blockquote, T::body, T::br, T::center, T::code, T::dd, T::div, T::dl, T::dt,
                        T::em, T::embed, T::h1, T::h2, T::h3, T::h4, T::h5, T::h6, T::head, T::hr, T::i, T::img,
                        T::li, T::listing, T::menu, T::meta, T::nobr, T::ol, T::p, T::pre, T::ruby, T::s, T::small,
                        T::span, T::strong, T::strike, T::sub, T::sup, T::table, T::tt, T::u, T::ul, T::var}) ||
            (tag == T::font && (token.attribute(u"color") || token.attribute(u"face") || token.attribute(u"size")));
        if (breakout) {
            // Closes foreign elements down to an HTML one or to a point where HTML may stand, so
            // that the mode's rules find a fitting parent.
            while (current() && !isMathMlTextPoint(current()) && !isHtmlPoint(current()) &&
                   current()->space != HtmlSpace::Html)
                m_open.removeLast();
            processIn(m_mode, token);
            return;
        }
        // For a fragment this can be the context's namespace, with no foreign element open yet.
        const HtmlSpace space = adjustedCurrent()->space;
        if (space == HtmlSpace::Svg)
            if (const auto found = svgTagNames().constFind(token.name); found != svgTagNames().cend())
                token.name = *found;
        insertForeign(token, space);
        return;
    }
    case Token::EndTag: {
        // These two end tags break out like the start tags above.
        if (token.name == u"br" || token.name == u"p") {
            while (current() && !isMathMlTextPoint(current()) && !isHtmlPoint(current()) &&
                   current()->space != HtmlSpace::Html)
                m_open.removeLast();
            processIn(m_mode, token);
            return;
        }
        // Compared without regard to case, since an open "foreignObject" is closed by
        // "foreignobject". The bottom entry is the root and is never closed here.
        for (qsizetype i = m_open.size() - 1; i > 0; --i) {
            HtmlNode *node = m_open[i];
            if (node->name.compare(token.name, Qt::CaseInsensitive) == 0 && node->space != HtmlSpace::Html) {
                popUntilNode(node);
                return;
            }
            // The next one down is HTML, so the mode decides. In "<div><svg><g></div>" neither g
            // nor svg matches, and the div is closed by the HTML rules.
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


} // namespace tavimo::ui::tree_building
