#include "ui/html_sanitizer.h"

#include "ui/html_reader.h"
#include "ui/layout_charge.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSize>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <optional>

namespace tavimo::ui {
namespace {

using namespace html_bounds;

// The charge's costs by the names the writer knows them by.
constexpr int kBlockCost = layout_cost::kBlock;
constexpr int kListItemCost = layout_cost::kListItem;
constexpr int kCellCost = layout_cost::kCell;
constexpr int kInlineRunCost = layout_cost::kInlineRun;
constexpr int kWordRunCost = layout_cost::kWordRun;
constexpr int kLongWordScan = layout_cost::kLongWordScan;
constexpr int kLongWordCost = layout_cost::kLongWord;

// What becomes of an element of the body.
enum class Kind {
    Drop,      // left out with all it holds: scripts, style sheets, pictures, form controls
    Choice,    // a dropdown: only the text of the option it shows
    Unwrap,    // its tags go, its text stays (every element the list does not know)
    Block,     // a block of its own
    Inline,    // emphasis and the like
    Link,
    List,      // ul, ol
    Item,      // li
    Table,
    TableRows, // thead, tbody, tfoot: their rows count as the table's own
    Row,
    Cell,
    Break,     // br
    Rule,      // hr
};

struct Rule {
    Kind kind;
    // The element written in its place; its own name when empty.
    const char *as = "";
};

const QHash<QByteArray, Rule> &rules()
{
    static const QHash<QByteArray, Rule> table = [] {
        QHash<QByteArray, Rule> out;
        for (const char *name : {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "dl", "dt", "dd"})
            out.insert(name, {Kind::Block});
        // Raw text shown as written, in a block of its own.
        for (const char *name : {"xmp", "listing", "plaintext", "textarea"})
            out.insert(name, {Kind::Block, "pre"});
        // Sections of newer HTML that an older reader lets run into their
        // neighbours; written as the plain blocks they are.
        for (const char *name : {"section", "article", "header", "footer", "nav", "main", "aside", "figure",
                                 "figcaption", "address", "center", "details", "summary", "hgroup", "fieldset",
                                 "legend", "form", "caption"})
            out.insert(name, {Kind::Block, "div"});
        for (const char *name : {"b", "strong", "i", "em", "u", "s", "strike", "sub", "sup", "code", "tt", "kbd",
                                 "samp", "var", "cite", "dfn", "small", "big"})
            out.insert(name, {Kind::Inline});
        out.insert("del", {Kind::Inline, "s"});
        out.insert("ins", {Kind::Inline, "u"});
        out.insert("a", {Kind::Link});
        out.insert("ul", {Kind::List});
        out.insert("ol", {Kind::List});
        out.insert("menu", {Kind::List, "ul"});
        out.insert("dir", {Kind::List, "ul"});
        out.insert("li", {Kind::Item});
        out.insert("table", {Kind::Table});
        for (const char *name : {"thead", "tbody", "tfoot"})
            out.insert(name, {Kind::TableRows});
        out.insert("tr", {Kind::Row});
        out.insert("td", {Kind::Cell});
        out.insert("th", {Kind::Cell});
        out.insert("br", {Kind::Break});
        out.insert("hr", {Kind::Rule});
        // Not among them: a button, an image map, an object (which loads
        // nothing here), a canvas (which nothing draws on) and noscript
        // (no script runs here), which a browser shows as their text.
        for (const char *name : {"head", "title", "script", "style", "link", "meta", "base", "template", "iframe",
                                 "frame", "frameset", "embed", "param", "svg", "video", "audio", "source", "track",
                                 "img", "picture", "area", "input", "colgroup", "col", "noframes", "noembed",
                                 "datalist", "rp"})
            out.insert(name, {Kind::Drop});
        out.insert("select", {Kind::Choice});
        return out;
    }();
    return table;
}

QByteArray nameOf(const HtmlNode *node)
{
    return node->name.toLatin1();
}

QString attribute(const HtmlNode *node, const char *name)
{
    const QString *value = node->attribute(QString::fromLatin1(name));
    return value ? value->trimmed() : QString();
}

bool hasAttribute(const HtmlNode *node, const char *name)
{
    return node->attribute(QString::fromLatin1(name)) != nullptr;
}

// The rule for an element: HTML's by its name. A picture's words are
// read apart (see Writer::enter); every other element of foreign content
// (a formula's) keeps its text, whatever its name means in HTML.
Rule ruleOf(const HtmlNode *node)
{
    if (node->space != HtmlSpace::Html)
        return {Kind::Unwrap};
    const auto found = rules().constFind(nameOf(node));
    return found == rules().cend() ? Rule{Kind::Unwrap} : *found;
}

bool isElement(const HtmlNode *node, Kind kind)
{
    return node->type == HtmlNode::Element && node->space == HtmlSpace::Html && ruleOf(node).kind == kind;
}

// Rows and the most cells of one row, of the table `table` itself.
QSize tableSize(const HtmlNode *table)
{
    int rows = 0;
    int columns = 0;
    const auto countRow = [&](const HtmlNode *row) {
        ++rows;
        int cells = 0;
        for (const HtmlNode *cell = row->first; cell; cell = cell->next)
            cells += isElement(cell, Kind::Cell);
        columns = std::max(columns, cells);
    };
    for (const HtmlNode *child = table->first; child; child = child->next) {
        if (isElement(child, Kind::Row))
            countRow(child);
        else if (isElement(child, Kind::TableRows))
            for (const HtmlNode *row = child->first; row; row = row->next)
                if (isElement(row, Kind::Row))
                    countRow(row);
    }
    return {std::max(columns, 1), std::max(rows, 1)};
}

// A span written of a cell: its number, within 1 and `most`.
int spanOf(const HtmlNode *cell, const char *name, int most)
{
    bool ok = false;
    const int value = attribute(cell, name).toInt(&ok);
    return ok ? std::clamp(value, 1, most) : 1;
}

// The columns a row covers with its cells' spans as written, when its table
// has at most `columns` cells a row.
int rowColumns(const HtmlNode *row, int columns)
{
    int covered = 0;
    for (const HtmlNode *cell = row->first; cell; cell = cell->next)
        if (isElement(cell, Kind::Cell))
            covered += spanOf(cell, "colspan", std::min(kMaxSpan, columns));
    return covered;
}

// The columns the layout gives every row of the table: as many as its
// widest row covers, each row laid out over all of them, cells or not.
int gridColumns(const HtmlNode *table, int columns)
{
    int widest = 1;
    for (const HtmlNode *child = table->first; child; child = child->next) {
        if (isElement(child, Kind::Row))
            widest = std::max(widest, rowColumns(child, columns));
        else if (isElement(child, Kind::TableRows))
            for (const HtmlNode *row = child->first; row; row = row->next)
                if (isElement(row, Kind::Row))
                    widest = std::max(widest, rowColumns(row, columns));
    }
    return widest;
}

void appendEscaped(QString &out, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c;
        }
    }
}

