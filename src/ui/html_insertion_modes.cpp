/*
 * Builds a node tree from HTML tokens, with a handler for every stage of the document. `m_mode`
 * names the handler in charge; one that cannot place a token changes the mode, often after adding
 * an element the markup left out, and hands the same token to `process` again. Handlers also call
 * one another directly to borrow rules, chiefly `inBody` and `inHead`. They share the stack of
 * open elements in `m_open`, the formatting list in `m_formatting`, where a null entry is a
 * marker, and the modes of open templates. Plain text without tags passes from `initial` through
 * `beforeHtml`, `beforeHead`, `inHead` and `afterHead` to `inBody`, leaving html, head and body
 * behind it.
 */
#include "ui/html_tree_builder.h"

namespace tavimo::ui::tree_building {
namespace {

// The blanks of a text, in order: all that a frameset keeps of it.
QString blanksOf(const QString &text)
{
    // For "a b\n" this gives a space and a newline; a text without blanks gives an empty string.
    QString out;
    for (const QChar c : text)
        if (isSpaceChar(c))
            out += c;
    return out;
}


// a paragraph holds a table opened in it.
bool isQuirksDoctype(const HtmlToken &doctype)
{
    // A doctype the tokenizer marked as broken, or one that names anything but html, settles the
    // question before the identifiers are looked at.
    if (doctype.forceQuirks || doctype.name != u"html")
        return true;
    // The lists below are in lower case, so the identifiers are lowered first and their case in
    // the markup makes no difference.
    const QString publicId = doctype.publicId.toLower();
    const QString systemId = doctype.systemId.toLower();
    static const char *const exact[] = {"-//w3o//dtd w3 html strict 3.0//en//", "-/w3c/dtd html 4.0 transitional/en",
                                        "html"};
    // These must match whole, while the longer list further down matches by its beginning, so that
    // whatever language code follows the last slashes does not matter.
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
    // For these two the public identifier is not enough: they count as quirks when the system
    // identifier is absent, and with one present the same doctype falls through to false.
    if (!doctype.hasSystemId && (publicId.startsWith(u"-//w3c//dtd html 4.01 frameset//") ||
                                 publicId.startsWith(u"-//w3c//dtd html 4.01 transitional//")))
        return true;
    return false;
}

} // namespace

// Settles `m_quirks` from the doctype or from the lack of one. Comments go under the root and
// leave the mode alone, so a doctype after a comment still counts.
void TreeBuilder::initial(Token &token)
{
    if (token.type == Token::Characters) {
        // Leading blanks are split off into `blanks` and dropped here, as there is no element yet
        // to hold them. False means nothing else was in the token.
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
        // The answer is kept for the whole build: `inBodyStartTag` reads it to decide whether a
        // table closes an open paragraph.
        m_quirks = isQuirksDoctype(token);
        m_mode = Mode::BeforeHtml;
        return;
    }
    // Anything else means the document starts without a doctype, which counts as quirks. The mode
    // must change before the token is processed again, or it would come straight back here.
    m_quirks = true;
    m_mode = Mode::BeforeHtml;
    process(token);
}

// Makes the html element, from its tag or on its own when other content comes first. The stack of
// open elements is still empty, so the element is put under the root and pushed by hand.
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
        // These four end tags go on to make the missing html element; other end tags have nothing
        // to close yet and are dropped.
        if (!oneOf(tagOf(token.name), {T::head, T::body, T::html, T::br}))
            return;
        break;
    default: break;
    }
    // The implied element is made from a token without attributes. Should an html tag turn up
    // later, `inBodyStartTag` adds its attributes to this element.
    Token html;
    html.type = Token::StartTag;
    html.name = QStringLiteral("html");
    HtmlNode *element = createElement(html, HtmlSpace::Html);
    append(m_tree.root(), element);
    m_open.append(element);
    m_mode = Mode::BeforeHead;
    process(token);
}

// Opens the head, from its tag or implied. `m_head` keeps the element after it leaves the stack,
// because `afterHead` still puts late head content into it.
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
            // The html element is already open by now, so `inBody` merges the attributes of this
            // second tag into it and makes no new element.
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
    m_head = insertHtml(QStringLiteral("head"));
    m_mode = Mode::InHead;
    process(token);
}

