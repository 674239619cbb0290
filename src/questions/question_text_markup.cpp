/*
 * Cleans stored question strings and cuts them into pieces a view can draw. QuestionText decodes
 * with the full table first and looks for underline tags. Underlined text without TeX goes to
 * buildUnderlineSpans; other text is decoded again with the short table, tested by containsTex
 * and, if that holds, split at its delimiters. Both splitters walk their matches from left to
 * right with a cursor, which keeps the text between and after matches in order. passageParagraphs
 * works apart from these and holds a passage to the shown limits.
 */
#include "questions/question_text_markup.h"

#include "ui/plain_text.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace tavimo::questions {
namespace {

// The flags choose which decoder applies a pair: thirds, fifths, sixths and eighths are in the
// full table only, the delta entity in the short one only.
struct Entity {
    const char16_t *entity;
    const char16_t *replacement;
    bool inFull;
    bool inShort;
};

// One ordered table for both decoders: each pair is applied to the result of
// the pair before it, so "&amp;lt;" becomes "<" in a single pass.
constexpr std::array<Entity, 37> kEntities{{
    {u"&amp;", u"&", true, true},
    {u"&lt;", u"<", true, true},
    {u"&gt;", u">", true, true},
    {u"&quot;", u"\"", true, true},
    {u"&#039;", u"'", true, true},
    {u"&apos;", u"'", true, true},
    {u"&nbsp;", u" ", true, true},
    {u"&times;", u"\u00D7", true, true},
    {u"&divide;", u"\u00F7", true, true},
    {u"&plusmn;", u"\u00B1", true, true},
    {u"&minus;", u"\u2212", true, true},
    {u"&radic;", u"\u221A", true, true},
    {u"&infin;", u"\u221E", true, true},
    {u"&deg;", u"\u00B0", true, true},
    {u"&alpha;", u"\u03B1", true, true},
    {u"&beta;", u"\u03B2", true, true},
    {u"&gamma;", u"\u03B3", true, true},
    {u"&delta;", u"\u03B4", false, true},
    {u"&theta;", u"\u03B8", true, true},
    {u"&pi;", u"\u03C0", true, true},
    {u"&sigma;", u"\u03C3", true, true},
    {u"&omega;", u"\u03C9", true, true},
    {u"&frac12;", u"\u00BD", true, true},
    {u"&frac14;", u"\u00BC", true, true},
    {u"&frac34;", u"\u00BE", true, true},
    {u"&frac13;", u"\u2153", true, false},
    {u"&frac23;", u"\u2154", true, false},
    {u"&frac15;", u"\u2155", true, false},
    {u"&frac25;", u"\u2156", true, false},
    {u"&frac35;", u"\u2157", true, false},
    {u"&frac45;", u"\u2158", true, false},
    {u"&frac16;", u"\u2159", true, false},
    {u"&frac56;", u"\u215A", true, false},
    {u"&frac18;", u"\u215B", true, false},
    {u"&frac38;", u"\u215C", true, false},
    {u"&frac58;", u"\u215D", true, false},
    {u"&frac78;", u"\u215E", true, false},
}};

// Found as plain substrings, so "\leftarrow" also counts through "\left".
constexpr std::array<const char16_t *, 27> kTexCommands{
    u"\\frac", u"\\sqrt", u"\\sum", u"\\int", u"\\prod", u"\\lim", u"\\log", u"\\ln", u"\\sin",
    u"\\cos", u"\\tan", u"\\alpha", u"\\beta", u"\\gamma", u"\\delta", u"\\theta", u"\\pi",
    u"\\sigma", u"\\omega", u"\\begin", u"\\matrix", u"\\partial", u"\\nabla", u"\\rightarrow",
    u"\\Rightarrow", u"\\left", u"\\right"};

QString decode(QString text, bool full)
{
    for (const Entity &e : kEntities) {
        if (full ? e.inFull : e.inShort)
            text.replace(QString::fromUtf16(e.entity), QString::fromUtf16(e.replacement));
    }
    return text;
}

} // namespace

QString decodeHtmlEntitiesFull(const QString &text)
{
    return decode(text, true);
}

// Trimming comes after decoding, so a space made from "&nbsp;" at either end goes too.
QString decodeHtmlEntities(const QString &text)
{
    return decode(text, false).trimmed();
}

// One tag of either kind is enough, in lower case only. A lone "<u>" gives a single plain span
// that still shows the tag.
bool hasUnderlineMarkup(const QString &text)
{
    return text.contains(u"<u>") || text.contains(u"</u>");
}

QString stripHtmlTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    return QString(text).remove(tag);
}