// Of a character's compatibility decomposition (NFKD): how many of its
// characters at the start and at the end stack on what stands before them
// (a canonical combining class other than 0), and whether all do; by which
// Unicode's Stream-Safe Text Format counts the marks in a row.
struct NonStarters {
    int leading = 0;
    int trailing = 0;
    int all = 0; // the decomposition's length when every one of its characters does, else 0
};

NonStarters nonStarters(char32_t c)
{
    if (c < 0xA0)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    static const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&status);
    std::array<UChar, 32> decomposition;
    status = U_ZERO_ERROR;
    const int32_t length =
        nfkd ? unorm2_getDecomposition(nfkd, UChar32(c), decomposition.data(), int32_t(decomposition.size()), &status)
             : -1;
    if (length < 0 || U_FAILURE(status)) {
        if (u_getCombiningClass(UChar32(c)) == 0)
            return {};
        return {1, 1, 1};
    }
    std::array<quint8, 32> classes;
    int count = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 one;
        U16_NEXT(decomposition.data(), i, length, one);
        classes[count++] = u_getCombiningClass(one);
    }
    NonStarters out;
    while (out.leading < count && classes[out.leading] != 0)
        ++out.leading;
    while (out.trailing < count && classes[count - 1 - out.trailing] != 0)
        ++out.trailing;
    out.all = out.leading == count ? count : 0;
    return out;
}

// Characters the body's text shows as the replacement character: the mark
// the document itself puts where an object stands, Unicode's noncharacters
// (the document's frame marks among them) and halves of UTF-16 pairs
// standing alone, which the reader keeps as a browser's does.
bool isReserved(char32_t c)
{
    return c == 0xFFFC || (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF) || (c >= 0xD800 && c <= 0xDFFF);
}

