// What the article view's layout costs for each kind of content, in
// processor time of the thread laying out (what an idle machine would take,
// whatever else runs meanwhile), measured through the view's own pipeline
// (layOutArticle, with no clock to cut it): on a thread of its own (so with
// fonts loaded afresh, as for every body), the document built from the
// sanitizer's clean markup in the article's font, its lines 1.7 high, laid
// out at 700 pixels with the glyphs of every line kept. Each kind is laid out
// at two sizes and the cost of one unit (a character, a run, a cell...) is
// the difference over the difference in units, the median of a few rounds;
// the charge (layout_charge.h) is made of these figures.
//
// Then a corpus generated with fixed seeds (every kind above, nested and
// spanning tables, long lists, every emoji property, scripts with and without
// a font, random mixtures of tags) is laid out the same way, each body beside
// what the sanitizer charged it, and the worst ratio of measured time to
// charge is printed: above 1, the forecast fell short and a cost of the
// table is to be raised.
//
//   bench_layout_cost [words]   only the kinds and bodies whose names hold the words
#include "ui/html_sanitizer.h"
#include "ui/safe_html_view.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QThread>

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <ctime>
#include <cstdio>
#include <functional>
#include <limits>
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

// Builds and lays out clean markup through the view's own pipeline, on a
// new thread; answers the nanoseconds of processor time taken.
qint64 layOutClean(const QString &clean)
{
    qint64 ns = 0;
    QThread *thread = QThread::create([&] {
        QFont font;
        font.setPixelSize(16);
        const qint64 start = threadNanoseconds();
        const tavimo::ui::ArticleDocument made = tavimo::ui::layOutArticle(
            clean, {font, 1.7, kWidth}, [] { return false; }, std::numeric_limits<qint64>::max());
        ns = threadNanoseconds() - start;
        delete made.document;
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

// Characters of Unicode of the emoji property `property`, and not of
// `without`, within the planes emoji live in.
std::vector<char32_t> emojiOf(UProperty property, std::optional<UProperty> without = {})
{
    std::vector<char32_t> out;
    for (char32_t c = 0x80; c < 0x1FB00; ++c)
        if (u_hasBinaryProperty(UChar32(c), property) && !(without && u_hasBinaryProperty(UChar32(c), *without)))
            out.push_back(c);
    return out;
}

// `count` of `characters` in turn, a space after every `word`.
QString run(const std::vector<char32_t> &characters, int count, int word = 5, const QString &after = {})
{
    QString out = QStringLiteral("<p>");
    for (int i = 0; i < count; ++i) {
        out += fromUcs4(characters[size_t(i) % characters.size()]) + after;
        if (i % word == word - 1)
            out += u' ';
    }
    return out + QStringLiteral("</p>");
}

// Tables nested `depth` deep, each cell spanning up to `span` rows and
// columns, drawn from `random`.
QString randomTables(QRandomGenerator &random, int depth, int span)
{
    const int rows = random.bounded(2, 12);
    const int columns = random.bounded(1, 8);
    QString out = QStringLiteral("<table border=1>");
    for (int r = 0; r < rows; ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            out += QStringLiteral("<td colspan=%1 rowspan=%2>").arg(random.bounded(1, span + 1)).arg(random.bounded(1, span + 1));
            out += depth > 1 && random.bounded(3) == 0 ? randomTables(random, depth - 1, span)
                                                       : QStringLiteral("cell %1").arg(r * columns + c);
            out += QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table>");
}

// A random mixture of the tags and texts a hostile body holds.
QString mixture(quint32 seed)
{
    QRandomGenerator random(seed);
    static const char *const opens[] = {"<p>", "<div>", "<b>", "<i>", "<a href=x>", "<ul>", "<ol>", "<li>",
                                        "<table border=1>", "<tr>", "<td>", "<td colspan=16 rowspan=16>",
                                        "<blockquote>", "<pre>", "<h3>", "<br>", "<span>", "<dl><dd>"};
    static const char *const closes[] = {"</p>", "</div>", "</b>", "</i>", "</a>", "</ul>", "</ol>", "</li>",
                                         "</table>", "</tr>", "</td>", "</blockquote>", "</pre>", "</h3>"};
    static const std::vector<std::vector<char32_t>> texts = {
        {U'w', U'o', U'r', U'd'}, {0x3030, 0x3297, 0x303D, 0x1F170}, {0x1F600, 0x1F680}, {0x0F40, 0x0F72},
        {0x0E2A, 0x0E27}, {0x4E00, 0x4E8C}, {U'a', 0x0301, 0x0302}, {0x00A9, 0x2122, 0x2605}};
    QString out;
    while (out.size() < 200'000) {
        switch (random.bounded(4)) {
        case 0: out += QLatin1String(opens[random.bounded(int(std::size(opens)))]); break;
        case 1: out += QLatin1String(closes[random.bounded(int(std::size(closes)))]); break;
        default: {
            const auto &text = texts[random.bounded(int(texts.size()))];
            const int length = random.bounded(1, 400);
            for (int i = 0; i < length; ++i)
                out += fromUcs4(text[size_t(random.bounded(int(text.size())))]);
            if (random.bounded(2))
                out += u' ';
        }
        }
    }
    return out;
}

struct Body {
    QString name;
    QString html;
};

QList<Body> corpus()
{
    QList<Body> out;
    for (const Kind &kind : kinds())
        out.append({QStringLiteral("kind: ") + QString::fromUtf8(kind.name), kind.body(2 * kind.units)});
    const QString twoDeep = QStringLiteral("<table><tr><td><table><tr><td>a</td></tr></table></td></tr></table>");
    out.append({QStringLiteral("ten two-deep tables, then a numbered list of 30,000 items"),
                twoDeep.repeated(10) + "<ol>" + QStringLiteral("<li>a").repeated(30'000) + "</ol>"});
    out.append({QStringLiteral("200 rows of 16 cells spanning 16 x 16"),
                "<table border=1>" + QStringLiteral("<tr>%1</tr>").arg(QStringLiteral("<td colspan=16 rowspan=16>a</td>").repeated(16)).repeated(200) + "</table>"});
    out.append({QStringLiteral("200 rows of 16 cells spanning 16 rows"),
                "<table border=1>" + QStringLiteral("<tr>%1</tr>").arg(QStringLiteral("<td rowspan=16>a</td>").repeated(16)).repeated(200) + "</table>"});
    out.append({QStringLiteral("200 rows of 16 cells spanning 16 columns"),
                "<table border=1>" + QStringLiteral("<tr>%1</tr>").arg(QStringLiteral("<td colspan=16>a</td>").repeated(16)).repeated(200) + "</table>"});
    for (quint32 seed : {11u, 12u, 13u, 14u}) {
        QRandomGenerator random(seed);
        QString tables;
        while (tables.size() < 100'000)
            tables += randomTables(random, 4, seed % 2 ? 16 : 3);
        out.append({QStringLiteral("random nested tables, seed %1").arg(seed), tables});
    }
    out.append({QStringLiteral("a list of 40,000 items"), "<ul>" + QStringLiteral("<li>a</li>").repeated(40'000) + "</ul>"});
    out.append({QStringLiteral("lists 8 deep of 500 items"),
                QStringLiteral("<ol><li>a").repeated(8) + QStringLiteral("<li>b</li>").repeated(500)});
    out.append({QStringLiteral("text-default pictographs"), run(emojiOf(UCHAR_EMOJI, UCHAR_EMOJI_PRESENTATION), 20'000)});
    out.append({QStringLiteral("text-default pictographs asked as emoji (U+FE0F)"),
                run(emojiOf(UCHAR_EMOJI, UCHAR_EMOJI_PRESENTATION), 5'000, 5, QStringLiteral("\uFE0F"))});
    out.append({QStringLiteral("emoji shown as emoji"), run(emojiOf(UCHAR_EMOJI_PRESENTATION), 5'000)});
    out.append({QStringLiteral("emoji modifiers and bases"), run(emojiOf(UCHAR_EMOJI_MODIFIER_BASE), 5'000, 5, QStringLiteral("\U0001F3FD"))});
    out.append({QStringLiteral("regional indicators"), run(emojiOf(UCHAR_REGIONAL_INDICATOR), 20'000, 2)});
    out.append({QStringLiteral("keycaps without U+FE0F"), "<p>" + QStringLiteral("#\u20E3 1\u20E3 ").repeated(20'000) + "</p>"});
    out.append({QStringLiteral("240,000 x U+3030"), "<p>" + QString(240'000, QChar(0x3030)) + "</p>"});
    out.append({QStringLiteral("240,000 circled ideographs (U+3297)"), "<p>" + QString(240'000, QChar(0x3297)) + "</p>"});
    const std::pair<const char *, std::pair<char32_t, char32_t>> scripts[] = {
        {"Tibetan", {0x0F40, 0x0F6C}}, {"Thai", {0x0E01, 0x0E2E}}, {"Khmer", {0x1780, 0x17A2}},
        {"Ethiopic", {0x1200, 0x1248}}, {"Georgian", {0x10D0, 0x10F0}}, {"Armenian", {0x0531, 0x0556}},
        {"Bengali", {0x0985, 0x09B9}}, {"Tamil", {0x0B85, 0x0BB9}}, {"Sinhala", {0x0D85, 0x0DC6}},
        {"Cherokee", {0x13A0, 0x13F4}}, {"Mongolian", {0x1820, 0x1877}}, {"Syriac", {0x0710, 0x072F}},
        {"Cuneiform", {0x12000, 0x12399}}, {"Hangul", {0xAC00, 0xD7A3}}, {"Egyptian", {0x13000, 0x1342E}}};
    for (const auto &[name, range] : scripts) {
        std::vector<char32_t> letters;
        for (char32_t c = range.first; c <= range.second; ++c)
            letters.push_back(c);
        out.append({QStringLiteral("script: ") + QLatin1String(name), run(letters, 60'000, 6)});
    }
    for (quint32 seed = 101; seed <= 112; ++seed)
        out.append({QStringLiteral("mixture, seed %1").arg(seed), mixture(seed)});
    return out;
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
    layOutClean(QStringLiteral("<p>Warm-up \U0001F600 © नमस्ते</p>"));
    std::printf("%-40s %-10s %10s %12s %12s %14s\n", "kind", "unit", "units", "ms (n)", "ms (2n)", "ns per unit");
    for (const Kind &kind : kinds()) {
        if (!only.isEmpty() && !QString::fromUtf8(kind.name).contains(only))
            continue;
        const QString small = kind.body(kind.units);
        const QString large = kind.body(2 * kind.units);
        std::vector<qint64> smalls;
        std::vector<qint64> larges;
        for (int round = 0; round < kRounds; ++round) {
            smalls.push_back(layOutClean(small));
            larges.push_back(layOutClean(large));
        }
        const qint64 a = median(smalls);
        const qint64 b = median(larges);
        std::printf("%-40s %-10s %10d %12.1f %12.1f %14.0f\n", kind.name, kind.unit, kind.units, a / 1e6, b / 1e6,
                    double(b - a) / kind.units);
        std::fflush(stdout);
    }

    // Below this charge the document's own making, whatever it holds, is
    // most of the time, and no cost of the table is in question.
    constexpr qint64 kLeastCharge = 20'000'000;
    std::printf("\n%-62s %10s %10s %12s %8s\n", "corpus body (fixed seeds)", "charged ms", "cut", "measured ms", "ratio");
    double worst = 0;
    QString worstName;
    for (const Body &body : corpus()) {
        if (!only.isEmpty() && !body.name.contains(only))
            continue;
        const tavimo::ui::SanitizedHtml clean = tavimo::ui::sanitizeHtml(body.html);
        std::vector<qint64> rounds;
        for (int round = 0; round < 3; ++round)
            rounds.push_back(layOutClean(clean.html));
        const qint64 measured = median(rounds);
        const bool counted = clean.charge >= kLeastCharge;
        const double ratio = double(measured) / double(std::max<qint64>(clean.charge, 1));
        std::printf("%-62s %10.1f %10s %12.1f %8s\n", qPrintable(body.name), clean.charge / 1e6, clean.cut ? "cut" : "whole",
                    measured / 1e6, counted ? qPrintable(QString::number(ratio, 'f', 2)) : "-");
        std::fflush(stdout);
        if (counted && ratio > worst) {
            worst = ratio;
            worstName = body.name;
        }
    }
    std::printf("worst ratio of measured time to charge: %.2f (%s)%s\n", worst, qPrintable(worstName),
                worst > 1 ? " -- OVER: the forecast fell short" : "");
    return 0;
}