bool containsTex(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (text.contains(u'$') || text.contains(u"\\(") || text.contains(u"\\["))
        return true;
    // A bare command counts without delimiters; splitTexSegments then returns the whole string as
    // one plain segment.
    for (const char16_t *command : kTexCommands) {
        if (text.contains(QString::fromUtf16(command)))
            return true;
    }
    return false;
}

QList<UnderlineSpan> buildUnderlineSpans(const QString &text)
{
    // The shortest match keeps "<u>a</u> b <u>c</u>" as two stretches, and the option lets a
    // stretch run over line breaks.
    static const QRegularExpression underline(QStringLiteral("<u>(.*?)</u>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QList<UnderlineSpan> spans;
    qsizetype cursor = 0;
    // "a<u>b</u>c" gives a plain "a", an underlined "b" and, after the loop, a plain "c".
    for (const QRegularExpressionMatch &m : underline.globalMatch(text)) {
        if (m.capturedStart() > cursor)
            spans.append({text.mid(cursor, m.capturedStart() - cursor), false});
        spans.append({m.captured(1), true});
        cursor = m.capturedEnd();
    }
    if (cursor < text.size())
        spans.append({text.mid(cursor), false});
    return spans;
}

QList<TexSegment> splitTexSegments(const QString &text)
{
    // "$$…$$", "$…$", "\[…\]", "\(…\)", tried in this order at each position.
    static const QRegularExpression delimited(
        QStringLiteral(R"(\$\$(.*?)\$\$|\$(.*?)\$|\\\[(.*?)\\\]|\\\((.*?)\\\))"),
        QRegularExpression::DotMatchesEverythingOption);
    QList<TexSegment> segments;
    if (text.isEmpty())
        return segments;
    qsizetype cursor = 0;
    for (const QRegularExpressionMatch &m : delimited.globalMatch(text)) {
        if (m.capturedStart() > cursor)
            segments.append({text.mid(cursor, m.capturedStart() - cursor), false});
        // Only the group of the alternative that matched can hold text. An empty formula such as
        // "$$" adds no segment, but the cursor still passes it, so the list can end up empty.
        for (int group = 1; group <= 4; ++group) {
            const QString inner = m.captured(group);
            if (!inner.isEmpty()) {
                segments.append({inner, true});
                break;
            }
        }
        cursor = m.capturedEnd();
    }
    if (cursor < text.size())
        segments.append({text.mid(cursor), false});
    return segments;
}

QString stripOuterTexDelimiters(const QString &text)
{
    // "$$" is tried before "$", and the length checks keep one "$" from serving as both opening
    // and closing mark. "$$x^2$$" has 7 characters, so mid(2, 3) gives "x^2".
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    QString inner = t;
    if (n >= 4 && t.startsWith(u"$$") && t.endsWith(u"$$"))
        inner = t.mid(2, n - 4);
    else if (n >= 2 && t.startsWith(u'$') && t.endsWith(u'$'))
        inner = t.mid(1, n - 2);
    else if (n >= 4 && t.startsWith(u"\\[") && t.endsWith(u"\\]"))
        inner = t.mid(2, n - 4);
    else if (n >= 4 && t.startsWith(u"\\(") && t.endsWith(u"\\)"))
        inner = t.mid(2, n - 4);
    return inner.remove(u'$');
}

QString stripTexDelimiters(const QString &text)
{
    QString t = text;
    t.remove(u'$');
    t.remove(QStringLiteral("\\("));
    t.remove(QStringLiteral("\\)"));
    t.remove(QStringLiteral("\\["));
    t.remove(QStringLiteral("\\]"));
    return t;
}

QStringList passageParagraphs(const QString &text)
{
    static const QString ellipsis = QString::fromUtf8("…");
    QStringList paragraphs;
    qsizetype left = kMaxShownLength;
    qsizetype from = 0;
    // At the last piece end is text.size(), so from lands past the end and stops the loop.
    while (from <= text.size()) {
        qsizetype end = text.indexOf(QStringLiteral("\n\n"), from);
        if (end < 0)
            end = text.size();
        const QStringView piece = QStringView(text).sliced(from, end - from).trimmed();
        from = end + 2;
        // Empty pieces are skipped before the limits are tested, so trailing blank lines never add
        // an ellipsis.
        if (piece.isEmpty())
            continue;
        // Either limit can only be reached after a paragraph was added, so last() has one to mark.
        if (paragraphs.size() == kMaxShownParagraphs || left == 0) {
            paragraphs.last() += ellipsis;
            break;
        }
        paragraphs << ui::cutToLength(piece, left);
        if (piece.size() > left)
            break;
        // Only trimmed characters count: after 15000 of them 5000 are left, and a next piece of
        // 8000 is cut and ends the loop.
        left -= piece.size();
    }
    return paragraphs;
}

} // namespace tavimo::questions