// Whether the line breaker may end a line after the character: a space,
// a hyphen, an ideograph and the like. A no-break space is no such place.
bool endsWord(char32_t c)
{
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_LINE_BREAK)) {
    case U_LB_SPACE:
    case U_LB_ZWSPACE:
    case U_LB_BREAK_AFTER:
    case U_LB_BREAK_BEFORE:
    case U_LB_BREAK_BOTH:
    case U_LB_HYPHEN:
    case U_LB_IDEOGRAPHIC:
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_MANDATORY_BREAK:
    case U_LB_CARRIAGE_RETURN:
    case U_LB_LINE_FEED:
    case U_LB_NEXT_LINE:
    case U_LB_CONTINGENT_BREAK:
    case U_LB_E_BASE:
        return true;
    default:
        return false;
    }
}

// The letters of an emoji flag of a region.
bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

constexpr char32_t kJoiner = 0x200D;   // zero width joiner
// Emoji joined into one picture: the longest such sequence joins five.
constexpr int kMaxJoins = 4;
// The longest flag of a region spells six letters and an end.
constexpr int kMaxTags = 7;

// An attribute's whole number as a browser reads it, kept within a range
// no list reaches.
std::optional<qint64> whole(const QString &value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::clamp<qint64>(number, -1'000'000'000, 1'000'000'000);
}

// An item's number written in its list's style: letters and Roman numerals
// for the numbers they can write, digits otherwise.
QString listNumber(qint64 number, char style)
{
    const bool upper = style == 'A' || style == 'I';
    QString out;
    if ((style == 'a' || style == 'A') && number > 0) {
        for (qint64 n = number; n > 0; n = (n - 1) / 26)
            out.prepend(QChar(u'a' + char16_t((n - 1) % 26)));
    } else if ((style == 'i' || style == 'I') && number > 0 && number < 4000) {
        static const std::pair<int, const char *> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        qint64 n = number;
        for (const auto &[value, letters] : numerals)
            for (; n >= value; n -= value)
                out += QLatin1String(letters);
    } else {
        return QString::number(number);
    }
    return upper ? out.toUpper() : out;
}

class Writer {
public:
    explicit Writer(qsizetype size) { m_out.reserve(size + 64); }

    // Writes what `root`'s children hold; stops where the layout budget runs out.
    void walk(const HtmlNode *root)
    {
        const HtmlNode *node = root->first;
        while (node && !m_full) {
            if (enter(node)) {
                if (node->first) {
                    node = node->first;
                    continue;
                }
                leave(node);
            }
            while (!node->next) {
                node = node->parent;
                if (!node || node == root)
                    return;
                leave(node);
                if (m_full)
                    return;
            }
            node = node->next;
        }
    }

    SanitizedHtml finish(bool cut)
    {
        // What a cut left open closes, so that the note stands after it.
        while (!m_open.isEmpty()) {
            const Open open = pop();
            if (open.wrapped)
                m_out += u"</div>";
            if (!open.tag.isEmpty())
                m_out += QStringLiteral("</%1>").arg(QLatin1String(open.tag));
        }
        if (m_topWrapped)
            m_out += u"</div>";
        cut = cut || m_full;
        if (cut) {
            m_out += QStringLiteral("<p><i>");
            appendEscaped(m_out, kCutNote);
            m_out += QStringLiteral("</i></p>");
        }
        return {m_out, cut, m_charge.charged()};
    }

private:
    struct Open {
        QByteArray tag;      // written; empty when left out
        Kind kind;
        bool flattened = false;
        int items = 0;       // of a list: the items opened in it so far
        // Of a block, an item or a cell: whether a block of its own closed in
        // it since its text last began, and whether its text after such a
        // block stands in a block written round it now. The layout runs
        // text that follows a nested block on into that block's last line.
        bool loose = false;
        bool wrapped = false;
        // Of an ordered list whose numbers the layout cannot count itself
        // (a start, an item's own value, counting down): the number of the
        // next item, the step to the one after, and the style of its numbers.
        bool counted = false;
        qint64 number = 1;
        int step = 1;
        char style = '1';
        QSize table;         // of a table: its columns and rows
        int grid = 1;        // of a table: the columns its widest row covers
    };

    // Answers whether `characters` more of layout, laid out once for every
    // pass of the tables around, may still be afforded, counting them; the
    // body is full once they may not.
    bool afford(qint64 characters)
    {
        if (!m_charge.afford(characters))
            m_full = true;
        return !m_full;
    }

    void lineBreak()
    {
        m_out += u"<br>";
        m_lineText = false;
    }