// Opens an element whose content is read as text, and leaves the current mode in `m_originalMode`
// for `text` to restore at the end tag. The mode must be saved before it is overwritten.
void TreeBuilder::rawText(Token &token, HtmlTokenizer::State state)
{
    // When no element is made, the tokenizer and the mode stay as they are. Switching them anyway
    // would have `text` pop an element that was not pushed.
    if (!insertElement(token))
        return;
    m_tokenizer.setState(state);
    m_originalMode = m_mode;
    m_mode = Mode::Text;
}

// Handles the head's own content, and does the same for other handlers that meet a style, script,
// title or template. The tail of the method closes the head, so a caller in another mode should
// pass just the tags that return before it.
void TreeBuilder::inHead(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters:
        if (!insertLeadingBlanks(token))
            return;
        break;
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
            // These elements have no content, so they come off the stack at once. The check
            // matters: without it a failed insertion would pop the parent instead.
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
            // The null marker keeps formatting opened outside the template from being reopened
            // inside it, and `clearFormattingToMarker` later drops what was opened inside. It is
            // paired with the entry added to `m_templateModes`, and both go at the end tag.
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
            // A stray end tag is dropped here, since popping for a template that is not open would
            // empty the stack.
            if (!onStack(T::template_))
                return;
            // The order counts: the elements are popped and this template's mode is removed first,
            // because `resetMode` has to work from what is left open around the template.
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
    // Whatever does not belong in a head ends it. A p start tag, for example, pops the head here,
    // makes `afterHead` add a body, and is then inserted by `inBody`.
    m_open.removeLast();
    m_mode = Mode::AfterHead;
    process(token);
}

// Handles a noscript inside the head: a few kinds of head content are passed to `inHead`, and
// anything that fits neither place closes the noscript and is tried again as head content.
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
        // An end tag for br goes on to close the noscript, and then the head in turn, because it
        // ends up as a br element in the body; other stray end tags are dropped.
        if (tag != T::br)
            return;
        break;
    case Token::Comment: inHead(token); return;
    case Token::Characters:
        if (!insertLeadingBlanks(token))
            return;
        break;
    default: break;
    }
    m_open.removeLast();
    m_mode = Mode::InHead;
    process(token);
}

