// What the article view's layout costs for each kind of content, in
// processor time of the thread laying out (what an idle machine would take,
// whatever else runs meanwhile), measured the way the view lays a body out: on a thread of its own (so with fonts
// loaded afresh, as for every body), the document built from clean markup
// in the article's font, its lines 1.7 high, laid out whole at 700 pixels
// with the glyphs of every line kept. Each kind is laid out at two sizes and
// the cost of one unit (a character, a run, a cell...) is the difference
// over the difference in units, the median of a few rounds; the sanitizer's
// cost model (html_sanitizer.h) is made of these figures.
//
//   bench_layout_cost [words]   only the kinds whose names hold the words
#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <unicode/uchar.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 700;
constexpr int kRounds = 5;

qint64 threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Builds and lays out `html` as the view does, on a new thread; answers the
// nanoseconds of processor time taken.
qint64 layOut(const QString &html)
{
    qint64 ns = 0;
    QThread *thread = QThread::create([&] {
        const qint64 start = threadNanoseconds();
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        document.setDocumentMargin(0);
        QFont font;
        font.setPixelSize(16);
        document.setDefaultFont(font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document.setDefaultTextOption(option);
        document.setHtml(html);
        QTextBlockFormat blocks;
        blocks.setLineHeight(170, QTextBlockFormat::ProportionalHeight);
        blocks.setNonBreakableLines(false);
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(blocks);
        document.setTextWidth(kWidth);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        document.documentLayout()->documentSize();
        ns = threadNanoseconds() - start;
    });
    thread->start();
    thread->wait();
    delete thread;
    return ns;
}

QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Every character of Unicode drawn as a colour picture by default.
const std::vector<char32_t> &colourEmoji()
{
    static const std::vector<char32_t> all = [] {
        std::vector<char32_t> out;
        for (char32_t c = 0x2000; c < 0x1FB00; ++c)
            if (u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION) &&
                !u_hasBinaryProperty(UChar32(c), UCHAR_REGIONAL_INDICATOR) &&
                !u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_MODIFIER))
                out.push_back(c);
        return out;
    }();
    return all;
}

// `unit`, made for each index, repeated `count` times in a paragraph.
QString paragraph(int count, const std::function<QString(int)> &unit)
{
    QString body = QStringLiteral("<p>");
    for (int i = 0; i < count; ++i)
        body += unit(i);
    return body + QStringLiteral("</p>");
}

QString nestedTables(int levels, int rows)
{
    const QString cells = QStringLiteral("<tr><td>a</td><td>b</td></tr>").repeated(rows);
    QString body = QStringLiteral("<table border=\"1\">") + cells + QStringLiteral("</table>");
    for (int level = 1; level < levels; ++level)
        body = QStringLiteral("<table border=\"1\"><tr><td>") + body + QStringLiteral("</td></tr></table>");
    return body;
}

struct Kind {
    const char *name;
    const char *unit;
    int units; // at the smaller size; the larger has twice as many
    std::function<QString(int)> body;
};