    // Whether `open` is what structure() answers while it is open.
    static bool isStructure(const Open &open)
    {
        if (open.flattened)
            return open.kind == Kind::Table || open.kind == Kind::Row || open.kind == Kind::Cell;
        return !open.tag.isEmpty() && open.kind != Kind::Inline && open.kind != Kind::Link;
    }

    // The nearest element written around the point, among blocks, lists,
    // tables, rows and cells (or a table, row or cell left out). Kept on a
    // stack of its own: a look down the whole stack of open elements at
    // every element would take minutes on a body nested 80,000 deep.
    const Open *structure() const { return m_structure.isEmpty() ? nullptr : &m_open.at(m_structure.last()); }

    // The block, item or cell written nearest round the point, if any.
    Open *container()
    {
        if (m_structure.isEmpty())
            return nullptr;
        Open &open = m_open[m_structure.last()];
        const bool holdsText = open.kind == Kind::Block || open.kind == Kind::Item || open.kind == Kind::Cell;
        return holdsText && !open.flattened && !open.tag.isEmpty() ? &open : nullptr;
    }

    // Before text, or what stands in a line, written where a nested block
    // closed last: a block of its own round it and what follows, until the
    // next block or the end of the one around.
    void separate()
    {
        Open *around = container();
        if (!around) {
            if (atTop())
                separateAtTop();
            return;
        }
        if (!around->loose)
            return;
        around->loose = false;
        if (around->wrapped && &m_open.last() != around)
            return;
        if (!around->wrapped && m_kept >= kMaxNesting)
            return;
        if (!afford(kBlockCost))
            return;
        if (around->wrapped)
            m_out += u"</div>";
        else
            ++m_kept;
        around->wrapped = true;
        m_out += u"<div>";
    }

    // Before a block written straight inside the one around: the block
    // separate() wrote round the text before it ends.
    void unwrapBefore()
    {
        if (!container() && atTop()) {
            m_topLoose = false;
            if (m_topWrapped) {
                m_topWrapped = false;
                --m_kept;
                m_out += u"</div>";
            }
            return;
        }
        Open *around = container();
        if (!around || &m_open.last() != around)
            return;
        around->loose = false;
        if (!around->wrapped)
            return;
        around->wrapped = false;
        --m_kept;
        m_out += u"</div>";
    }

    // The same outside every block: text after a block stands in a block
    // of its own, opened only where nothing written is open, so that it
    // closes where the next block begins there.
    void separateAtTop()
    {
        if (!m_topLoose)
            return;
        m_topLoose = false;
        if (m_topWrapped || m_kept >= kMaxNesting || !afford(kBlockCost))
            return;
        ++m_kept;
        m_topWrapped = true;
        m_out += u"<div>";
    }

    // Whether nothing written is open but the block separateAtTop() wrote.
    bool atTop() const { return m_kept == int(m_topWrapped); }

    const Open *nearestTable() const
    {
        if (m_tableStack.isEmpty())
            return nullptr;
        const Open &table = m_open.at(m_tableStack.last());
        return table.flattened ? nullptr : &table;
    }

    void push(const Open &open)
    {
        if (isStructure(open))
            m_structure.append(m_open.size());
        if (open.kind == Kind::Table)
            m_tableStack.append(m_open.size());
        if (open.kind == Kind::List && !open.flattened)
            m_lists.append(m_open.size());
        m_open.append(open);
    }

    Open pop()
    {
        const Open open = m_open.takeLast();
        if (isStructure(open))
            m_structure.removeLast();
        if (open.kind == Kind::Table)
            m_tableStack.removeLast();
        if (open.kind == Kind::List && !open.flattened)
            m_lists.removeLast();
        return open;
    }