// Covers the gap between the end of the head and the start of the body or frameset. Blanks and
// comments stay in the html element here, and other content brings an implied body.
void TreeBuilder::afterHead(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters:
        if (!insertLeadingBlanks(token))
            return;
        break;
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag:
        if (tag == T::html) {
            inBody(token);
            return;
        }
        if (tag == T::body) {
            if (insertElement(token)) {
                // An explicit body tag rules out a later frameset. The implied body at the end of
                // this method leaves the flag alone, so a frameset tag can still replace it until
                // real content arrives.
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
            // Head content that comes late still belongs in the head, so the head goes back on the
            // stack for this one call, making it the current element for `inHead`.
            m_open.append(m_head);
            inHead(token);
            // The head is looked up by its place rather than popped from the end: a title, script
            // or template just opened may lie above it and has to stay open.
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
    insertHtml(QStringLiteral("body"));
    m_mode = Mode::InBody;
    process(token);
}

// Places ordinary content, and is the fallback for captions, cells and, with foster parenting on,
// tables. Text first reopens formatting that an earlier block closed, so that it has to be called
// before the text is inserted.
void TreeBuilder::inBody(Token &token)
{
    switch (token.type) {
    case Token::Characters: {
        // Null characters are taken out first. A token made of nothing else must stop here, or it
        // would reopen formatting elements with no text to put in them.
        token.data.remove(QChar(0));
        if (token.data.isEmpty())
            return;
        reconstructFormatting();
        insertText(token.data);
        // Blanks alone do not count as content, so a frameset may still follow them.
        if (!allSpace(token.data))
            m_framesetOk = false;
        return;
    }
    case Token::Comment: insertComment(token); return;
    case Token::Doctype: return;
    case Token::StartTag: inBodyStartTag(token); return;
    case Token::EndTag: inBodyEndTag(token); return;
    case Token::EndOfFile:
        // With templates still open, `inTemplate` closes them one at a time and processes the end
        // of file again; otherwise the build is finished.
        if (!m_templateModes.isEmpty())
            inTemplate(token);
        else
            m_done = true;
        return;
    }
}

// Chooses what a start tag closes before its own element goes in. The usual order is to close an
// open paragraph, then reopen formatting, then insert, since each step changes the current element
// the next one works on.
void TreeBuilder::inBodyStartTag(Token &token)
{
    const quint16 tag = tagOf(token.name);
    // Attributes already there win. With lang="en" on the element, a repeated tag carrying
    // lang="fr" and dir="rtl" adds just the dir.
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
        // The body is expected as the second entry of the stack, right above html. The size check
        // comes first because a fragment may have fewer entries, and inside a template the tag is
        // ignored.
        if (m_open.size() < 2 || !isHtml(m_open[1], T::body) || onStack(T::template_))
            return;
        m_framesetOk = false;
        addMissingAttributes(m_open[1]);
        return;
    case T::frameset:
        if (m_open.size() < 2 || !isHtml(m_open[1], T::body) || !m_framesetOk)
            return;
        // The body and all that it holds leave the tree, and the stack is cut back to html before
        // the insertion so that the frameset lands directly under it.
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
        // A paragraph cannot hold these blocks, so an open one ends here. The button scope keeps a
        // block inside a button from closing a paragraph outside that button.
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
        // Headings do not nest directly: in an h1 followed by an h2 with no end tag between, the
        // h1 is popped and the h2 becomes its sibling.
        if (isHtmlOneOf(current(), {T::h1, T::h2, T::h3, T::h4, T::h5, T::h6}))
            m_open.removeLast();
        insertElement(token);
        return;
    case T::pre:
    case T::listing:
        if (inScope(T::p, Scope::Button))
            closeP();
        // Asks for a newline right after the tag to be left out of the content. It is set only
        // when the element was made, as there is otherwise no content for it to apply to.
        if (insertElement(token))
            m_skipNewline = true;
        m_framesetOk = false;
        return;
    case T::form:
        // `m_form` holds the one open form, so a form inside a form is ignored. Within a template
        // forms are free of that rule and are not recorded in `m_form`.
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
        // Looks outwards for an item this one ends. For "<ul><li>one<li>two" the first li is found
        // at once and closed. An inner ul is special and stops the search, so an item of a nested
        // list leaves the outer item open; address, div and p do not stop it.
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
        // The tokenizer is switched for good here: the mode is not set to `Text` and nothing in
        // this handler switches it back, so the rest of the input arrives as characters.
        if (insertElement(token))
            m_tokenizer.setState(HtmlTokenizer::PlainText);
        return;
    case T::button:
        // Buttons do not nest: an open one is closed, along with whatever is still open in it,
        // before the new one is made.
        if (inScope(T::button)) {
            generateImpliedEndTags();
            popUntil(T::button);
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    case T::a:
        // Links do not nest either. The search runs back to the nearest marker, so a link opened
        // outside the current cell, caption, object or template is left alone.
        for (qsizetype i = m_formatting.size() - 1; i >= 0 && m_formatting[i]; --i) {
            if (isHtml(m_formatting[i], T::a)) {
                HtmlNode *a = m_formatting[i];
                Token end;
                end.type = Token::EndTag;
                end.name = QStringLiteral("a");
                // `adoptionAgency` returning false means the tag is to be handled like any other
                // end tag. The same pair of calls is used for all formatting end tags.
                if (!adoptionAgency(end))
                    anyOtherEndTag(end);
                // The old link may still be in either list after that, so it is taken out of both.
                // Left in the formatting list, it would be reopened around the new link a few
                // lines below.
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
            // Closing the old nobr can close other formatting elements with it, so they are
            // reopened a second time before the new one goes in.
            reconstructFormatting();
        }
        pushFormatting(insertElement(token));
        return;
    case T::applet:
    case T::marquee:
    case T::object:
        reconstructFormatting();
        // The marker is added only with the element, because the end tag clears back to a marker
        // only when it finds the element in scope.
        if (insertElement(token))
            m_formatting.append(nullptr);
        m_framesetOk = false;
        return;
    case T::table:
        // In quirks mode the paragraph stays open and the table becomes part of it; otherwise the
        // paragraph ends before the table.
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
        // An input ends an open select and is then inserted after it, by falling through to the
        // elements without content.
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
        // A hidden input shows nothing, so it alone of these elements leaves a later frameset
        // possible. The comparison ignores case, so type="HIDDEN" counts too.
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
        // The token is renamed and handled again, so the tree gets an img with the attributes the
        // image tag had.
        token.name = QStringLiteral("img");
        inBodyStartTag(token);
        return;
    case T::textarea:
        if (!insertElement(token))
            return;
        // Does the work of `rawText`, with the newline after the tag skipped as well. The element
        // check above comes first, so a failed insertion leaves both the tokenizer and the mode
        // unchanged.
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
        // A select tag inside an open select acts as its end tag: the old one is closed and no new
        // one is made.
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
            // Inside a select an unclosed option ends here, while an open optgroup is spared so
            // that the new option stays in its group. An optgroup tag, next, spares neither.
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
        // An open rtc is spared, so the rt or rp goes inside it; the rb and rtc tags above close
        // it as well.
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
    // Parts of a table outside a table make no element. What stands between such tags is still
    // placed as ordinary content.
    case T::tr: return;
    default:
        reconstructFormatting();
        insertElement(token);
        return;
    }
}

// Closes elements by their end tag. For most blocks the scope check comes first, so a stray tag is
// dropped, and then the pop takes everything opened inside the element along with it.
void TreeBuilder::inBodyEndTag(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (tag) {
    case T::template_: inHead(token); return;
    case T::body:
    case T::html:
        if (!inScope(T::body))
            return;
        // Just the mode changes, and the body stays on the stack: `afterBody` can then return to
        // `InBody` and put late content into it. An html end tag is processed again to move one
        // stage further.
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
            // The pointer is cleared even when the form turns out not to be in scope, so that a
            // new form can be opened afterwards.
            HtmlNode *node = std::exchange(m_form, nullptr);
            if (!node || !inScope(node))
                return;
            generateImpliedEndTags();
            // The form is taken from where it stands instead of popping down to it. In
            // "<form><div></form>text" the div stays open and the text still goes into it.
            m_open.removeAt(stackIndex(node));
            return;
        }
        if (!inScope(T::form))
            return;
        generateImpliedEndTags();
        popUntil(T::form);
        return;
    case T::p:
        // Past the bound on depth no p is made, and none must be closed: the
        // close would empty the stack looking for it.
        if (!inScope(T::p, Scope::Button) && !insertHtml(QStringLiteral("p")))
            return;
        // By now a paragraph is open, either from the markup or just made, so an end tag alone
        // leaves an empty p in the tree.
        closeP();
        return;
    case T::li:
        // The list item scope stops at the list around the current place, so an end tag inside a
        // nested list does not close the item that holds that list.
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
        // Any heading end tag closes whichever heading is open: an h1 ended by an h3 tag is closed
        // just the same.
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
        // An end tag for br is turned into a start tag. The token is a new one, so attributes
        // written on the end tag are lost.
        Token start;
        start.type = Token::StartTag;
        start.name = QStringLiteral("br");
        inBodyStartTag(start);
        return;
    }
    default: anyOtherEndTag(token); return;
    }
}

// Closes the nearest element of the same name, with everything opened inside it. In
// "<span><i>x</span>" the walk passes the i and closes the span; in "<span><div></span>" it meets
// the div, which is special, and the tag is ignored.
void TreeBuilder::anyOtherEndTag(const Token &token)
{
    const quint16 tag = tagOf(token.name);
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        HtmlNode *node = m_open[i];
        // Elements without a tag number of their own share `T::other`, so their names have to be
        // compared too; otherwise one unknown tag would close another.
        if (node->space == HtmlSpace::Html && node->tag == tag && (tag != T::other || node->name == token.name)) {
            generateImpliedEndTags(node->tag);
            popUntilNode(node);
            return;
        }
        if (isSpecial(node))
            return;
    }
}

