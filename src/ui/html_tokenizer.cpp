/*
 * Turns HTML text into tokens (tags with attributes, text, comments, doctypes) with the state
 * machine of the HTML standard. next() runs step() until a token is queued; step() looks at one
 * character, acts on m_state and may move to another state. Text gathers in m_text and is queued
 * ahead of the next token that is not text, so order is kept. Tags, comments and doctypes are
 * built up in members that the emit functions move out and leave empty. When the input was cut
 * short, an unfinished tag start or reference at its end is dropped instead of being shown as
 * text.
 */
#include "ui/html_tokenizer.h"

#include "ui/html_bounds.h"

#include <algorithm>
#include <array>

namespace tavimo::ui {
namespace {

// Lies outside the range of a UTF-16 unit, so no character of the input, not even U+0000 or
// U+FFFF, can be taken for the end.
constexpr char32_t kEnd = 0xFFFFFFFF;
constexpr char16_t kReplacement = 0xFFFD;

// Carriage return is absent because normalized() has already turned it into a line feed. Wider
// Unicode spaces such as U+00A0 do not separate anything in markup, so QChar::isSpace() would be
// wrong here.
bool isSpace(char32_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f';
}

bool isUpper(char32_t c)
{
    return c >= u'A' && c <= u'Z';
}

bool isLetter(char32_t c)
{
    return isUpper(c) || (c >= u'a' && c <= u'z');
}

bool isDigit(char32_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAlnum(char32_t c)
{
    return isLetter(c) || isDigit(c);
}

// Folds ASCII letters alone, as tag and attribute names need: "A" (0x41) becomes 0x61, while "É"
// stays. The result is one UTF-16 unit, so kEnd must be ruled out before the call.
char16_t lower(char32_t c)
{
    return char16_t(isUpper(c) ? c + 0x20 : c);
}

// Characters read from the input arrive as single UTF-16 units and take the second branch, halves
// of surrogate pairs included. Only a reference yields a number above 0xFFFF: 0x1F600 is written
// as 0xD83D 0xDE00.
void append(QString &out, char32_t c)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// A reference to a number from 128 to 159 means what that number is in
// windows-1252, the code page most pages of the last century were written
// in; 0 where the code page has nothing, and the number stands.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The standard's named references, by name: the characters each stands
// for (a second one or 0), and whether a browser reads it even without the
// ";" that ends it (the oldest names, Latin-1's and the four of markup).
struct NamedReference {
    const char *name;
    char32_t first;
    // 0 when the name stands for one character; characterReference() then adds nothing after
    // `first`.
    char32_t second;
    bool bare;
};

// Must be sorted by the bytes of the name, upper case before lower case, since namedReference()
// searches it by halving.
constexpr NamedReference kNamedReferences[] = {
#include "html_entities.inc"
};

// "CounterClockwiseContourIntegral", the longest of them.
constexpr qsizetype kLongestReferenceName = 31;

// Orders by code unit, and a name that is the beginning of another comes first: "am" against "amp"
// gives -1, "amp" against "am" gives 1. This must be the same order as that of the table.
int compareName(QStringView name, const char *known)
{
    qsizetype i = 0;
    for (; i < name.size() && known[i]; ++i) {
        const char16_t a = name[i].unicode();
        // Through uchar, so that a byte above 127 could not turn negative where char is signed.
        const auto b = char16_t(uchar(known[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (i < name.size())
        return 1;
    return known[i] ? -1 : 0;
}

// Exact and case-sensitive match, without the "&" and the ";"; null when the table has no such
// name.
const NamedReference *namedReference(QStringView name)
{
    const auto *end = std::end(kNamedReferences);
    const auto *found = std::lower_bound(std::begin(kNamedReferences), end, name,
                                         [](const NamedReference &known, QStringView wanted) {
                                             // compareName() takes the wanted name first, so "the
                                             // known name is less" reads as a result above 0.
                                             return compareName(wanted, known.name) > 0;
                                         });
    return found != end && compareName(name, found->name) == 0 ? found : nullptr;
}

// Line ends of every system read as one, as the input stream does.
QString normalized(QStringView input)
{
    QString out;
    // The result is never longer than the input, so one allocation is enough.
    out.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == u'\r') {
            out += u'\n';
            // The pair "\r\n" gives one line feed, so its second half is skipped; a "\r" alone
            // gives one as well. "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < input.size() && input[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Positions such as m_at count in the normalized copy, not in the caller's text. `cut` says that
// the input was shortened before it came here, which changes what is done with a construct left
// open at its end.
HtmlTokenizer::HtmlTokenizer(QStringView input, bool cut) : m_in(normalized(input)), m_cut(cut) {}

// Gives one UTF-16 unit, not a whole code point, and kEnd from the end of the input on, so callers
// can look ahead without checking the length.
char32_t HtmlTokenizer::peek(qsizetype ahead) const
{
    return m_at + ahead < m_in.size() ? char32_t(m_in[m_at + ahead].unicode()) : kEnd;
}

// Compares at m_at without moving it; the caller adds the length on a match. m_at may equal the
// size of the input, where the rest is empty and nothing but an empty text matches.
bool HtmlTokenizer::startsWith(QLatin1StringView text, bool caseless) const
{
    return QStringView(m_in).sliced(m_at).startsWith(text, caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Stops reading as soon as a token is ready. After a start tag m_at is thus just behind its ">",
// and the state can still be changed before any of the element's content is read; reading further
// ahead here would break that.
HtmlToken HtmlTokenizer::next()
{
    while (m_ready.empty()) {
        if (m_ended) {
            // Text still gathered when the input ends has no token after it to push it out, so it
            // is handed over here. The calls after that find nothing left and answer a default
            // token, however often they are made.
            if (!m_text.isEmpty()) {
                HtmlToken text;
                text.type = HtmlToken::Characters;
                text.data = std::exchange(m_text, {});
                return text;
            }
            return {};
        }
        step();
    }
    HtmlToken token = std::move(m_ready.front());
    m_ready.pop_front();
    return token;
}

void HtmlTokenizer::emitCharacter(char32_t c)
{
    append(m_text, c);
}

void HtmlTokenizer::emitText(QStringView text)
{
    m_text += text;
}

// The gathered text stands before the token in the input, so it is queued first. A run such as
// "a&amp;b" therefore comes out as one Characters token, and no token is made for empty text.
void HtmlTokenizer::emitToken(HtmlToken token)
{
    if (!m_text.isEmpty()) {
        HtmlToken text;
        text.type = HtmlToken::Characters;
        text.data = std::exchange(m_text, {});
        m_ready.push_back(std::move(text));
    }
    m_ready.push_back(std::move(token));
}

void HtmlTokenizer::emitTag()
{
    // Has to happen before the exchange below, which empties m_tag. End tags leave the remembered
    // name alone.
    if (m_tag.type == HtmlToken::StartTag)
        m_lastStartTag = m_tag.name;
    emitToken(std::exchange(m_tag, {}));
}

void HtmlTokenizer::emitComment()
{
    emitToken(std::exchange(m_comment, {}));
}

void HtmlTokenizer::emitDoctype()
{
    emitToken(std::exchange(m_doctype, {}));
}

// Drops what the name and value held, so an attribute still open must go through finishAttribute()
// first.
void HtmlTokenizer::startAttribute()
{
    m_attributeName.clear();
    m_attributeValue.clear();
    m_inAttribute = true;
}

// A browser keeps the first of two attributes of the same name; here also
// only the first kMaxAttributes, which a tag of tens of thousands would
// otherwise have compared with each other, every pair.
void HtmlTokenizer::finishAttribute()
{
    // Several states call this without knowing whether an attribute is open. In <a b="1" > the
    // closing quote has already stored b, and the ">" comes here again; in <p > there was no
    // attribute at all.
    if (!m_inAttribute)
        return;
    m_inAttribute = false;
    // The size is tested first, so once the limit is reached no further name is looked up, new or
    // repeated. Such attributes are read to their end and then forgotten.
    if (m_tag.attributes.size() >= html_bounds::kMaxAttributes || m_tag.attribute(m_attributeName))
        return;
    m_tag.attributes.append({m_attributeName, m_attributeValue});
}

// At an "&": the reference read, its characters added to the text or the
// attribute's value; only the "&" when it is none.
void HtmlTokenizer::characterReference(bool inAttribute)
{
    const auto out = [&](QStringView text) {
        if (inAttribute)
            m_attributeValue += text;
        else
            emitText(text);
    };
    // The caller has already stepped over the "&". Each way out either sets m_at behind what was
    // read or leaves it here, so that after a lone "&" the following characters are read as
    // ordinary text.
    const qsizetype start = m_at; // just after the "&"
    const qsizetype n = m_in.size();
    qsizetype i = start;
    if (i < n && m_in[i] == u'#') {
        ++i;
        // "&#x41;" and "&#X41;" are hexadecimal, "&#65;" is decimal; all three give "A".
        const bool hex = i < n && (m_in[i] == u'x' || m_in[i] == u'X');
        i += hex;
        const qsizetype digits = i;
        char32_t number = 0;
        for (; i < n; ++i) {
            const char16_t c = m_in[i].unicode();
            int digit = -1;
            if (isDigit(c))
                digit = c - u'0';
            else if (hex && lower(c) >= u'a' && lower(c) <= u'f')
                digit = lower(c) - u'a' + 10;
            if (digit < 0)
                break;
            // Held at 0x110000, one past the last code point, so a long row of digits cannot wrap
            // round to a valid number: 0x110000 * 16 + 15 still fits in 32 bits and is brought
            // back to the limit.
            number = std::min<char32_t>(number * (hex ? 16 : 10) + digit, 0x110000);
        }
        // No digit followed, as in "&#;" or "&#xg": just the "&" is given out, and the "#" and
        // what follows it come again as text.
        if (i == digits) {
            // Cut inside the reference: none of it is read.
            if (m_cut && i == n) {
                m_at = n;
                return;
            }
            out(u"&");
            return;
        }
        // The ";" is optional: "&#65 b" gives "A b". But digits that run up to a cut may lack
        // their last ones, "&#12" being perhaps the start of "&#128;", so the reference is
        // dropped.
        if (i < n && m_in[i] == u';')
            ++i;
        else if (m_cut && i == n) {
            m_at = n;
            return;
        }
        // Zero, numbers past Unicode and lone surrogates are no characters. This has to come
        // before the look into the table, whose index is valid for 0x80 to 0x9F alone.
        if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
            number = kReplacement;
        else if (number >= 0x80 && number <= 0x9F && kWindows1252[number - 0x80])
            number = kWindows1252[number - 0x80];
        QString text;
        append(text, number);
        out(text);
        m_at = i;
        return;
    }
    qsizetype end = i;
    // Takes up to one character more than the longest name, so that a run that is too long can be
    // told from one of exactly 31, and a long word after "&" is not scanned to its end.
    while (end < n && end - i <= kLongestReferenceName && isAlnum(m_in[end].unicode()))
        ++end;
    // A name that touches the cut may have gone on, so it is dropped even when it is already a
    // known one: "&not" could have been "&notin;".
    if (m_cut && end == n && end > i) {
        m_at = n;
        return;
    }
    const QStringView name = QStringView(m_in).sliced(i, end - i);
    const auto found = [&](const NamedReference *known, qsizetype after) {
        QString text;
        append(text, known->first);
        if (known->second)
            append(text, known->second);
        out(text);
        m_at = after;
    };
    // With its ";" the whole run must be a name, and `bare` does not matter. The ";" is taken too.
    if (end < n && m_in[end] == u';' && name.size() <= kLongestReferenceName)
        if (const NamedReference *known = namedReference(name)) {
            found(known, end + 1);
            return;
        }
    // Without its ";", the longest old name that starts the run counts; in
    // an attribute, not when the run goes on (as in a link's "&copy=1").
    for (qsizetype length = std::min(name.size(), kLongestReferenceName); length >= 2; --length) {
        // From the longest down: "&notit;" is no name as a whole, "notit" and "noti" fail, "not"
        // is found, and "it;" is left to be read as text. No name is shorter than two characters,
        // as in "lt".
        const NamedReference *known = namedReference(name.first(length));
        if (!known || !known->bare)
            continue;
        const qsizetype after = i + length;
        // Stops the search instead of trying a shorter name, since a shorter one would be followed
        // by a letter or digit of this very run and be refused for the same reason.
        if (inAttribute && after < n && (isAlnum(m_in[after].unicode()) || m_in[after] == u'='))
            break;
        found(known, after);
        return;
    }
    out(u"&");
}

// In the end tag name state of raw text: answers whether `c` was taken.
bool HtmlTokenizer::rawEndTagName(char32_t c, State rawState)
{
    // Inside raw text an end tag counts only if isAppropriateEndTag() accepts it; otherwise the
    // space, "/" or ">" falls through to the end and the whole is given back as text.
    if (isSpace(c) && isAppropriateEndTag()) {
        m_state = BeforeAttributeName;
        return true;
    }
    if (c == u'/' && isAppropriateEndTag()) {
        m_state = SelfClosingStartTag;
        return true;
    }
    if (c == u'>' && isAppropriateEndTag()) {
        m_state = Data;
        emitTag();
        return true;
    }
    if (isLetter(c)) {
        m_tag.name += QChar(lower(c));
        // The tag's name is in lower case, but the buffer keeps the letters as written, because
        // they must reappear unchanged if this proves to be text.
        m_buffer += QChar(char16_t(c));
        return true;
    }
    // Not an end tag after all: what was held back is put out, the tag begun is discarded, and `c`
    // is left for the raw state to read. In a title, "</b>" thus stays as visible text.
    emitText(u"</");
    emitText(m_buffer);
    m_tag = {};
    m_state = rawState;
    return false;
}

// One move of the machine. A state that breaks has its character consumed at the bottom unless it
// called reconsume(); a state that returns has moved m_at itself or has ended the reading, and
// must not have a character consumed for it.
void HtmlTokenizer::step()
{
    const char32_t c = peek();
    const bool end = c == kEnd;
    // Most states take the character; those that look at it again in
    // another state set `again`.
    bool again = false;
    const auto reconsume = [&](State state) {
        m_state = state;
        again = true;
    };
    const auto newTag = [&](HtmlToken::Type type) {
        m_tag = {};
        m_tag.type = type;
        m_inAttribute = false;
    };
    const auto newComment = [&] {
        m_comment = {};
        m_comment.type = HtmlToken::Comment;
    };
    // A tag that the input ends in is never emitted, nor is its source shown as text.
    const auto eofInTag = [&] { m_ended = true; };
    // Unlike a tag, a comment or doctype left open is still emitted, with what it holds so far.
    const auto eofInComment = [&] {
        emitComment();
        m_ended = true;
    };
    const auto eofInDoctype = [&] {
        m_doctype.forceQuirks = true;
        emitDoctype();
        m_ended = true;
    };
    switch (m_state) {
    case Data:
        if (end) {
            m_ended = true;
            return;
        }
        if (c == u'&') {
            ++m_at;
            characterReference(false);
            return;
        }
        if (c == u'<') {
            m_state = TagOpen;
            break;
        }
        {
            // A run of plain text at once.
            qsizetype stop = m_at;
            // U+0000 is no stop here, so it stays in the text as it is; the raw states below
            // replace it with U+FFFD.
            while (stop < m_in.size() && m_in[stop] != u'&' && m_in[stop] != u'<')
                ++stop;
            emitText(QStringView(m_in).sliced(m_at, stop - m_at));
            m_at = stop;
            return;
        }
    // No move out of Data leads into these states: which element has raw content is for the reader
    // of the tokens to decide, after it has received the start tag.
    case RcData:
    case RawText:
    case ScriptData:
    case PlainText: {
        if (end) {
            m_ended = true;
            return;
        }
        if (c == u'&' && m_state == RcData) {
            ++m_at;
            characterReference(false);
            return;
        }
        if (c == u'<' && m_state != PlainText) {
            m_state = m_state == RcData ? RcDataLessThan : m_state == RawText ? RawTextLessThan : ScriptDataLessThan;
            break;
        }
        qsizetype stop = m_at;
        // One loop serves four states, so it stops at "&" and "<" even where they mean nothing, as
        // "&" in a script. Such a character is then the first of its run and is put out alone
        // below, which also keeps the machine moving.
        while (stop < m_in.size() && m_in[stop] != u'&' && m_in[stop] != u'<' && m_in[stop] != QChar(0)) {
            ++stop;
        }
        if (stop == m_at) {
            if (c == 0)
                emitCharacter(kReplacement);
            else
                emitCharacter(c);
            ++m_at;
            return;
        }
        emitText(QStringView(m_in).sliced(m_at, stop - m_at));
        m_at = stop;
        return;
    }
    case TagOpen:
        if (c == u'!') {
            m_state = MarkupDeclarationOpen;
        } else if (c == u'/') {
            m_state = EndTagOpen;
        } else if (isLetter(c)) {
            newTag(HtmlToken::StartTag);
            reconsume(TagName);
        } else if (c == u'?') {
            newComment();
            reconsume(BogusComment);
        } else {
            // "a < b" keeps its "<" as text. At a cut the "<" may have been the start of a tag, so
            // it is not shown.
            if (!(end && m_cut))
                emitText(u"<");
            reconsume(Data);
        }
        break;
    case EndTagOpen:
        if (isLetter(c)) {
            newTag(HtmlToken::EndTag);
            reconsume(TagName);
        } else if (c == u'>') {
            // "</>" vanishes without a token.
            m_state = Data;
        } else if (end) {
            if (!m_cut)
                emitText(u"</");
            reconsume(Data);
        } else {
            // "</" before anything but a letter starts a comment that runs to the next ">": "</3>"
            // becomes a comment holding "3".
            newComment();
            reconsume(BogusComment);
        }
        break;
    case TagName:
        if (isSpace(c))
            m_state = BeforeAttributeName;
        else if (c == u'/')
            m_state = SelfClosingStartTag;
        else if (c == u'>') {
            m_state = Data;
            emitTag();
        } else if (c == 0)
            m_tag.name += QChar(kReplacement);
        else if (end) {
            eofInTag();
            return;
        } else
            m_tag.name += QChar(lower(c));
        break;
    case RcDataLessThan:
    case RawTextLessThan: {
        const State raw = m_state == RcDataLessThan ? RcData : RawText;
        if (c == u'/') {
            // The buffer collects the letters of a possible end tag, so what an earlier attempt
            // left in it must go first.
            m_buffer.clear();
            m_state = raw == RcData ? RcDataEndTagOpen : RawTextEndTagOpen;
        } else {
            emitText(u"<");
            reconsume(raw);
        }
        break;
    }
    case RcDataEndTagOpen:
    case RawTextEndTagOpen:
    case ScriptDataEndTagOpen:
    case ScriptDataEscapedEndTagOpen: {
        const State raw = m_state == RcDataEndTagOpen     ? RcData
                          : m_state == RawTextEndTagOpen  ? RawText
                          : m_state == ScriptDataEndTagOpen ? ScriptData
                                                            : ScriptDataEscaped;
        if (isLetter(c)) {
            newTag(HtmlToken::EndTag);
            reconsume(raw == RcData        ? RcDataEndTagName
                      : raw == RawText     ? RawTextEndTagName
                      : raw == ScriptData  ? ScriptDataEndTagName
                                           : ScriptDataEscapedEndTagName);
        } else {
            emitText(u"</");
            reconsume(raw);
        }
        break;
    }
    case RcDataEndTagName:
    case RawTextEndTagName:
    case ScriptDataEndTagName:
    case ScriptDataEscapedEndTagName: {
        const State raw = m_state == RcDataEndTagName     ? RcData
                          : m_state == RawTextEndTagName  ? RawText
                          : m_state == ScriptDataEndTagName ? ScriptData
                                                            : ScriptDataEscaped;
        // Refused means that the character was not taken and m_state is already the raw state,
        // which has to look at it again. This also holds at the end of the input, where the raw
        // state then ends the reading.
        if (!rawEndTagName(c, raw))
            again = true;
        break;
    }
    case ScriptDataLessThan:
        if (c == u'/') {
            m_buffer.clear();
            m_state = ScriptDataEndTagOpen;
        } else if (c == u'!') {
            m_state = ScriptDataEscapeStart;
            emitText(u"<!");
        } else {
            emitText(u"<");
            reconsume(ScriptData);
        }
        break;
    case ScriptDataEscapeStart:
    case ScriptDataEscapeStartDash:
        // After "<!" two dashes are needed to enter the escaped part of a script. The second leads
        // straight to the state of two dashes seen, so "<!-->" is closed at once.
        if (c == u'-') {
            m_state = m_state == ScriptDataEscapeStart ? ScriptDataEscapeStartDash : ScriptDataEscapedDashDash;
            emitText(u"-");
        } else {
            reconsume(ScriptData);
        }
        break;
    case ScriptDataEscaped:
    case ScriptDataEscapedDash:
    case ScriptDataEscapedDashDash:
    case ScriptDataDoubleEscaped:
    case ScriptDataDoubleEscapedDash:
    case ScriptDataDoubleEscapedDashDash: {
        // Depends on the order of the State enumeration: the three double escaped states must come
        // after the three single ones.
        const bool doubled = m_state >= ScriptDataDoubleEscaped;
        if (end) {
            m_ended = true;
            return;
        }
        if (c == u'-') {
            // The first dash leads to the Dash state, the second to DashDash, and further ones
            // stay there, so that "--->" closes as "-->" does.
            if (m_state == ScriptDataEscaped || m_state == ScriptDataDoubleEscaped)
                m_state = doubled ? ScriptDataDoubleEscapedDash : ScriptDataEscapedDash;
            else
                m_state = doubled ? ScriptDataDoubleEscapedDashDash : ScriptDataEscapedDashDash;
            emitText(u"-");
        } else if (c == u'<') {
            // In the single escaped part a "<" may open the end tag of the script, so it is held
            // back until that is known. In the double escaped part no end tag can be emitted, so
            // it is text right away.
            if (doubled) {
                m_state = ScriptDataDoubleEscapedLessThan;
                emitText(u"<");
            } else {
                m_state = ScriptDataEscapedLessThan;
            }
        } else if (c == u'>' && (m_state == ScriptDataEscapedDashDash || m_state == ScriptDataDoubleEscapedDashDash)) {
            m_state = ScriptData;
            emitText(u">");
        } else {
            m_state = doubled ? ScriptDataDoubleEscaped : ScriptDataEscaped;
            emitCharacter(c == 0 ? kReplacement : c);
        }
        break;
    }
    case ScriptDataEscapedLessThan:
        if (c == u'/') {
            m_buffer.clear();
            m_state = ScriptDataEscapedEndTagOpen;
        } else if (isLetter(c)) {
            // A letter after "<" may spell "script". The buffer gathers the name for that
            // comparison alone, while the characters themselves go out as text.
            m_buffer.clear();
            emitText(u"<");
            reconsume(ScriptDataDoubleEscapeStart);
        } else {
            emitText(u"<");
            reconsume(ScriptDataEscaped);
        }
        break;
    case ScriptDataDoubleEscapeStart:
    case ScriptDataDoubleEscapeEnd: {
        const bool starting = m_state == ScriptDataDoubleEscapeStart;
        if (isSpace(c) || c == u'/' || c == u'>') {
            // In "<!--<script>" the inner name matches, and the text becomes double escaped; the
            // "</script>" that follows leads back to single escaped without ending the element.
            // The next "</script>" can end it. Any other name leaves the level as it was.
            if (m_buffer == u"script")
                m_state = starting ? ScriptDataDoubleEscaped : ScriptDataEscaped;
            else
                m_state = starting ? ScriptDataEscaped : ScriptDataDoubleEscaped;
            emitCharacter(c);
        } else if (isLetter(c)) {
            m_buffer += QChar(lower(c));
            emitCharacter(c);
        } else {
            reconsume(starting ? ScriptDataEscaped : ScriptDataDoubleEscaped);
        }
        break;
    }
    case ScriptDataDoubleEscapedLessThan:
        if (c == u'/') {
            m_buffer.clear();
            m_state = ScriptDataDoubleEscapeEnd;
            emitText(u"/");
        } else {
            reconsume(ScriptDataDoubleEscaped);
        }
        break;
    case BeforeAttributeName:
        if (isSpace(c))
            break;
        if (c == u'/' || c == u'>' || end) {
            // Hands over even when no attribute was begun, as in <br >; finishAttribute() does
            // nothing then.
            reconsume(AfterAttributeName);
        } else if (c == u'=') {
            // A "=" where a name should start belongs to the name: <a =b> has an attribute called
            // "=b".
            startAttribute();
            m_attributeName += u'=';
            m_state = AttributeName;
        } else {
            startAttribute();
            reconsume(AttributeName);
        }
        break;
    case AttributeName:
        if (isSpace(c) || c == u'/' || c == u'>' || end) {
            reconsume(AfterAttributeName);
        } else if (c == u'=') {
            m_state = BeforeAttributeValue;
        } else {
            m_attributeName += c == 0 ? QChar(kReplacement) : QChar(lower(c));
        }
        break;
    case AfterAttributeName:
        if (isSpace(c))
            break;
        if (c == u'/') {
            finishAttribute();
            m_state = SelfClosingStartTag;
        } else if (c == u'=') {
            // The attribute is still open here, so in <a b = 1> the value goes to b although
            // spaces stand before the "=".
            m_state = BeforeAttributeValue;
        } else if (c == u'>') {
            finishAttribute();
            m_state = Data;
            emitTag();
        } else if (end) {
            eofInTag();
            return;
        } else {
            // Something other than "=" follows, so the attribute before had no value and is stored
            // with an empty one: <input checked disabled> gives two attributes.
            finishAttribute();
            startAttribute();
            reconsume(AttributeName);
        }
        break;
    case BeforeAttributeValue:
        if (isSpace(c))
            break;
        if (c == u'"') {
            m_state = AttributeValueDoubleQuoted;
        } else if (c == u'\'') {
            m_state = AttributeValueSingleQuoted;
        } else if (c == u'>') {
            // <a b=> ends the tag, with b left empty.
            finishAttribute();
            m_state = Data;
            emitTag();
        } else {
            reconsume(AttributeValueUnquoted);
        }
        break;
    case AttributeValueDoubleQuoted:
    case AttributeValueSingleQuoted: {
        const char16_t quote = m_state == AttributeValueDoubleQuoted ? u'"' : u'\'';
        if (c == quote) {
            finishAttribute();
            m_state = AfterAttributeValueQuoted;
        } else if (c == u'&') {
            ++m_at;
            // The reference is added to the value and m_at already stands behind it, hence the
            // return.
            characterReference(true);
            return;
        } else if (end) {
            eofInTag();
            return;
        } else {
            qsizetype stop = m_at;
            // Only "&", U+0000 and the matching quote stop the run; ">", "<", line feeds and the
            // other kind of quote are part of the value.
            while (stop < m_in.size() && m_in[stop] != quote && m_in[stop] != u'&' && m_in[stop] != QChar(0))
                ++stop;
            // The quote and the "&" were dealt with above, so a run of no length means that U+0000
            // stands here.
            if (stop == m_at) {
                m_attributeValue += QChar(kReplacement);
                ++m_at;
            } else {
                m_attributeValue += QStringView(m_in).sliced(m_at, stop - m_at);
                m_at = stop;
            }
            return;
        }
        break;
    }
    case AttributeValueUnquoted:
        if (isSpace(c)) {
            finishAttribute();
            m_state = BeforeAttributeName;
        } else if (c == u'&') {
            ++m_at;
            characterReference(true);
            return;
        } else if (c == u'>') {
            finishAttribute();
            m_state = Data;
            emitTag();
        } else if (end) {
            eofInTag();
            return;
        } else {
            // A "/" is no end either: in <a href=x/> the value is "x/" and the tag is not marked
            // as self-closing.
            m_attributeValue += c == 0 ? QChar(kReplacement) : QChar(char16_t(c));
        }
        break;
    case AfterAttributeValueQuoted:
        if (isSpace(c)) {
            m_state = BeforeAttributeName;
        } else if (c == u'/') {
            m_state = SelfClosingStartTag;
        } else if (c == u'>') {
            m_state = Data;
            emitTag();
        } else if (end) {
            eofInTag();
            return;
        } else {
            // No space between attributes is needed: in <a b="1"c> the c starts the next one.
            reconsume(BeforeAttributeName);
        }
        break;
    case SelfClosingStartTag:
        if (c == u'>') {
            m_tag.selfClosing = true;
            m_state = Data;
            emitTag();
        } else if (end) {
            eofInTag();
            return;
        } else {
            // A "/" without ">" behind it only separates, so <a/b> reads as <a b>.
            reconsume(BeforeAttributeName);
        }
        break;
    case BogusComment:
        if (c == u'>') {
            m_state = Data;
            emitComment();
        } else if (end) {
            eofInComment();
            return;
        } else {
            m_comment.data += c == 0 ? QChar(kReplacement) : QChar(char16_t(c));
        }
        break;
    case MarkupDeclarationOpen:
        // Made ready before it is known which construct this is, since three of the four ways on
        // from here build a comment.
        newComment();
        if (startsWith(QLatin1StringView("--"), false)) {
            m_at += 2;
            m_state = CommentStart;
            return;
        }
        if (startsWith(QLatin1StringView("doctype"), true)) {
            m_at += 7;
            m_state = Doctype;
            return;
        }
        if (startsWith(QLatin1StringView("[CDATA["), false)) {
            m_at += 7;
            // CDATA is a section of plain text only while m_foreign is set; elsewhere it becomes a
            // comment, whose text begins with the "[CDATA[" already stepped over.
            if (m_foreign) {
                m_state = CdataSection;
            } else {
                m_comment.data = QStringLiteral("[CDATA[");
                m_state = BogusComment;
            }
            return;
        }
        reconsume(BogusComment);
        break;
    case CommentStart:
        if (c == u'-') {
            // The dash is held back, not stored: "<!--->" is an empty comment. If the comment goes
            // on, the next state adds the dash.
            m_state = CommentStartDash;
        } else if (c == u'>') {
            m_state = Data;
            emitComment();
        } else {
            reconsume(Comment);
        }
        break;
    case CommentStartDash:
        if (c == u'-') {
            m_state = CommentEnd;
        } else if (c == u'>') {
            m_state = Data;
            emitComment();
        } else if (end) {
            eofInComment();
            return;
        } else {
            m_comment.data += u'-';
            reconsume(Comment);
        }
        break;
    case Comment:
        if (c == u'<') {
            // The "<" is part of the comment whatever follows. The states after it follow a "<!--"
            // inside the comment, whose dashes may also be the ones that close it: "<!--a<!-->"
            // ends there and holds "a<!".
            m_comment.data += u'<';
            m_state = CommentLessThan;
        } else if (c == u'-') {
            m_state = CommentEndDash;
        } else if (end) {
            eofInComment();
            return;
        } else {
            qsizetype stop = m_at;
            while (stop < m_in.size() && m_in[stop] != u'<' && m_in[stop] != u'-' && m_in[stop] != QChar(0))
                ++stop;
            if (stop == m_at) {
                m_comment.data += QChar(kReplacement);
                ++m_at;
            } else {
                m_comment.data += QStringView(m_in).sliced(m_at, stop - m_at);
                m_at = stop;
            }
            return;
        }
        break;
    case CommentLessThan:
        if (c == u'!') {
            m_comment.data += u'!';
            m_state = CommentLessThanBang;
        } else if (c == u'<') {
            m_comment.data += u'<';
        } else {
            reconsume(Comment);
        }
        break;
    case CommentLessThanBang:
        if (c == u'-')
            m_state = CommentLessThanBangDash;
        else
            reconsume(Comment);
        break;
    case CommentLessThanBangDash:
        if (c == u'-')
            m_state = CommentLessThanBangDashDash;
        else
            reconsume(CommentEndDash);
        break;
    case CommentLessThanBangDashDash:
        reconsume(CommentEnd);
        break;
    case CommentEndDash:
        if (c == u'-') {
            m_state = CommentEnd;
        } else if (end) {
            eofInComment();
            return;
        } else {
            m_comment.data += u'-';
            reconsume(Comment);
        }
        break;
    case CommentEnd:
        if (c == u'>') {
            m_state = Data;
            emitComment();
        } else if (c == u'!') {
            m_state = CommentEndBang;
        } else if (c == u'-') {
            // Of three or more dashes the last two count for the close and the earlier ones are
            // content: "<!--a--->" holds "a-".
            m_comment.data += u'-';
        } else if (end) {
            eofInComment();
            return;
        } else {
            m_comment.data += QStringLiteral("--");
            reconsume(Comment);
        }
        break;
    case CommentEndBang:
        if (c == u'-') {
            m_comment.data += QStringLiteral("--!");
            // "--!" did not close the comment, so it is stored, but the dash now read may be the
            // first of a new "-->". With ">" instead, "--!>" closes as "-->" does.
            m_state = CommentEndDash;
        } else if (c == u'>') {
            m_state = Data;
            emitComment();
        } else if (end) {
            eofInComment();
            return;
        } else {
            m_comment.data += QStringLiteral("--!");
            reconsume(Comment);
        }
        break;
    case Doctype:
        // Reset before the end is tested, because eofInDoctype() emits whatever m_doctype holds.
        m_doctype = {};
        m_doctype.type = HtmlToken::Doctype;
        if (isSpace(c)) {
            m_state = BeforeDoctypeName;
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            reconsume(BeforeDoctypeName);
        }
        break;
    case BeforeDoctypeName:
        if (isSpace(c))
            break;
        if (c == u'>') {
            m_doctype.forceQuirks = true;
            m_state = Data;
            emitDoctype();
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            // Tells a doctype without a name, as <!DOCTYPE>, from one that has a name.
            m_doctype.hasName = true;
            m_doctype.name += c == 0 ? QChar(kReplacement) : QChar(lower(c));
            m_state = DoctypeName;
        }
        break;
    case DoctypeName:
        if (isSpace(c)) {
            m_state = AfterDoctypeName;
        } else if (c == u'>') {
            m_state = Data;
            emitDoctype();
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            m_doctype.name += c == 0 ? QChar(kReplacement) : QChar(lower(c));
        }
        break;
    case AfterDoctypeName:
        if (isSpace(c))
            break;
        if (c == u'>') {
            m_state = Data;
            emitDoctype();
        } else if (end) {
            eofInDoctype();
            return;
        } else if (startsWith(QLatin1StringView("public"), true)) {
            m_at += 6;
            m_state = AfterDoctypePublicKeyword;
            return;
        } else if (startsWith(QLatin1StringView("system"), true)) {
            m_at += 6;
            m_state = AfterDoctypeSystemKeyword;
            return;
        } else {
            // Text after the name that is neither keyword sets the flag; the rest is then skipped
            // up to ">".
            m_doctype.forceQuirks = true;
            reconsume(BogusDoctype);
        }
        break;
    case AfterDoctypePublicKeyword:
    case BeforeDoctypePublicId:
    case AfterDoctypeSystemKeyword:
    case BeforeDoctypeSystemId: {
        const bool isPublic = m_state == AfterDoctypePublicKeyword || m_state == BeforeDoctypePublicId;
        const bool keyword = m_state == AfterDoctypePublicKeyword || m_state == AfterDoctypeSystemKeyword;
        if (isSpace(c)) {
            // The two states of each kind differ in nothing but this step: once a space is seen,
            // the state no longer stands right behind the keyword.
            if (keyword)
                m_state = isPublic ? BeforeDoctypePublicId : BeforeDoctypeSystemId;
        } else if (c == u'"' || c == u'\'') {
            if (isPublic) {
                // Set at the opening quote, so an identifier given as "" can be told from one that
                // is missing.
                m_doctype.hasPublicId = true;
                m_state = c == u'"' ? DoctypePublicIdDoubleQuoted : DoctypePublicIdSingleQuoted;
            } else {
                m_doctype.hasSystemId = true;
                m_state = c == u'"' ? DoctypeSystemIdDoubleQuoted : DoctypeSystemIdSingleQuoted;
            }
        } else if (c == u'>') {
            m_doctype.forceQuirks = true;
            m_state = Data;
            emitDoctype();
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            m_doctype.forceQuirks = true;
            reconsume(BogusDoctype);
        }
        break;
    }
    case DoctypePublicIdDoubleQuoted:
    case DoctypePublicIdSingleQuoted:
    case DoctypeSystemIdDoubleQuoted:
    case DoctypeSystemIdSingleQuoted: {
        const bool isPublic = m_state == DoctypePublicIdDoubleQuoted || m_state == DoctypePublicIdSingleQuoted;
        const char16_t quote =
            m_state == DoctypePublicIdDoubleQuoted || m_state == DoctypeSystemIdDoubleQuoted ? u'"' : u'\'';
        QString &id = isPublic ? m_doctype.publicId : m_doctype.systemId;
        if (c == quote) {
            // What may follow differs: a public identifier can have a system one after it, a
            // system identifier is the last part.
            m_state = isPublic ? AfterDoctypePublicId : AfterDoctypeSystemId;
        } else if (c == u'>') {
            // A ">" ends the doctype even inside the quotes; the part of the identifier read so
            // far is kept.
            m_doctype.forceQuirks = true;
            m_state = Data;
            emitDoctype();
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            id += c == 0 ? QChar(kReplacement) : QChar(char16_t(c));
        }
        break;
    }
    case AfterDoctypePublicId:
    case BetweenDoctypePublicAndSystemIds:
        if (isSpace(c)) {
            m_state = BetweenDoctypePublicAndSystemIds;
        } else if (c == u'>') {
            m_state = Data;
            emitDoctype();
        } else if (c == u'"' || c == u'\'') {
            m_doctype.hasSystemId = true;
            m_state = c == u'"' ? DoctypeSystemIdDoubleQuoted : DoctypeSystemIdSingleQuoted;
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            m_doctype.forceQuirks = true;
            reconsume(BogusDoctype);
        }
        break;
    case AfterDoctypeSystemId:
        if (isSpace(c))
            break;
        if (c == u'>') {
            m_state = Data;
            emitDoctype();
        } else if (end) {
            eofInDoctype();
            return;
        } else {
            // Extra text after the system identifier is skipped, but it does not set forceQuirks,
            // unlike the other ways into BogusDoctype.
            reconsume(BogusDoctype);
        }
        break;
    case BogusDoctype:
        if (c == u'>') {
            m_state = Data;
            emitDoctype();
        } else if (end) {
            // Not through eofInDoctype(), which would set forceQuirks: the flag keeps the value it
            // had on the way in.
            emitDoctype();
            m_ended = true;
            return;
        }
        break;
    case CdataSection:
        if (c == u']') {
            // Held back, since it may begin "]]>". References and tags mean nothing in here, so
            // "]" is the one character looked for.
            m_state = CdataSectionBracket;
        } else if (end) {
            m_ended = true;
            return;
        } else {
            qsizetype stop = m_at;
            while (stop < m_in.size() && m_in[stop] != u']')
                ++stop;
            emitText(QStringView(m_in).sliced(m_at, stop - m_at));
            m_at = stop;
            return;
        }
        break;
    case CdataSectionBracket:
        if (c == u']') {
            m_state = CdataSectionEnd;
        } else {
            emitText(u"]");
            reconsume(CdataSection);
        }
        break;
    case CdataSectionEnd:
        if (c == u']') {
            // With "]]]>" the first bracket is text and the last two still count for the close, so
            // the state stays.
            emitText(u"]");
        } else if (c == u'>') {
            m_state = Data;
        } else {
            emitText(u"]]");
            reconsume(CdataSection);
        }
        break;
    }
    // The end of the input is no character and cannot be stepped over; m_at stays at the size of
    // the input.
    if (!again && !end)
        ++m_at;
    // A state that met the end and neither returned nor passed it on would meet it again forever,
    // with next() waiting for a token; the reading is ended here instead.
    if (end && !again)
        m_ended = true;
}

} // namespace tavimo::ui