    // Answers whether the node's children are to be walked.
    bool enter(const HtmlNode *node)
    {
        if (node->type == HtmlNode::Text) {
            // A picture shows only the words it draws.
            if (m_pictureText == 0 && node->parent && node->parent->space == HtmlSpace::Svg)
                return false;
            const QString &words = node->data;
            if (std::any_of(words.begin(), words.end(), [](QChar c) { return !c.isSpace(); }))
                separate();
            text(words);
            return false;
        }
        if (node->type != HtmlNode::Element)
            return false;
        if (node->space == HtmlSpace::Svg)
            return picture(node);
        if (m_captions.contains(node))
            return false;
        const QByteArray name = nameOf(node);
        const Rule rule = ruleOf(node);
        switch (rule.kind) {
        case Kind::Drop:
            return false;
        case Kind::Choice:
            choice(node);
            return false;
        case Kind::Break:
            separate();
            m_word = 0;
            if (afford(kBlockCost))
                lineBreak();
            return false;
        case Kind::Rule:
            // Between a table's rows or cells a rule has nowhere to stand.
            if (structure() && (structure()->kind == Kind::Table || structure()->kind == Kind::Row))
                return false;
            if (afford(kBlockCost)) {
                m_out += u"<hr>";
                m_lineText = false;
            }
            return false;
        case Kind::Unwrap:
        case Kind::TableRows:
            push({{}, rule.kind});
            return true;
        default:
            break;
        }
        const Open *around = structure();
        const Kind aroundKind = around ? around->kind : Kind::Block;
        const bool aroundFlat = around && around->flattened;
        bool keep = m_kept < kMaxNesting;
        switch (rule.kind) {
        case Kind::Table:
            // With room for its rows and cells: text in a table outside
            // them is lost to the layout.
            keep = keep && m_kept + 2 < kMaxNesting && m_tables < kMaxTableDepth && !m_flatTables &&
                   (aroundKind != Kind::Table && aroundKind != Kind::Row);
            break;
        case Kind::Row:
            keep = keep && aroundKind == Kind::Table && !aroundFlat;
            break;
        case Kind::Cell:
            keep = keep && aroundKind == Kind::Row && !aroundFlat;
            break;
        case Kind::Item:
            keep = keep && aroundKind == Kind::List;
            break;
        default:
            // Text between a table's rows or cells has nowhere to stand.
            keep = keep && aroundKind != Kind::Table && aroundKind != Kind::Row;
            break;
        }
        if (rule.kind == Kind::Table && keep)
            writeCaptions(node);
        Open open{keep ? QByteArray(*rule.as ? rule.as : name.constData()) : QByteArray(), rule.kind, !keep};
        if (rule.kind == Kind::Table) {
            if (keep) {
                open.table = tableSize(node);
                open.grid = gridColumns(node, open.table.width());
            }
            else
                ++m_flatTables;
        }
        // A run of emphasis that begins where one of the same ended goes on
        // as that one: the document holds one piece, not two.
        if (keep && rule.kind == Kind::Inline && m_out.size() == m_runEnd && m_runEndTag == open.tag) {
            m_out.chop(open.tag.size() + 3);
            push(open);
            ++m_kept;
            return true;
        }
        if (keep && !afford(rule.kind == Kind::Cell  ? cellCost(node)
                            : rule.kind == Kind::Row ? rowCost(node)
                                                     : cost(rule.kind)))
            return false;
        const bool inLine = rule.kind == Kind::Inline || rule.kind == Kind::Link;
        if (keep && inLine)
            separate();
        else if (keep)
            unwrapBefore();
        // A block left out still begins a line of its own.
        if (!keep && !inLine && rule.kind != Kind::Cell && m_lineText && afford(kBlockCost))
            lineBreak();
        push(open);
        if (!keep)
            return true;
        if (!inLine)
            m_lineText = false;
        ++m_kept;
        if (rule.kind == Kind::Table) {
            ++m_tables;
            m_charge.openTable();
        }
        m_pre += open.tag == "pre";
        if (rule.kind != Kind::Inline && rule.kind != Kind::Link) {
            m_word = 0;
            m_wordRuns = 0;
            m_nonStarters = 0;
        }
        // A list or table that opens an item stands after the item's number.
        if (rule.kind == Kind::List || rule.kind == Kind::Table || rule.kind == Kind::Item)
            markItem();
        m_out += u'<';
        m_out += QLatin1String(open.tag);
        attributes(node, rule.kind);
        m_out += u'>';
        return true;
    }