QList<Kind> kinds()
{
    const QString devanagari = QStringLiteral("नमस्ते दुनिया ");
    const QString arabic = QStringLiteral("مرحبا بالعالم ");
    const QString myanmar = QStringLiteral("မျှော်လင့်ချက် ");
    const QString hebrew = QStringLiteral("בְּרֵאשִׁ֖ית בָּרָ֣א ");
    const QString symbols = QStringLiteral("©™®★☆");
    const QString marks = QStringLiteral("\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u0309\u030A");
    return {
        {"Latin text", "character", 40'000, [](int n) { return paragraph(n / 8, [](int) { return QStringLiteral("revise, "); }); }},
        {"CJK text", "character", 40'000, [](int n) { return paragraph(n, [](int i) { return fromUcs4(0x4E00 + i % 4000); }); }},
        {"Devanagari text", "character", 20'000,
         [=](int n) { return paragraph(n / devanagari.size(), [&](int) { return devanagari; }); }},
        {"Arabic text", "character", 20'000, [=](int n) { return paragraph(n / arabic.size(), [&](int) { return arabic; }); }},
        {"Myanmar text", "character", 20'000, [=](int n) { return paragraph(n / myanmar.size(), [&](int) { return myanmar; }); }},
        {"Tibetan text", "character", 20'000,
         [](int n) { return paragraph(n / 12, [](int) { return QStringLiteral("བཀྲ་ཤིས་བདེ་ལེགས། "); }); }},
        {"Thai text", "character", 20'000,
         [](int n) { return paragraph(n / 12, [](int) { return QStringLiteral("สวัสดีครับ "); }); }},
        {"Hebrew with points and cantillation", "character", 20'000,
         [=](int n) { return paragraph(n / hebrew.size(), [&](int) { return hebrew; }); }},
        {"colour emoji, each another", "emoji", 300,
         [](int n) { return paragraph(n, [](int i) { return fromUcs4(colourEmoji()[i % colourEmoji().size()]) + u' '; }); }},
        {"colour emoji, one repeated", "emoji", 2'000,
         [](int n) { return paragraph(n, [](int) { return QStringLiteral("\U0001F600 "); }); }},
        {"text symbols (© ™ ® ★ ☆)", "symbol", 10'000,
         [=](int n) { return paragraph(n, [&](int i) { return QString(symbols[i % symbols.size()]) + (i % 5 == 4 ? QStringLiteral(" ") : QString()); }); }},
        {"other symbols (arrows, ticks, notes, sums)", "symbol", 10'000,
         [](int n) { return paragraph(n, [](int i) { return QString(QStringLiteral("←✓♥♪∑½→✗♦☺")[i % 10]) + (i % 5 == 4 ? QStringLiteral(" ") : QString()); }); }},
        {"Latin text around symbols", "character", 10'000,
         [](int n) { return paragraph(n / 8, [](int) { return QStringLiteral("Tavimo© "); }); }},
        {"combining marks, 10 on a letter", "mark", 20'000,
         [=](int n) { return paragraph(n / 10, [&](int) { return QStringLiteral("a") + marks + u' '; }); }},
        {"combining marks, 30 on a letter", "mark", 20'000,
         [=](int n) { return paragraph(n / 30, [&](int) { return QStringLiteral("a") + marks.repeated(3) + u' '; }); }},
        {"bold runs of a word", "run", 10'000, [](int n) { return paragraph(n, [](int) { return QStringLiteral("<b>word</b> "); }); }},
        {"plain words as in those runs", "character", 50'000,
         [](int n) { return paragraph(n / 5, [](int) { return QStringLiteral("word "); }); }},
        {"bold runs of a letter, no space", "run", 1'000, [](int n) { return paragraph(n, [](int) { return QStringLiteral("<b>x</b>y"); }); }},
        {"links", "run", 10'000,
         [](int n) { return paragraph(n, [](int) { return QStringLiteral("<a href=\"https://example.org/\">word</a> "); }); }},
        {"paragraphs", "block", 10'000, [](int n) { return QStringLiteral("<p>a</p>").repeated(n); }},
        {"line breaks", "line", 10'000, [](int n) { return QStringLiteral("a<br>").repeated(n); }},
        {"list items", "item", 2'000, [](int n) { return "<ul>" + QStringLiteral("<li>a</li>").repeated(n) + "</ul>"; }},
        {"cells, 1 table level", "cell", 4'000, [](int n) { return nestedTables(1, n / 2); }},
        {"cells, 2 table levels", "cell", 2'000, [](int n) { return nestedTables(2, n / 2); }},
        {"cells, 3 table levels", "cell", 1'000, [](int n) { return nestedTables(3, n / 2); }},
        {"cells, 4 table levels", "cell", 500, [](int n) { return nestedTables(4, n / 2); }},
        {"words in cells, 4 table levels", "character", 4'000,
         [](int n) { return nestedTables(4, 1).replace(QStringLiteral(">a<"), ">" + QStringLiteral("word ").repeated(n / 5) + "<"); }},
        {"one long word of 8,000 / 16,000", "character", 8'000, [](int n) { return paragraph(1, [n](int) { return QString(n, u'w'); }); }},
        {"one long word of 16,000 / 32,000", "character", 16'000, [](int n) { return paragraph(1, [n](int) { return QString(n, u'w'); }); }},
        {"one long word of 32,000 / 64,000", "character", 32'000, [](int n) { return paragraph(1, [n](int) { return QString(n, u'w'); }); }},
    };
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    layOut(QStringLiteral("<p>Warm-up \U0001F600 © नमस्ते</p>"));
    std::printf("%-40s %-10s %10s %12s %12s %14s\n", "kind", "unit", "units", "ms (n)", "ms (2n)", "ns per unit");
    for (const Kind &kind : kinds()) {
        if (!only.isEmpty() && !QString::fromUtf8(kind.name).contains(only))
            continue;
        const QString small = kind.body(kind.units);
        const QString large = kind.body(2 * kind.units);
        std::vector<qint64> smalls;
        std::vector<qint64> larges;
        for (int round = 0; round < kRounds; ++round) {
            smalls.push_back(layOut(small));
            larges.push_back(layOut(large));
        }
        const qint64 a = median(smalls);
        const qint64 b = median(larges);
        std::printf("%-40s %-10s %10d %12.1f %12.1f %14.0f\n", kind.name, kind.unit, kind.units, a / 1e6, b / 1e6,
                    double(b - a) / kind.units);
        std::fflush(stdout);
    }
    return 0;
}
