#include "ui/html_reader.h"

#include "ui/html_sanitizer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <libxml/HTMLparser.h>
#include <libxml/dict.h>

#include <algorithm>
#include <array>

namespace tavimo::ui {
namespace {

using namespace html_bounds;

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(char16_t c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

int digitValue(char16_t c, int base)
{
    if (isAsciiDigit(c))
        return c - u'0';
    const char16_t l = lower(c);
    return base == 16 && l >= u'a' && l <= u'f' ? l - u'a' + 10 : -1;
}

// ---------------------------------------------------------------------------
// Character references, read as a browser reads them.

// A reference to a number from 128 to 159 means what that number is in
// windows-1252, the code page most pages of the last century were written
// in; 0 where the code page has nothing, and the number stands.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t referencedCharacter(char32_t number)
{
    // No character at all, half of a UTF-16 pair, or past Unicode.
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
        return QChar::ReplacementCharacter;
    if (number >= 0x80 && number <= 0x9F && kWindows1252[number - 0x80])
        return kWindows1252[number - 0x80];
    return number;
}

// The standard's named references, by name: the characters each stands
// for (a second one or 0), and whether a browser reads it even without the
// ";" that ends it (the oldest names, Latin-1's and the four of markup).
struct NamedReference {
    const char *name;
    char32_t first;
    char32_t second;
    bool bare;
};

constexpr NamedReference kNamedReferences[] = {
#include "html_entities.inc"
};

// "CounterClockwiseContourIntegral", the longest of them.
constexpr qsizetype kLongestReferenceName = 31;

int compareName(QStringView name, const char *known)
{
    qsizetype i = 0;
    for (; i < name.size() && known[i]; ++i) {
        const char16_t a = name[i].unicode();
        const auto b = char16_t(uchar(known[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (i < name.size())
        return 1;
    return known[i] ? -1 : 0;
}

const NamedReference *namedReference(QStringView name)
{
    const auto *end = std::end(kNamedReferences);
    const auto *found = std::lower_bound(std::begin(kNamedReferences), end, name,
                                         [](const NamedReference &known, QStringView wanted) {
                                             return compareName(wanted, known.name) > 0;
                                         });
    return found != end && compareName(name, found->name) == 0 ? found : nullptr;
}

struct Reference {
    // None: no reference, the "&" is only text. A named reference may stand
    // for two characters.
    std::array<char32_t, 2> characters{0, 0};
    qsizetype end = 0; // where the text after it resumes

    bool found() const { return characters[0] != 0; }
    QString text() const
    {
        return QString::fromUcs4(characters.data(), characters[1] ? 2 : 1);
    }
};

// The reference that starts at `at` (an "&").
Reference readReference(QStringView in, qsizetype at, bool inAttribute)
{
    const qsizetype n = in.size();
    qsizetype i = at + 1;
    if (i < n && in[i] == u'#') {
        ++i;
        const bool hex = i < n && (in[i] == u'x' || in[i] == u'X');
        const int base = hex ? 16 : 10;
        i += hex;
        const qsizetype digits = i;
        char32_t number = 0;
        for (int digit; i < n && (digit = digitValue(in[i].unicode(), base)) >= 0; ++i)
            number = std::min<char32_t>(number * base + digit, 0x110000);
        if (i == digits)
            return {};
        if (i < n && in[i] == u';')
            ++i;
        return {{referencedCharacter(number), 0}, i};
    }
    qsizetype end = i;
    while (end < n && end - i <= kLongestReferenceName && isAsciiAlnum(in[end].unicode()))
        ++end;
    const QStringView name = in.sliced(i, end - i);
    if (end < n && in[end] == u';' && name.size() <= kLongestReferenceName)
        if (const NamedReference *known = namedReference(name))
            return {{known->first, known->second}, end + 1};
    // Without its ";", the longest old name that starts the run counts; in
    // an attribute, not when the run goes on (as in a link's "&copy=1").
    for (qsizetype length = std::min(name.size(), kLongestReferenceName); length >= 2; --length) {
        const NamedReference *known = namedReference(name.first(length));
        if (!known || !known->bare)
            continue;
        const qsizetype after = i + length;
        if (inAttribute && after < n && (isAsciiAlnum(in[after].unicode()) || in[after] == u'='))
            return {};
        return {{known->first, known->second}, after};
    }
    return {};
}

// Appends `c` as UTF-8 markup the tree builder reads back as that very
// character: the characters of markup escaped, and those it cannot hold
// (controls, halves of pairs) as what a reader sees of them. Unicode's
// noncharacters become U+FFFD here, the one place they are handled: the
// builder would leave out U+xFFFE and U+xFFFF, and the document takes
// U+FDD0 and its neighbours for its own frame marks.
void appendCharacter(QByteArray &out, char32_t c, bool inAttribute)
{
    switch (c) {
    case u'&': out += "&amp;"; return;
    case u'<': out += "&lt;"; return;
    case u'>': out += "&gt;"; return;
    case u'"':
        out += inAttribute ? "&quot;" : "\"";
        return;
    case u'\f': out += ' '; return;
    default: break;
    }
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
        return;
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF) || (c >= 0xD800 && c <= 0xDFFF))
        c = QChar::ReplacementCharacter;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Appends what a reference in text stands for: its characters, or the "&"
// alone when it is none.
void appendReference(QByteArray &out, const Reference &reference)
{
    if (!reference.found()) {
        appendCharacter(out, U'&', false);
        return;
    }
    for (const char32_t c : reference.characters)
        if (c)
            appendCharacter(out, c, false);
}

// Appends text as it was written (references already read), with the line
// ends of other systems made one.
void appendText(QByteArray &out, QStringView text, bool inAttribute)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            c = u'\n';
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        appendCharacter(out, c, inAttribute);
    }
}

// ---------------------------------------------------------------------------
// Elements the reader treats apart.

enum Trait : quint8 {
    // A tag a body cannot have (html, head, body, frameset): inside a body,
    // browsers pass over it.
    PassedOver = 1,
    // Asks for something outside the body (a page's address, a style sheet,
    // a character set) and shows nothing: left out.
    Asker = 2,
    // Raw text that is never shown (a script, a style sheet, a title, a
    // frame): left out whole, to its end tag.
    HiddenRawText = 4,
    // Only a tag, never closed.
    Void = 8,
    // A part of a table, which means nothing outside one.
    TablePart = 16,
    // An HTML element that ends an svg picture it appears in: what follows
    // is the body's again.
    EndsPicture = 32,
};

quint8 traitsOf(const QByteArray &name)
{
    static const QHash<QByteArray, quint8> table = [] {
        QHash<QByteArray, quint8> out;
        const auto add = [&](quint8 trait, std::initializer_list<const char *> names) {
            for (const char *name : names)
                out[name] |= trait;
        };
        add(PassedOver, {"html", "head", "body", "frameset"});
        add(Asker, {"base", "link", "meta"});
        add(HiddenRawText, {"script", "style", "title", "iframe", "noembed", "noframes"});
        add(Void, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                   "keygen", "link", "meta", "param", "source", "track", "wbr"});
        add(TablePart, {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"});
        add(EndsPicture, {"b",      "big",  "blockquote", "body", "br",   "center", "code", "dd",   "div",
                          "dl",     "dt",   "em",         "embed", "h1",  "h2",     "h3",   "h4",   "h5",
                          "h6",     "head", "hr",         "i",    "img",  "li",     "listing", "menu", "meta",
                          "nobr",   "ol",   "p",          "pre",  "ruby", "s",      "small", "span", "strong",
                          "strike", "sub",  "sup",        "table", "tt",  "u",      "ul",   "var"});
        return out;
    }();
    return table.value(name, 0);
}

// The tree builder lets an end tag close the elements above its own only
// when none of them ranks higher than it; it passes over the tag else. Its
// ranks, lowest first: every other element; div; td and th; tr; thead,
// tbody and tfoot; table; head and body; html.
constexpr int kRanks = 8;
int endRank(QByteArrayView name)
{
    static const QHash<QByteArray, int> ranks = {
        {"div", 1},   {"td", 2},    {"th", 2},   {"tr", 3},   {"thead", 4}, {"tbody", 4},
        {"tfoot", 4}, {"table", 5}, {"head", 6}, {"body", 6}, {"html", 7},
    };
    return ranks.value(QByteArray::fromRawData(name.data(), name.size()), 0);
}

// A name the tree builder reads as the same name: lower-case letters,
// digits and a few marks, and not too long.
QByteArray elementName(QStringView raw)
{
    constexpr qsizetype kLongestName = 64;
    QByteArray out(std::min(raw.size(), kLongestName), Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = lower(raw[i].unicode());
        const bool plain = (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'-' || c == u'_' || c == u'.' ||
                           c == u':';
        out[i] = plain ? char(c) : '_';
    }
    return out;
}

// Whether the tree builder reads `name` as an attribute's name: attributes
// of any other name mean nothing to this program, so they are left out.
bool isPlainAttributeName(QStringView name)
{
    constexpr qsizetype kLongestName = 64;
    if (name.isEmpty() || name.size() > kLongestName)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || c == u'_' || c == u':';
        if (!letter && (i == 0 || !(isAsciiDigit(c) || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

struct Tag {
    QByteArray name;
    bool selfClosing = false;
    QList<std::pair<QByteArray, QString>> attributes; // names lower-cased, values read

    bool has(QByteArrayView attribute) const
    {
        return std::any_of(attributes.begin(), attributes.end(),
                           [&](const auto &pair) { return pair.first == attribute; });
    }
};

// ---------------------------------------------------------------------------
// The reader: tokens as a browser reads them, handed to the tree builder
// as plain markup, piece by piece.

class Reader {
public:
    Reader(QStringView html, std::stop_token stop) : m_in(html), m_stop(std::move(stop)) {}
    ~Reader()
    {
        if (m_parser) {
            xmlFreeDoc(m_parser->myDoc);
            m_parser->myDoc = nullptr;
            htmlFreeParserCtxt(m_parser);
        }
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    XmlDocument read();

private:
    // What the builder holds open, told as it opens and closes elements
    // (those it implies itself included), always the last one first.
    static void onStart(void *context, const xmlChar *name, const xmlChar **attributes)
    {
        auto *parser = static_cast<htmlParserCtxtPtr>(context);
        static_cast<Reader *>(parser->_private)->opened(name);
        static_cast<Reader *>(parser->_private)->m_builderStart(context, name, attributes);
    }
    static void onEnd(void *context, const xmlChar *name)
    {
        auto *parser = static_cast<htmlParserCtxtPtr>(context);
        static_cast<Reader *>(parser->_private)->closed();
        static_cast<Reader *>(parser->_private)->m_builderEnd(context, name);
    }
    void opened(const xmlChar *name);
    void closed();

    qsizetype step(qsizetype at);
    qsizetype markup(qsizetype at);
    qsizetype declaration(qsizetype at);
    qsizetype commentEnd(qsizetype at);
    qsizetype readTag(qsizetype at, Tag *tag) const;
    static void keepAttribute(Tag &tag, QStringView name, QStringView value);
    qsizetype startTag(const Tag &tag, qsizetype at);
    void endTag(const QByteArray &name);
    qsizetype skipTo(char16_t c, qsizetype from) const;
    std::pair<qsizetype, qsizetype> rawTextEnd(const QByteArray &name, qsizetype from) const;
    std::pair<qsizetype, qsizetype> scriptEnd(qsizetype from) const;
    bool isEndTagOf(QLatin1StringView name, qsizetype at) const;
    bool isNamed(QLatin1StringView name, qsizetype at) const;
    qsizetype endTagEnd(qsizetype at) const;
    qsizetype cutHere();
    qsizetype shownEnd(qsizetype end) const;

    void writeText(QStringView text);
    void writeReadText(QStringView text);
    void writeStart(const Tag &tag);
    void writeEnd(const QByteArray &name);
    void flush();

    bool tooDeep();
    bool isOpen(const QByteArray &name);
    bool closesAnything(const QByteArray &name);
    bool builderCloses(const QByteArray &name) const;
    const QList<qsizetype> *builderOpen(const QByteArray &name) const;
    bool inPicture() const { return !m_picture.isEmpty(); }
    // Whether text read now is shown: outside a picture, or in the words
    // a picture draws (not those of its title, description or style).
    bool shown() const
    {
        if (!inPicture())
            return true;
        const auto open = [this](const char *name) {
            return m_pictureOpen.value(QByteArray::fromRawData(name, qsizetype(qstrlen(name)))) > 0;
        };
        return open("text") && !open("title") && !open("desc") && !open("style") && !open("script") && !open("defs") &&
               !open("metadata");
    }

    QStringView m_in;
    std::stop_token m_stop;
    htmlParserCtxtPtr m_parser = nullptr;
    startElementSAXFunc m_builderStart = nullptr;
    endElementSAXFunc m_builderEnd = nullptr;

    QByteArray m_pending;                 // markup not yet handed to the builder
    QSet<QByteArray> m_pendingStarts;     // elements opened in m_pending
    // Elements opened in m_pending and not closed there since, when every
    // end tag there closed the last of them.
    QList<QByteArray> m_pendingOpen;
    // What the builder holds open: each element's name and rank, where in
    // that list the elements of each name stand, and those of each rank
    // above the lowest.
    // Names are the builder's own, one copy of each.
    struct Open {
        const xmlChar *name;
        int rank;
    };
    QList<Open> m_open;
    QHash<const xmlChar *, QList<qsizetype>> m_openByName;
    std::array<QList<qsizetype>, kRanks> m_openByRank;
    // Levels the markup not yet handed over may add at most: its start tags
    // less its end tags.
    int m_startsPending = 0;
    bool m_tableEndPending = false;
    QHash<QByteArray, int> m_flattened;   // start tags left out for depth, by name, awaiting their end tags
    QList<QByteArray> m_picture;          // elements open inside an svg picture, the svg first
    QHash<QByteArray, int> m_pictureOpen; // the same, counted by name
    int m_math = 0;                       // formulas open
    // Only what ends within the first kMaxShownLength characters is read;
    // whether anything after was left unread.
    qsizetype m_limit = kMaxShownLength;
    bool m_cut = false;

public:
    bool cut() const { return m_cut; }
};

// Markup is handed over in pieces of about this many bytes, so that the
// reader looks for `stop` every few milliseconds.
constexpr qsizetype kPiece = 16 * 1024;

XmlDocument Reader::read()
{
    m_parser = htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!m_parser)
        return {};
    // XML_PARSE_HUGE lifts the builder's limit of 256 levels, past which it
    // would stop reading: the reader keeps to its own, near it.
    htmlCtxtUseOptions(m_parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                     XML_PARSE_HUGE | HTML_PARSE_COMPACT);
    m_parser->_private = this;
    m_builderStart = m_parser->sax->startElement;
    m_builderEnd = m_parser->sax->endElement;
    m_parser->sax->startElement = onStart;
    m_parser->sax->endElement = onEnd;

    qsizetype at = 0;
    for (int steps = 1; at < m_in.size(); ++steps) {
        if (at >= m_limit) {
            cutHere();
            break;
        }
        if (m_pending.size() >= kPiece)
            flush();
        if (steps % 512 == 0 && m_stop.stop_requested())
            return {};
        at = step(at);
    }
    htmlParseChunk(m_parser, m_pending.constData(), int(m_pending.size()), 1);
    m_pending.clear();
    if (m_stop.stop_requested())
        return {};
    XmlDocument document(m_parser->myDoc);
    m_parser->myDoc = nullptr;
    return document;
}

qsizetype Reader::step(qsizetype at)
{
    const char16_t c = m_in[at].unicode();
    if (c == u'<')
        return markup(at);
    if (c == u'&') {
        if (!shown())
            return at + 1;
        const Reference reference = readReference(m_in, at, false);
        if (reference.end > m_limit)
            return cutHere();
        appendReference(m_pending, reference);
        return reference.found() ? reference.end : at + 1;
    }
    qsizetype end = at + 1;
    while (end < m_in.size() && m_in[end] != u'<' && m_in[end] != u'&')
        ++end;
    end = shownEnd(end);
    if (end <= at)
        return cutHere();
    if (shown())
        writeText(m_in.sliced(at, end - at));
    return end;
}

qsizetype Reader::skipTo(char16_t c, qsizetype from) const
{
    const qsizetype found = m_in.indexOf(QChar(c), from);
    return found < 0 ? m_in.size() : found + 1;
}

// At a "<": a tag, a comment or a declaration, or only the character. A
// token that ends past the characters read is where the body is cut.
qsizetype Reader::markup(qsizetype at)
{
    const qsizetype n = m_in.size();
    const auto within = [this](qsizetype end) { return end > m_limit ? cutHere() : end; };
    const char16_t next = at + 1 < n ? m_in[at + 1].unicode() : 0;
    if (next == u'!')
        return declaration(at);
    if (next == u'?') // a processing instruction, to browsers a comment
        return within(skipTo(u'>', at + 2));
    if (next == u'/') {
        if (at + 2 >= n) {
            if (n > m_limit)
                return cutHere();
            if (shown())
                writeText(m_in.sliced(at));
            return n;
        }
        const char16_t first = m_in[at + 2].unicode();
        if (first == u'>')
            return within(at + 3);
        if (!isAsciiLetter(first))
            return within(skipTo(u'>', at + 2));
        Tag tag;
        const qsizetype end = readTag(at + 2, &tag);
        // A tag the text ends inside of shows nothing.
        if (end < 0 || end > m_limit)
            return within(n);
        endTag(tag.name);
        return end;
    }
    if (isAsciiLetter(next)) {
        Tag tag;
        const qsizetype end = readTag(at + 1, &tag);
        if (end < 0 || end > m_limit)
            return within(n);
        return startTag(tag, end);
    }
    if (shown())
        writeText(m_in.sliced(at, 1));
    return at + 1;
}

// Where text running to `end` stops being read: at the characters read,
// never between the halves of a character.
qsizetype Reader::shownEnd(qsizetype end) const
{
    if (end <= m_limit)
        return end;
    return m_in[m_limit - 1].isHighSurrogate() ? m_limit - 1 : m_limit;
}

qsizetype Reader::cutHere()
{
    m_cut = true;
    return m_in.size();
}

// At "<!": a comment, a document type, a CDATA section or a mere mark.
qsizetype Reader::declaration(qsizetype at)
{
    const qsizetype end = commentEnd(at);
    return end > m_limit ? cutHere() : end;
}

// Where the comment or declaration at "<!" ends; a CDATA section that is
// text is written.
qsizetype Reader::commentEnd(qsizetype at)
{
    const qsizetype n = m_in.size();
    const qsizetype from = at + 2;
    const QStringView rest = m_in.sliced(from);
    if (rest.startsWith(u"--")) {
        // "<!-->" and "<!--->" are whole, empty comments; any other ends
        // at "-->" or "--!>", or runs to the end of the body.
        qsizetype i = from + 2;
        if (i < n && m_in[i] == u'>')
            return i + 1;
        if (i + 1 < n && m_in[i] == u'-' && m_in[i + 1] == u'>')
            return i + 2;
        for (;;) {
            const qsizetype dashes = m_in.indexOf(u"--", i);
            if (dashes < 0)
                return n;
            if (dashes + 2 < n && m_in[dashes + 2] == u'>')
                return dashes + 3;
            if (dashes + 3 < n && m_in[dashes + 2] == u'!' && m_in[dashes + 3] == u'>')
                return dashes + 4;
            i = dashes + 1;
        }
    }
    // Only inside a formula or a picture is a CDATA section text; anywhere
    // else it is, like any other "<!" mark, a comment to the first ">".
    if (rest.startsWith(u"[CDATA[") && (m_math > 0 || inPicture())) {
        const qsizetype start = from + 7;
        const qsizetype close = m_in.indexOf(u"]]>", start);
        const qsizetype end = close < 0 ? n : close;
        if ((close < 0 ? n : close + 3) > m_limit)
            return n;
        if (shown())
            writeText(m_in.sliced(start, end - start));
        return close < 0 ? n : close + 3;
    }
    return skipTo(u'>', from);
}

// Reads a tag's name and attributes, from just after its "<" or "</";
// answers where the tag ends, or -1 when the body ends inside it.
qsizetype Reader::readTag(qsizetype at, Tag *tag) const
{
    const qsizetype n = m_in.size();
    qsizetype i = at;
    while (i < n && !isSpace(m_in[i].unicode()) && m_in[i] != u'/' && m_in[i] != u'>')
        ++i;
    tag->name = elementName(m_in.sliced(at, i - at));
    for (;;) {
        while (i < n && isSpace(m_in[i].unicode()))
            ++i;
        if (i >= n)
            return -1;
        if (m_in[i] == u'>')
            return i + 1;
        if (m_in[i] == u'/') {
            ++i;
            if (i < n && m_in[i] == u'>') {
                tag->selfClosing = true;
                return i + 1;
            }
            continue;
        }
        // A name may begin with "=", and runs to a blank, "/", ">" or "=".
        const qsizetype nameStart = i++;
        while (i < n && !isSpace(m_in[i].unicode()) && m_in[i] != u'/' && m_in[i] != u'>' && m_in[i] != u'=')
            ++i;
        const QStringView name = m_in.sliced(nameStart, i - nameStart);
        while (i < n && isSpace(m_in[i].unicode()))
            ++i;
        QStringView value;
        if (i < n && m_in[i] == u'=') {
            ++i;
            while (i < n && isSpace(m_in[i].unicode()))
                ++i;
            if (i >= n)
                return -1;
            const QChar quote = m_in[i];
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = m_in.indexOf(quote, i + 1);
                if (close < 0)
                    return -1;
                value = m_in.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else if (quote != u'>') {
                const qsizetype start = i;
                while (i < n && !isSpace(m_in[i].unicode()) && m_in[i] != u'>')
                    ++i;
                value = m_in.sliced(start, i - start);
            }
        }
        keepAttribute(*tag, name, value);
    }
}

// Browsers keep the first of attributes of the same name; here also only
// the first kMaxAttributes, which a tag of tens of thousands would
// otherwise make the builder compare with each other, every pair.
void Reader::keepAttribute(Tag &tag, QStringView name, QStringView value)
{
    if (tag.attributes.size() >= kMaxAttributes)
        return;
    QString lowered(name.size(), Qt::Uninitialized);
    std::transform(name.begin(), name.end(), lowered.begin(), [](QChar c) { return QChar(lower(c.unicode())); });
    if (!isPlainAttributeName(lowered))
        return;
    QByteArray key = lowered.toLatin1();
    if (tag.has(key))
        return;
    QString read;
    read.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        if (value[i] != u'&') {
            read += value[i++];
            continue;
        }
        const Reference reference = readReference(value, i, true);
        if (!reference.found()) {
            read += value[i++];
            continue;
        }
        read += reference.text();
        i = reference.end;
    }
    tag.attributes.append({std::move(key), read});
}

// Whether the characters at `at` are `name` (in any case) and then a
// blank, a "/" or a ">", as after an element's name in its tag.
bool Reader::isNamed(QLatin1StringView name, qsizetype at) const
{
    const qsizetype after = at + name.size();
    return after < m_in.size() && m_in.sliced(at, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
           (isSpace(m_in[after].unicode()) || m_in[after] == u'/' || m_in[after] == u'>');
}

// Whether the end tag of `name` starts at `at`.
bool Reader::isEndTagOf(QLatin1StringView name, qsizetype at) const
{
    return at + 1 < m_in.size() && m_in[at] == u'<' && m_in[at + 1] == u'/' && isNamed(name, at + 2);
}

// Where the end tag at `at` ends, its attributes (which mean nothing) read
// like any tag's; the end of the body when it never ends.
qsizetype Reader::endTagEnd(qsizetype at) const
{
    Tag ignored;
    const qsizetype end = readTag(at + 2, &ignored);
    return end < 0 ? m_in.size() : end;
}

// Where the raw text of the element `name` that starts at `from` ends, and
// where the body resumes after its end tag (the end of the body when none).
std::pair<qsizetype, qsizetype> Reader::rawTextEnd(const QByteArray &name, qsizetype from) const
{
    if (name == "script")
        return scriptEnd(from);
    const qsizetype n = m_in.size();
    for (qsizetype i = from;;) {
        const qsizetype close = m_in.indexOf(u"</", i);
        if (close < 0)
            return {n, n};
        if (isEndTagOf(QLatin1StringView(name), close))
            return {close, endTagEnd(close)};
        i = close + 2;
    }
}

// The same for a script, which reads as a browser reads one: inside a
// "<!--" that it opens, a "<script>" holds the next "</script>" as its own
// text, until "-->" ends the escape.
std::pair<qsizetype, qsizetype> Reader::scriptEnd(qsizetype from) const
{
    enum class State { Data, Escaped, DoublyEscaped };
    constexpr QLatin1StringView script("script");
    const qsizetype n = m_in.size();
    State state = State::Data;
    int dashes = 0; // "-" in a row, in an escape
    for (qsizetype i = from; i < n;) {
        if (state == State::Data) {
            i = m_in.indexOf(u'<', i);
            if (i < 0)
                break;
            if (m_in.sliced(i).startsWith(u"<!--")) {
                state = State::Escaped;
                dashes = 2;
                i += 4;
                continue;
            }
            if (isEndTagOf(script, i))
                return {i, endTagEnd(i)};
            ++i;
            continue;
        }
        const char16_t c = m_in[i].unicode();
        if (c == u'-') {
            ++dashes;
            ++i;
            continue;
        }
        if (c == u'>' && dashes >= 2) {
            state = State::Data;
            dashes = 0;
            ++i;
            continue;
        }
        dashes = 0;
        if (c == u'<' && state == State::Escaped) {
            if (isEndTagOf(script, i))
                return {i, endTagEnd(i)};
            if (isNamed(script, i + 1)) {
                state = State::DoublyEscaped;
                i += 1 + script.size();
                continue;
            }
        } else if (c == u'<' && i + 1 < n && m_in[i + 1] == u'/' && isNamed(script, i + 2)) {
            state = State::Escaped;
            i += 2 + script.size();
            continue;
        }
        ++i;
    }
    return {n, n};
}

qsizetype Reader::startTag(const Tag &given, qsizetype at)
{
    if (inPicture()) {
        const bool ends = (traitsOf(given.name) & EndsPicture) ||
                          (given.name == "font" && (given.has("color") || given.has("face") || given.has("size")));
        if (!ends) {
            if (!given.selfClosing && m_picture.size() < kMaxParseDepth) {
                const bool words = shown();
                m_picture.append(given.name);
                ++m_pictureOpen[given.name];
                // The picture draws its words apart from the text around.
                if (!words && shown())
                    writeText(u" ");
            }
            return at;
        }
        m_picture.clear();
        m_pictureOpen.clear();
    }
    Tag tag = given;
    if (tag.name == "image")
        tag.name = "img";
    const QByteArray &name = tag.name;
    const quint8 traits = traitsOf(name);
    if (traits & (PassedOver | Asker))
        return at;
    if (traits & HiddenRawText) {
        const qsizetype resume = rawTextEnd(name, at).second;
        return resume > m_limit ? cutHere() : resume;
    }
    if (name == "svg") {
        // A picture, which shows nothing here: its markup is passed over.
        if (!tag.selfClosing) {
            m_picture.append(name);
            ++m_pictureOpen[name];
        }
        return at;
    }
    if (name == "textarea") {
        // A text box shows its text, references read, as written and in a
        // box of its own: here a preformatted block, with nothing to type in.
        const auto [whole, resume] = rawTextEnd(name, at);
        const qsizetype end = shownEnd(whole);
        qsizetype from = at;
        // As in a browser, a line end just after the tag is not text.
        if (from < end && m_in[from] == u'\r')
            ++from;
        if (from < end && m_in[from] == u'\n')
            ++from;
        Tag box;
        box.name = QByteArrayLiteral("pre");
        writeStart(box);
        writeReadText(m_in.sliced(from, end - from));
        writeEnd(box.name);
        return resume > m_limit ? cutHere() : resume;
    }
    if (name == "xmp" || name == "plaintext") {
        // Their text is shown as written, tags and all.
        const auto [whole, resume] =
            name == "xmp" ? rawTextEnd(name, at) : std::pair<qsizetype, qsizetype>{m_in.size(), m_in.size()};
        const qsizetype end = shownEnd(whole);
        writeStart(tag);
        writeText(m_in.sliced(at, end - at));
        writeEnd(name);
        return resume > m_limit ? cutHere() : resume;
    }
    if ((traits & TablePart) && !isOpen(QByteArrayLiteral("table")))
        return at;
    if (traits & Void) {
        writeStart(tag);
        // The builder holds some of them (wbr, embed, source) open.
        const htmlElemDesc *known = htmlTagLookup(reinterpret_cast<const xmlChar *>(name.constData()));
        if (!known || !known->empty)
            writeEnd(name);
        return at;
    }
    // Inside a formula a tag may close itself.
    if (tag.selfClosing && (m_math > 0 || name == "math")) {
        writeStart(tag);
        writeEnd(name);
        return at;
    }
    if (tooDeep()) {
        ++m_flattened[name];
        return at;
    }
    writeStart(tag);
    m_math += name == "math";
    return at;
}

void Reader::endTag(const QByteArray &name)
{
    if (inPicture()) {
        if (name != "br" && name != "p") {
            if (m_pictureOpen.value(name) > 0) {
                const bool words = shown();
                while (m_picture.constLast() != name)
                    --m_pictureOpen[m_picture.takeLast()];
                --m_pictureOpen[m_picture.takeLast()];
                // The picture's separate runs of words stay apart.
                if (words && !shown())
                    writeText(u" ");
                return;
            }
            // The end of an element around the picture ends the picture too.
            if (!isOpen(name))
                return;
        }
        m_picture.clear();
        m_pictureOpen.clear();
    }
    if (name == "br") {
        // Browsers read a "</br>" as a "<br>".
        Tag lineBreak;
        lineBreak.name = name;
        writeStart(lineBreak);
        return;
    }
    if ((traitsOf(name) & (PassedOver | HiddenRawText | Void)) || name == "svg")
        return;
    if (const auto flat = m_flattened.find(name); flat != m_flattened.end() && *flat > 0) {
        --*flat;
        return;
    }
    if (!closesAnything(name)) {
        // A "</p>" with no paragraph open stands for an empty one.
        if (name == "p") {
            Tag paragraph;
            paragraph.name = name;
            writeStart(paragraph);
            writeEnd(name);
        }
        return;
    }
    if (name == "math" && m_math > 0)
        --m_math;
    writeEnd(name);
}

void Reader::writeText(QStringView text)
{
    appendText(m_pending, text, false);
}

// Writes text in which character references are still to be read.
void Reader::writeReadText(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype amp = text.indexOf(u'&', i);
        const qsizetype plain = amp < 0 ? text.size() : amp;
        writeText(text.sliced(i, plain - i));
        if (amp < 0)
            return;
        const Reference reference = readReference(text, amp, false);
        appendReference(m_pending, reference);
        i = reference.found() ? reference.end : amp + 1;
    }
}

void Reader::writeStart(const Tag &tag)
{
    const QByteArray &name = tag.name;
    m_pending += '<';
    m_pending += name;
    for (const auto &[attribute, value] : tag.attributes) {
        m_pending += ' ';
        m_pending += attribute;
        m_pending += "=\"";
        appendText(m_pending, value, true);
        m_pending += '"';
    }
    m_pending += '>';
    m_pendingStarts.insert(name);
    ++m_startsPending;
    m_pendingOpen.append(tag.name);
}

void Reader::writeEnd(const QByteArray &name)
{
    // Every end tag handed over closes something.
    m_startsPending = std::max(0, m_startsPending - 1);
    m_pending += "</";
    m_pending += name;
    m_pending += '>';
    m_tableEndPending = m_tableEndPending || name == "table";
    if (!m_pendingOpen.isEmpty() && m_pendingOpen.constLast() == name)
        m_pendingOpen.removeLast();
    else
        m_pendingOpen.clear();
}

void Reader::flush()
{
    if (!m_pending.isEmpty())
        htmlParseChunk(m_parser, m_pending.constData(), int(m_pending.size()), 0);
    m_pending.truncate(0);
    m_pendingStarts.clear();
    m_pendingOpen.clear();
    m_startsPending = 0;
    m_tableEndPending = false;
}

// Whether an element opened now would stand deeper than kMaxParseDepth.
bool Reader::tooDeep()
{
    // The builder adds up to three levels of its own: html, body and a
    // paragraph round text standing alone.
    constexpr int kImplied = 3;
    if (m_parser->nameNr + m_startsPending + kImplied < kMaxParseDepth)
        return false;
    if (!m_pending.isEmpty())
        flush();
    return m_parser->nameNr >= kMaxParseDepth;
}

void Reader::opened(const xmlChar *name)
{
    // The names of elements the builder implies are its own constants.
    const xmlChar *key = xmlDictLookup(m_parser->dict, name, -1);
    const int rank = endRank(reinterpret_cast<const char *>(key));
    const qsizetype at = m_open.size();
    m_open.append({key, rank});
    m_openByName[key].append(at);
    if (rank > 0)
        m_openByRank[rank].append(at);
}

void Reader::closed()
{
    if (m_open.isEmpty())
        return;
    const Open last = m_open.takeLast();
    m_openByName[last.name].removeLast();
    if (last.rank > 0)
        m_openByRank[last.rank].removeLast();
}

// Whether the builder holds an element of this name open.
bool Reader::isOpen(const QByteArray &name)
{
    // An end tag among what is not yet handed over may have closed it.
    if (name == "table" && m_tableEndPending)
        flush();
    if (m_pendingStarts.contains(name))
        return true;
    const QList<qsizetype> *open = builderOpen(name);
    return open && !open->isEmpty();
}

// Where the builder holds elements of this name open, if it ever did.
const QList<qsizetype> *Reader::builderOpen(const QByteArray &name) const
{
    const xmlChar *key = xmlDictExists(m_parser->dict, reinterpret_cast<const xmlChar *>(name.constData()),
                                       int(name.size()));
    const auto open = key ? m_openByName.constFind(key) : m_openByName.cend();
    return open == m_openByName.cend() ? nullptr : &*open;
}

// Whether the builder would close anything for this end tag: an end tag
// that closes nothing is left out, as the builder would look for its
// element down all it holds open, for every such tag.
bool Reader::closesAnything(const QByteArray &name)
{
    // An element opened since the builder was last asked, with all opened
    // after it closed again, is what it closes; unless one of its name was
    // open before, down where the builder might look.
    const QList<qsizetype> *open = builderOpen(name);
    if (!m_pendingOpen.isEmpty() && m_pendingOpen.constLast() == name && (!open || open->isEmpty()))
        return true;
    // The builder opens a paragraph of its own round text standing alone.
    const bool paragraph = name == "p";
    if (!paragraph && !isOpen(name))
        return false;
    if (!m_pending.isEmpty())
        flush();
    if (builderCloses(name))
        return true;
    // Text the builder has not read yet may still open that paragraph.
    return paragraph && m_parser->input && m_parser->input->cur < m_parser->input->end;
}

bool Reader::builderCloses(const QByteArray &name) const
{
    const QList<qsizetype> *open = builderOpen(name);
    if (!open || open->isEmpty())
        return false;
    const qsizetype last = open->constLast();
    for (int rank = endRank(name) + 1; rank < kRanks; ++rank)
        if (!m_openByRank[rank].isEmpty() && m_openByRank[rank].constLast() > last)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Tables, mended after the tree is built, as a browser builds them: cells
// standing without a row get one, and whatever stands in a table but
// outside its cells is put in front of it (the text that browsers "foster"
// out of a table), so that the writer keeps it.

enum class Part { None, Table, Section, Row, Cell, Caption, Columns };

Part partOf(const xmlNode *node)
{
    if (node->type != XML_ELEMENT_NODE)
        return Part::None;
    const QByteArrayView name(reinterpret_cast<const char *>(node->name));
    if (name == "td" || name == "th")
        return Part::Cell;
    if (name == "tr")
        return Part::Row;
    if (name == "table")
        return Part::Table;
    if (name == "tbody" || name == "thead" || name == "tfoot")
        return Part::Section;
    if (name == "caption")
        return Part::Caption;
    // A rule between rows has nowhere to stand: left where it is, for the
    // writer to leave out, as are the columns.
    if (name == "col" || name == "colgroup" || name == "hr")
        return Part::Columns;
    return Part::None;
}

bool isBlank(const xmlNode *text)
{
    for (const xmlChar *c = text->content; c && *c; ++c)
        if (!isSpace(*c))
            return false;
    return true;
}

// The builder's own insertions merge neighbouring text, copying it whole
// every time: these do not.
void insertBefore(xmlNode *place, xmlNode *node)
{
    xmlUnlinkNode(node);
    node->parent = place->parent;
    node->next = place;
    node->prev = place->prev;
    if (place->prev)
        place->prev->next = node;
    else
        place->parent->children = node;
    place->prev = node;
}

void insertAfter(xmlNode *place, xmlNode *node)
{
    xmlUnlinkNode(node);
    node->parent = place->parent;
    node->prev = place;
    node->next = place->next;
    if (place->next)
        place->next->prev = node;
    else
        place->parent->last = node;
    place->next = node;
}

void appendChild(xmlNode *parent, xmlNode *node)
{
    xmlUnlinkNode(node);
    node->parent = parent;
    node->prev = parent->last;
    node->next = nullptr;
    if (parent->last)
        parent->last->next = node;
    else
        parent->children = node;
    parent->last = node;
}

class TableMender {
public:
    explicit TableMender(xmlDoc *document) : m_document(document)
    {
        // Every table, outer ones first, and every element that holds parts
        // of a table (not of a table of its own) below it.
        auto *root = reinterpret_cast<xmlNode *>(document);
        xmlNode *node = root->children;
        while (node) {
            if (partOf(node) == Part::Table)
                m_tables.append(node);
            if (node->type == XML_ELEMENT_NODE && node->children) {
                node = node->children;
                continue;
            }
            for (;;) {
                if (node->parent && node->parent != root &&
                    (partOf(node) != Part::None || m_holders.contains(node)))
                    m_holders.insert(node->parent);
                if (node->next) {
                    node = node->next;
                    break;
                }
                node = node->parent;
                if (!node || node == root) {
                    node = nullptr;
                    break;
                }
            }
        }
    }

    void mend()
    {
        for (xmlNode *table : std::as_const(m_tables))
            mendChildren(table, table, Part::Table);
    }

private:
    // Mends what stands in `parent`, a part of `table` of the kind `place`.
    // Answers false when a table standing there split `table`, whose
    // remaining children then moved out after it.
    bool mendChildren(xmlNode *table, xmlNode *parent, Part place)
    {
        xmlNode *row = nullptr; // made here for cells that stand without one
        for (xmlNode *child = parent->children; child;) {
            xmlNode *next = child->next;
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                if (!isBlank(child))
                    insertBefore(table, child);
                child = next;
                continue;
            }
            switch (partOf(child)) {
            case Part::Cell:
                if (place != Part::Row) {
                    if (!row) {
                        row = xmlNewDocNode(m_document, nullptr, reinterpret_cast<const xmlChar *>("tr"), nullptr);
                        insertBefore(child, row);
                    }
                    appendChild(row, child);
                }
                break;
            case Part::Row:
                row = nullptr;
                if (place == Part::Row)
                    next = unwrap(child); // a row inside a row: its cells join this one
                else if (!mendChildren(table, child, Part::Row))
                    return false;
                break;
            case Part::Section:
                row = nullptr;
                if (place != Part::Table)
                    next = unwrap(child);
                else if (!mendChildren(table, child, Part::Section))
                    return false;
                break;
            case Part::Caption:
                // Browsers show it above the table.
                insertBefore(table, child);
                break;
            case Part::Columns:
                break;
            case Part::Table:
                // A table opened where a row or cell should be ends the one
                // around it; what follows comes after that one.
                splitAfter(table, child);
                return false;
            case Part::None:
                if (child->type != XML_ELEMENT_NODE)
                    break;
                // An element round rows or cells gives up its tags and its
                // rows stay in the table; any other goes in front of it.
                if (m_holders.contains(child))
                    next = unwrap(child);
                else
                    insertBefore(table, child);
                break;
            }
            child = next;
        }
        return true;
    }

    // Moves `from`, what follows it, and what follows each part around it,
    // out to after `table`, in their order.
    static void splitAfter(xmlNode *table, xmlNode *from)
    {
        xmlNode *place = table;
        xmlNode *node = from;
        xmlNode *parent = from->parent;
        for (;;) {
            while (node) {
                xmlNode *next = node->next;
                insertAfter(place, node);
                place = node;
                node = next;
            }
            if (parent == table)
                return;
            node = parent->next;
            parent = parent->parent;
        }
    }

    // Puts the children of `node` in its place and frees it; answers the
    // first of them, or what followed it when it had none.
    xmlNode *unwrap(xmlNode *node)
    {
        m_holders.remove(node);
        xmlNode *first = node->children;
        xmlNode *after = node->next;
        while (xmlNode *child = node->children)
            insertBefore(node, child);
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        return first ? first : after;
    }

    xmlDoc *m_document;
    QList<xmlNode *> m_tables;
    QSet<const xmlNode *> m_holders;
};

} // namespace

HtmlBody readHtmlBody(QStringView html, std::stop_token stop)
{
    Reader reader(html, stop);
    HtmlBody body{reader.read(), reader.cut()};
    if (body.document && !stop.stop_requested())
        TableMender(body.document.get()).mend();
    if (stop.stop_requested())
        return {};
    return body;
}

} // namespace tavimo::ui