    void leave(const HtmlNode *node)
    {
        const Open open = pop();
        if (node->space == HtmlSpace::Svg) {
            if (node->name == u"text") {
                --m_pictureText;
                text(QStringLiteral(" "));
            }
            return;
        }
        if (open.kind != Kind::Inline && open.kind != Kind::Link && open.kind != Kind::Unwrap) {
            m_word = 0;
            m_wordRuns = 0;
            m_nonStarters = 0;
        }
        if (!open.tag.isEmpty()) {
            --m_kept;
            if (open.kind == Kind::Table) {
                --m_tables;
                m_charge.closeTable();
            }
            if (open.kind == Kind::Item)
                markItem();
            m_pre -= open.tag == "pre";
            if (open.wrapped) {
                --m_kept;
                m_out += u"</div>";
            }
            m_out += QStringLiteral("</%1>").arg(QLatin1String(open.tag));
            if (open.kind == Kind::Inline) {
                m_runEnd = m_out.size();
                m_runEndTag = open.tag;
            }
            if (open.kind != Kind::Inline && open.kind != Kind::Link)
                m_lineText = false;
            if (open.kind == Kind::Block || open.kind == Kind::List || open.kind == Kind::Table) {
                if (Open *around = container())
                    around->loose = true;
                else if (atTop() && open.tag == "div")
                    m_topLoose = true; // the layout runs text after a div into its last line
            }
        } else if (open.flattened) {
            m_flatTables -= open.kind == Kind::Table;
            // So that the text of what was left out does not run into the
            // next one's: a cell's ends with a space, a block's with a line.
            if (open.kind == Kind::Cell) {
                m_out += u' ';
            } else if (open.kind != Kind::Inline && open.kind != Kind::Link) {
                if (afford(kBlockCost))
                    lineBreak();
            }
        }
    }

    // A table's captions stand above it, where a browser draws them: they
    // are written before it, and passed over inside it.
    void writeCaptions(const HtmlNode *table)
    {
        for (const HtmlNode *child = table->first; child && !m_full; child = child->next) {
            if (!child->isHtml(u"caption"))
                continue;
            if (enter(child)) {
                walk(child);
                if (!m_full)
                    leave(child);
            }
            m_captions.insert(child);
        }
    }

    // An svg picture's elements: only the words it draws are shown, each
    // run of them apart from what stands around it; its title, description,
    // style and script, and what it draws from elsewhere, show nothing.
    bool picture(const HtmlNode *node)
    {
        static const QStringList hidden = {QStringLiteral("title"), QStringLiteral("desc"), QStringLiteral("style"),
                                           QStringLiteral("script"), QStringLiteral("defs"), QStringLiteral("metadata"),
                                           QStringLiteral("foreignObject")};
        if (hidden.contains(node->name))
            return false;
        if (node->name == u"text") {
            text(QStringLiteral(" "));
            ++m_pictureText;
        }
        Open open{};
        open.kind = Kind::Unwrap;
        push(open);
        return true;
    }

    // What laying out an element of `kind` costs, before what it holds: a
    // block's, a row's or a cell's own; an item's more the longer its list,
    // whose numbering the layout counts again for every item; a run's own.
    qint64 cost(Kind kind)
    {
        switch (kind) {
        case Kind::Item:
            return kBlockCost + (m_lists.isEmpty() ? 0 : m_open[m_lists.last()].items++ * qint64(kListItemCost));
        case Kind::Row:
        case Kind::Cell:
            return kCellCost;
        case Kind::Inline:
        case Kind::Link:
            // A run that begins inside a word is read again with the rest
            // of the word for every line the word fills.
            return kInlineRunCost + (m_word > 0 ? ++m_wordRuns * qint64(kWordRunCost) : 0);
        default:
            return kBlockCost;
        }
    }

    // The columns and rows the cell `node` covers, within its table.
    QSize spans(const HtmlNode *node) const
    {
        const QSize table = nearestTable() ? nearestTable()->table : QSize(1, 1);
        return {spanOf(node, "colspan", std::min(kMaxSpan, table.width())),
                spanOf(node, "rowspan", std::min(kMaxSpan, table.height()))};
    }

    // A row is laid out over every column of its table: the columns its own
    // cells leave empty cost as cells do.
    qint64 rowCost(const HtmlNode *row) const
    {
        const Open *table = nearestTable();
        if (!table)
            return kCellCost;
        const int empty = std::max(0, table->grid - rowColumns(row, table->table.width()));
        return kCellCost * (1 + qint64(empty));
    }

    // A cell is laid out for every row and column it covers.
    qint64 cellCost(const HtmlNode *node) const
    {
        const QSize span = spans(node);
        return LayoutCharge::cellCost(span.width(), span.height());
    }

    // Whether the ordered list `node` numbers its items otherwise than
    // 1, 2, 3, which the layout alone would show; if so, `list` is set to
    // count them, and each item's number is written in its text.
    static bool countNumbers(const HtmlNode *node, Open &list, const QString &type)
    {
        const bool reversed = hasAttribute(node, "reversed");
        const std::optional<qint64> start = whole(attribute(node, "start"));
        bool values = false;
        qint64 items = 0;
        for (const HtmlNode *child = node->first; child; child = child->next) {
            if (child->isHtml(u"li")) {
                ++items;
                values = values || hasAttribute(child, "value");
            }
        }
        if (!reversed && !values && (!start || *start == 1))
            return false;
        list.counted = true;
        list.step = reversed ? -1 : 1;
        list.number = start ? *start : reversed ? items : 1;
        for (const char style : {'a', 'A', 'i', 'I'})
            if (type == QLatin1Char(style))
                list.style = style;
        return true;
    }