// Takes the content of elements read as text, until their end tag restores the mode saved in
// `m_originalMode`. At the end of the file the element is closed first and the token goes on to
// the restored mode, which finishes the build.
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

// Handles what stands directly in a table, and is the fallback for table bodies and rows. Missing
// levels are added one by one: a td right after the table tag makes a tbody here and a tr in
// `inTableBody`, and is then inserted by `inRow`.
void TreeBuilder::inTable(Token &token)
{
    const quint16 tag = tagOf(token.name);
    const auto anythingElse = [&] {
        // Content that has no place in a table goes through the body rules with this flag raised,
        // which puts it outside the table rather than between its rows. It is lowered straight
        // after, so that later cell content is not moved as well.
        m_fosterParenting = true;
        inBody(token);
        m_fosterParenting = false;
    };
    switch (token.type) {
    case Token::Characters:
        // Text directly in the table's structure is gathered first, since whether it stays depends
        // on the whole run. The saved mode may be that of a body or row, because those handlers
        // pass their text here.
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
            // Whatever is open above the table is popped first, so the new part becomes its direct
            // child. Stopping at a template as well keeps a template without a table from being
            // emptied.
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
            // A col needs a group around it. If none can be made the token is dropped, because
            // processing it again in the same mode would come back here without end.
            if (!insertHtml(QStringLiteral("colgroup")))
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
            if (!insertHtml(QStringLiteral("tbody")))
                return;
            m_mode = Mode::InTableBody;
            process(token);
            return;
        case T::table:
            if (!inScope(T::table, Scope::Table))
                return;
            // A table tag directly in a table ends the open one and is then processed again, so
            // the two become neighbours instead of nesting. A table inside a cell is handled by
            // `inCell` and does nest.
            popUntil(T::table);
            resetMode();
            process(token);
            return;
        case T::style:
        case T::script:
        case T::template_: inHead(token); return;
        case T::input: {
            const QString *type = token.attribute(u"type");
            // A hidden input may stay inside the table. Any other leaves this inner switch and is
            // moved out with the misplaced content.
            if (!type || type->compare(u"hidden", Qt::CaseInsensitive) != 0)
                break;
            if (insertElement(token))
                m_open.removeLast();
            return;
        }
        case T::form:
            if (onStack(T::template_) || m_form)
                return;
            // The form is popped as soon as it is made, so it stays empty in the tree, yet
            // `m_form` goes on referring to it and further form tags are ignored until its end
            // tag.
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

// Gathers a run of text in a table, which may come in several tokens, and places it when some
// other token arrives. That token is then processed in the saved mode.
void TreeBuilder::inTableText(Token &token)
{
    if (token.type == Token::Characters) {
        token.data.remove(QChar(0));
        m_pendingTableText += token.data;
        m_pendingTableTextNotBlank = m_pendingTableTextNotBlank || !allSpace(token.data);
        return;
    }
    // One character that is not blank moves the whole run out of the table, its blanks included:
    // "\n x" goes out in one piece, while "\n  " stays between the rows.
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

// Returns whether a caption was open and is now closed. Callers process their token again only on
// true: on false the mode is still `InCaption`, and the token would come back without end.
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

// Treats the caption's content as body content, except that a tag for another table part, or the
// table's end, closes the caption first and is then handled by `inTable`.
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

// Accepts blanks, comments, col and template. Anything else ends the group and goes back to
// `inTable`, so the group's end tag may be left out.
void TreeBuilder::inColumnGroup(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters:
        if (!insertLeadingBlanks(token))
            return;
        break;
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
    // The current element can be something other than a colgroup, such as a template that holds a
    // col directly. There is no group to close then, and the token is dropped.
    if (!isHtml(current(), T::colgroup))
        return;
    m_open.removeLast();
    m_mode = Mode::InTable;
    process(token);
}

// Handles the level between the table and its rows: opens rows, adds a missing tr before a cell,
// and closes the section when the next part or the end of the table arrives.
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
        if (!insertHtml(QStringLiteral("tr")))
            return;
        m_mode = Mode::InRow;
        process(token);
        return;
    }
    if (token.type == Token::EndTag && oneOf(tag, {T::tbody, T::tfoot, T::thead})) {
        if (!inScope(tag, Scope::Table))
            return;
        // Clearing leaves the section itself on top of the stack, so the pop after it removes
        // exactly that section. The scope check before it makes sure there is one.
        clearStackBackTo({T::tbody, T::tfoot, T::thead, T::template_});
        m_open.removeLast();
        m_mode = Mode::InTable;
        return;
    }
    if ((token.type == Token::StartTag && oneOf(tag, {T::caption, T::col, T::colgroup, T::tbody, T::tfoot, T::thead})) ||
        (token.type == Token::EndTag && tag == T::table)) {
        // Any of the three kinds of section will do, since the token ends whichever is open. With
        // none open the token is dropped instead of being processed in a loop.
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
    // Closes the open row and returns true, or returns false with nothing changed. As with
    // captions, a token may be processed again only after true.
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
            // The marker keeps formatting from outside the cell out of it, and that from inside
            // from leaking into the next one. `closeCell` and the cell's end tag clear back to it.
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
        // The section named by the tag must be open, not just a row: a tfoot end tag inside a
        // tbody is dropped and leaves the row open.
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

// Closes the open td or th, whichever it is, and returns to the row. Callers check first that a
// cell or one of the table levels around it is in scope.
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
        // The tag has to match the kind of cell: a td end tag in an open th is dropped.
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
        // One level is closed at a time. A table end tag in a cell closes the cell here, the row
        // in `inRow`, the section in `inTableBody` and at last the table in `inTable`, being
        // processed again after each step.
        closeCell();
        process(token);
        return;
    }
    inBody(token);
}

// Picks the rules for a template from the first start tag in it that is not head content, as a
// template may hold loose table parts. A td leads straight to `InRow` and is inserted without a tr
// or tbody around it.
void TreeBuilder::inTemplate(Token &token)
{
    const quint16 tag = tagOf(token.name);
    const auto switchTo = [&](Mode mode) {
        // The entry for this template is replaced, not added to, so there stays one entry per open
        // template and the end tag removes the right one.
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
        // Closes one template, then processes the end of file again. With two templates nested,
        // the second pass closes the outer one and a later pass finds none and finishes.
        popUntil(T::template_);
        clearFormattingToMarker();
        if (!m_templateModes.isEmpty())
            m_templateModes.removeLast();
        resetMode();
        process(token);
        return;
    }
}

// Handles what follows the end of the body. Blanks still go into the body, comments go at the end
// of the html element, and real content reopens the body mode.
void TreeBuilder::afterBody(Token &token)
{
    switch (token.type) {
    case Token::Characters: {
        Token blanks;
        const bool rest = splitBlanks(token, blanks);
        // The blanks are placed before the rest is dealt with, so the text keeps its order.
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
            // When a fragment is built, with `m_context` set, the mode stays here and does not
            // move on to the end of the document.
            if (!m_context)
                m_mode = Mode::AfterAfterBody;
            return;
        }
        break;
    case Token::EndOfFile: m_done = true; return;
    }
    // The body was left on the stack when its end tag came, so going back to `InBody` is enough
    // for late content to land in it.
    m_mode = Mode::InBody;
    process(token);
}

// Builds a page of frames. Of text only the blanks are kept, and start tags other than html,
// frameset, frame and noframes are dropped, as are other end tags.
void TreeBuilder::inFrameset(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        insertText(blanksOf(token.data));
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
        // The size check keeps the root element on the stack when there is no frameset above it to
        // close.
        if (tag == T::frameset && m_open.size() > 1) {
            m_open.removeLast();
            // With framesets nested, the current element is still a frameset after the inner one
            // closes, so the mode changes only when the outermost has ended.
            if (!m_context && !isHtml(current(), T::frameset))
                m_mode = Mode::AfterFrameset;
        }
        return;
    case Token::EndOfFile: m_done = true; return;
    }
}

// After the outermost frameset there is no way back to body content: blanks, comments and noframes
// are kept, and the html end tag moves on to the last stage.
void TreeBuilder::afterFrameset(Token &token)
{
    const quint16 tag = tagOf(token.name);
    switch (token.type) {
    case Token::Characters: {
        insertText(blanksOf(token.data));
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

// The stage after the html end tag. Comments now go beside the html element, under the root, while
// blanks and late content still end up in the body.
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

// The last stage of a page of frames. Unlike `afterAfterBody` it drops late content instead of
// reopening the body, and keeps only blanks, comments and noframes.
void TreeBuilder::afterAfterFrameset(Token &token)
{
    switch (token.type) {
    case Token::Comment: insertComment(token, m_tree.root()); return;
    case Token::Doctype: inBody(token); return;
    case Token::Characters: {
        // An empty result is skipped, so that a token without blanks does not reach `inBody` at
        // all.
        if (const QString blanks = blanksOf(token.data); !blanks.isEmpty()) {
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

} // namespace tavimo::ui::tree_building