    // Writes the number of the item just opened, if it waits, before the
    // item's first text or what else it holds first.
    void markItem()
    {
        if (m_marker.isEmpty())
            return;
        appendEscaped(m_out, m_marker);
        m_marker.clear();
    }

    void attributes(const HtmlNode *node, Kind kind)
    {
        const auto write = [this](const char *name, const QString &value) {
            m_out += QStringLiteral(" %1=\"").arg(QLatin1String(name));
            appendEscaped(m_out, value);
            m_out += u'"';
        };
        const auto oneOf = [](const QString &value, std::initializer_list<const char *> allowed) {
            return std::any_of(allowed.begin(), allowed.end(),
                               [&](const char *one) { return value.compare(QLatin1String(one), Qt::CaseInsensitive) == 0; });
        };
        const auto number = [&](const char *name, int low, int high) {
            bool ok = false;
            const int value = attribute(node, name).toInt(&ok);
            return ok ? std::clamp(value, low, high) : -1;
        };
        const QString align = attribute(node, "align");
        switch (kind) {
        case Kind::Link: {
            // Shown as a link; the view opens none.
            constexpr int kMaxHref = 2048;
            // Without an address it is a named place, shown as plain text.
            if (const QString href = attribute(node, "href"); !href.isEmpty())
                write("href", href.left(kMaxHref));
            break;
        }
        case Kind::Block:
            if (oneOf(align, {"left", "right", "center", "justify"}))
                write("align", align.toLower());
            break;
        case Kind::List: {
            const QString type = attribute(node, "type");
            if (nameOf(node) == "ol" && countNumbers(node, m_open.last(), type))
                write("type", QStringLiteral("none"));
            else if (oneOf(type, {"1", "a", "i", "disc", "circle", "square"}))
                write("type", type);
            break;
        }
        case Kind::Item:
            if (!m_lists.isEmpty() && m_open[m_lists.last()].counted) {
                Open &list = m_open[m_lists.last()];
                if (const auto value = whole(attribute(node, "value")))
                    list.number = *value;
                m_marker = listNumber(list.number, list.style) + QStringLiteral(". ");
                list.number += list.step;
            }
            break;
        case Kind::Table:
            if (number("border", 0, 1) > 0)
                write("border", QStringLiteral("1"));
            for (const char *name : {"cellpadding", "cellspacing"})
                if (const int value = number(name, 0, 8); value >= 0)
                    write(name, QString::number(value));
            break;
        case Kind::Cell: {
            const QSize span = spans(node);
            if (span.width() > 1)
                write("colspan", QString::number(span.width()));
            if (span.height() > 1)
                write("rowspan", QString::number(span.height()));
            if (oneOf(align, {"left", "right", "center", "justify"}))
                write("align", align.toLower());
            break;
        }
        default:
            break;
        }
    }

    // What follows `node` in a walk of `root`, into its children if `down`.
    static const HtmlNode *following(const HtmlNode *node, const HtmlNode *root, bool down)
    {
        if (down && node->first)
            return node->first;
        while (node != root && !node->next)
            node = node->parent;
        return node == root ? nullptr : node->next;
    }

    static bool isOption(const HtmlNode *node)
    {
        return node->isHtml(u"option");
    }

    // A dropdown shows, closed, the option chosen in it, else its first:
    // that option's text is written, apart from its neighbours, and the
    // rest of what the dropdown holds is left out.
    void choice(const HtmlNode *select)
    {
        const HtmlNode *shown = nullptr;
        for (const HtmlNode *node = select->first; node; node = following(node, select, !isOption(node))) {
            if (!isOption(node))
                continue;
            if (hasAttribute(node, "selected")) {
                shown = node;
                break;
            }
            if (!shown)
                shown = node;
        }
        if (!shown)
            return;
        text(QStringLiteral(" "));
        if (const QString label = attribute(shown, "label"); !label.isEmpty()) {
            text(label);
        } else {
            for (const HtmlNode *node = shown->first; node && !m_full; node = following(node, shown, true))
                if (node->type == HtmlNode::Text)
                    text(node->data);
        }
        text(QStringLiteral(" "));
    }

    void text(const QString &text)
    {
        const Open *around = structure();
        if (around && !around->flattened && (around->kind == Kind::Table || around->kind == Kind::Row) &&
            text.trimmed().isEmpty())
            return;
        const auto at = [&text](qsizetype i, qsizetype &units) -> char32_t {
            units = 1;
            if (i >= text.size())
                return 0;
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                units = 2;
                return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            }
            return text.at(i).unicode();
        };
        qsizetype units = 1;
        char32_t c = at(0, units);
        for (qsizetype i = 0; i < text.size() && !m_full;) {
            qsizetype nextUnits = 1;
            const char32_t next = at(i + units, nextUnits);
            character(c, QStringView(text).mid(i, units), next);
            i += units;
            c = next;
            units = nextUnits;
        }
    }

    void character(char32_t c, QStringView unit, char32_t next)
    {
        // Each of these begins a paragraph or a line for the layout; in
        // the body's text they are only blanks.
        if (c == 0x2028 || c == 0x2029)
            c = m_pre ? u'\n' : u' ';
        // Controls show nothing; a form feed is a blank.
        if (c == u'\f')
            c = u' ';
        else if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return;
        if (isReserved(c))
            c = QChar::ReplacementCharacter;
        // Every mark is kept, up to Unicode's bound on marks in a row;
        // past it the body is cut here, never thinned.
        const NonStarters stacked = nonStarters(c);
        if (m_nonStarters + stacked.leading > kMaxNonStarters) {
            m_full = true;
            return;
        }
        if (isTag(c) && ++m_tags > kMaxTags)
            return;
        if (c == kJoiner && ++m_joins > kMaxJoins)
            return;
        const Glyph glyph = glyphOf(c, next);
        qint64 cost = glyphCost(glyph);
        if (c == u'\n' && m_pre)
            cost += kBlockCost;
        if (endsWord(c)) {
            m_word = 0;
            m_wordRuns = 0;
        } else
            cost += m_word++ / kLongWordScan * kLongWordCost;
        if (!afford(cost))
            return;
        m_nonStarters = stacked.all ? m_nonStarters + stacked.all : stacked.trailing;
        if (glyph == Glyph::Mark || isTag(c)) {
            m_out += unit;
            return;
        }
        if (c == kJoiner) {
            m_out += unit;
            m_joined = true;
            return;
        }
        if (!m_joined)
            m_joins = 0;
        m_joined = false;
        m_tags = 0;
        markItem();
        m_lineText = true;
        if (c == u'&')
            m_out += u"&amp;";
        else if (c == u'<')
            m_out += u"&lt;";
        else if (c == u'>')
            m_out += u"&gt;";
        else if (QChar::requiresSurrogates(c))
            m_out += unit;
        else
            m_out += QChar(char16_t(c));
    }

    QString m_out;
    QList<Open> m_open;
    // Where in m_open the structure, the tables and the lists written are.
    QList<qsizetype> m_structure;
    QList<qsizetype> m_tableStack;
    QList<qsizetype> m_lists;
    // The number of the item last opened, until its text begins.
    QString m_marker;
    LayoutCharge m_charge;
    bool m_full = false;
    int m_kept = 0;
    int m_tables = 0;
    int m_flatTables = 0;
    int m_pre = 0;
    // Characters so far of the word being written, and runs begun in it.
    qint64 m_word = 0;
    qint64 m_wordRuns = 0;
    // Marks in a row, as Unicode's Stream-Safe Text Format counts them.
    int m_nonStarters = 0;
    int m_tags = 0;
    int m_joins = 0;
    bool m_joined = false;
    // Whether text stands on the line written last.
    bool m_lineText = false;
    // Where the run of emphasis written last ended, and its element.
    qsizetype m_runEnd = -1;
    QByteArray m_runEndTag;
    // Outside every block: whether one closed since text last began there,
    // and whether the text after it stands in a block written round it.
    bool m_topLoose = false;
    bool m_topWrapped = false;
    QSet<const HtmlNode *> m_captions;
    // Runs of a picture's words open around the point.
    int m_pictureText = 0;
};

} // namespace

SanitizedHtml sanitizeHtml(const QString &html, std::stop_token stop)
{
    const HtmlBody body = readHtmlBody(html, stop);
    if (stop.stop_requested())
        return {};
    Writer writer(std::min(html.size(), kMaxShownLength));
    if (body.tree)
        writer.walk(body.tree->root());
    return writer.finish(body.cut);
}

} // namespace tavimo::ui
