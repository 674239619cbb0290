// The news pages under hostile or heavy answers. Prints a table of article
// bodies of many kinds (2,000,000 characters; tables nested 200 deep; tens of
// thousands of cells, rows, paragraphs, list items or lines; huge margins and
// line heights; a style sheet of 40,000 rules; cells spanning 100,000
// columns; 500,000 preformatted lines; 200,000 combining marks; nobr over
// 900 KB; a long run of joined emoji; elements nested 80,000 deep; lists and
// quotes 24 deep round 240,000 characters; one preformatted line of as many; the
// ordinary article of 4,000 paragraphs; 240,000 circled ideographs; 80,000
// keycaps; 48,000 words in four nested tables; 240,000 noncharacters; star
// ratings; trade-mark symbols; Burmese and Hebrew with their marks; 30,000
// inline runs; the long list after nested tables, cells spanning rows and
// columns, pictographs only the colour font draws), each
// with the time from opening its page to the body shown and painted, beside
// its bound (a second, two for the heavy bodies, shown whole or cut; a row
// past it says OVER BOUND), the
// longest the window's thread was held meanwhile, and the longest it was
// held from a resize to the smallest window (800x480), and then to a full
// screen, until the body was laid out again and painted. Then, for heavy
// bodies, the time to show a light article opened after leaving the heavy
// one in mid-layout, and the time a process quitting in mid-layout takes to
// end, each within a second. Then
// the time from the answer of a page of 10,000 posts to the blog list
// showing it, painted, beside the time to decode that answer alone, which the
// list's own part leaves out.
#include "community/blog_list_screen.h"
#include "community/blog_post_screen.h"
#include "community/blog_screen_fixture.h"
#include "community/community_world.h"
#include "support/peak_memory.h"
#include "support/thread_count.h"
#include "ui/html_sanitizer.h"
#include "ui/lazy_column.h"
#include "ui/safe_html_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;

namespace {

constexpr int kLongBody = 2'000'000;
constexpr int kTableDepth = 200;
constexpr int kPosts = 10'000;

QString longBody()
{
    const QString paragraph = QStringLiteral("<p>Revise the <b>past questions</b> of every subject, one a day, "
                                             "and time yourself on each paper.</p>");
    QString body;
    body.reserve(kLongBody + paragraph.size());
    while (body.size() < kLongBody)
        body += paragraph;
    body.truncate(kLongBody);
    return body;
}

QString deepTables()
{
    return QStringLiteral("<table border=1><tr><td>").repeated(kTableDepth) + QStringLiteral("Deepest cell") +
           QStringLiteral("</td></tr></table>").repeated(kTableDepth);
}

// `part` repeated to about `length` characters, between `before` and `after`.
QString filled(const QString &before, const QString &part, const QString &after, int length = 240'000)
{
    return before + part.repeated(length / part.size()) + after;
}

// Tables four deep, each level of a few cells, the innermost full of them.
QString fourDeepTables()
{
    const QString cells = QStringLiteral("<tr><td>a</td><td>b</td><td>c</td></tr>").repeated(20);
    const QString inner = QStringLiteral("<table border=1>") + cells + QStringLiteral("</table>");
    const QString third = QStringLiteral("<table border=1><tr><td>") + inner + QStringLiteral("</td><td>") + inner +
                          QStringLiteral("</td></tr></table>");
    const QString second = QStringLiteral("<table border=1><tr><td>") + third + QStringLiteral("</td><td>") + third +
                           QStringLiteral("</td></tr></table>");
    return filled(QStringLiteral("<table border=1><tr><td>"), second, QStringLiteral("</td></tr></table>"));
}

QString styledSpans()
{
    QString rules;
    for (int i = 0; i < 40'000; ++i)
        rules += QStringLiteral(".c%1 span { margin: %1px; padding: 3px }\n").arg(i);
    QString spans;
    for (int i = 0; i < 8'000; ++i)
        spans += QStringLiteral("<span class=\"c%1\">styled</span> ").arg(i);
    return "<style>" + rules + "</style>" + spans;
}

// About 220,000 characters of one-sentence paragraphs, within the cut.
QString ordinaryArticle()
{
    QString body;
    for (int i = 0; i < 4'000; ++i)
        body += QStringLiteral("<p>Paragraph %1 of a very long article about revision.</p>").arg(i);
    return body;
}

// Four tables one inside another, the innermost holding `words` words in
// rows of a few cells.
QString wordsInNestedTables(int words)
{
    QString cells;
    for (int i = 0; i < words / 40; ++i)
        cells += QStringLiteral("<tr><td>%1</td><td>%1</td></tr>")
                     .arg(QStringLiteral("revise ").repeated(20).trimmed());
    return QStringLiteral("<table border=1><tr><td>").repeated(3) + "<table border=1>" + cells + "</table>" +
           QStringLiteral("</td></tr></table>").repeated(3);
}

// One tag of 45,000 distinct attributes, well within the cut.
QString manyAttributes()
{
    QString attributes;
    for (int i = 0; i < 45'000; ++i)
        attributes += QStringLiteral(" a%1").arg(i, 0, 36);
    return "<p" + attributes + ">One paragraph</p>";
}

// The time a body may take to be shown: a second, two for the heavy
// bodies that are cut.
constexpr qint64 kBoundMs = 1000;
constexpr qint64 kHeavyBoundMs = 2000;

struct Shape {
    const char *name;
    QString body;
    qint64 boundMs = kBoundMs;
};

// Ten tables two deep, then a numbered list of 30,000 items.
QString tablesThenAList()
{
    const QString twoDeep = QStringLiteral("<table><tr><td><table><tr><td>a</td></tr></table></td></tr></table>");
    return twoDeep.repeated(10) + "<ol>" + QStringLiteral("<li>item").repeated(30'000) + "</ol>";
}

// 200 rows of 16 cells, each spanning as `span` says.
QString spannedCells(const QString &span)
{
    return "<table border=1>" + ("<tr>" + QStringLiteral("<td %1>a</td>").arg(span).repeated(16) + "</tr>").repeated(200) +
           "</table>";
}

QList<Shape> shapes()
{
    return {
        {"a body of 2,000,000 characters", longBody(), kHeavyBoundMs},
        {"tables nested 200 deep", deepTables()},
        {"one table row of 25,000 cells",
         filled(QStringLiteral("<table border=1><tr>"), QStringLiteral("<td>a</td>"), QStringLiteral("</tr></table>"))},
        {"tables 4 deep full of cells", fourDeepTables(), kHeavyBoundMs},
        {"a table of 12,600 rows",
         filled(QStringLiteral("<table border=1>"), QStringLiteral("<tr><td>1</td></tr>"), QStringLiteral("</table>"))},
        {"30,000 short paragraphs", filled({}, QStringLiteral("<p>a</p>"), {})},
        {"60,000 unclosed paragraphs", filled({}, QStringLiteral("<p>a"), {})},
        {"40,000 list items", filled(QStringLiteral("<ul>"), QStringLiteral("<li>a"), QStringLiteral("</ul>"))},
        {"60,000 line breaks", filled({}, QStringLiteral("a<br>"), {})},
        {"30,000 blocks", filled({}, QStringLiteral("<div>a</div>"), {})},
        {"one paragraph of 120,000 words", filled({}, QStringLiteral("a "), {})},
        {"30,000 headings", filled({}, QStringLiteral("<h3>a</h3>"), {})},
        {"20 paragraphs with margins of 10,000,000 px",
         QStringLiteral("<p style=\"margin-top:10000000px\">Far apart, if the margins were kept.</p>").repeated(20)},
        {"20 paragraphs with huge line heights",
         QStringLiteral("<p style=\"line-height:10000000px\">Tall, if the lines were kept.</p>").repeated(20)},
        {"a style sheet of 40,000 rules over 8,000 spans", styledSpans()},
        {"100 rows with colspan=100000",
         "<table border=1>" + QStringLiteral("<tr><td colspan=100000>a</td></tr>").repeated(100) + "</table>"},
        {"preformatted text of 500,000 lines", "<pre>" + QStringLiteral("a\n").repeated(500'000) + "</pre>"},
        {"200,000 combining marks", "<p>a" + QString(200'000, QChar(0x0301)) + "</p>"},
        {"nobr over 900 KB", "<nobr>" + QStringLiteral("word ").repeated(180'000) + "</nobr>"},
        {"100,000 emoji joined by zero-width joiners", QStringLiteral("\U0001F469\u200D").repeated(100'000)},
        {"bold nested 80,000 deep", QStringLiteral("<b>").repeated(80'000) + "Deepest words"},
        {"lists nested 20,000 deep", QStringLiteral("<ul><li>a").repeated(20'000) + "Deepest item"},
        {"a list 24 deep holding 240,000 characters",
         QStringLiteral("<ul><li>a").repeated(24) + filled({}, QStringLiteral("word "), {})},
        {"quotes 24 deep holding 240,000 characters",
         QStringLiteral("<blockquote>").repeated(24) + filled({}, QStringLiteral("word "), {})},
        {"one preformatted line of 240,000 characters", filled(QStringLiteral("<pre>"), QStringLiteral("word "), QStringLiteral("</pre>"))},
        {"one preformatted word of 240,000 characters", filled(QStringLiteral("<pre>"), QStringLiteral("w"), QStringLiteral("</pre>"))},
        {"240,000 circled ideographs (U+3297)", "<p>" + QString(240'000, QChar(0x3297)) + "</p>", kHeavyBoundMs},
        {"80,000 keycaps", "<p>" + QStringLiteral("#\uFE0F\u20E3").repeated(80'000) + "</p>", kHeavyBoundMs},
        {"48,000 words in 4 nested tables", wordsInNestedTables(48'000), kHeavyBoundMs},
        {"ten 2-deep tables, then a list of 30,000 items", tablesThenAList(), kHeavyBoundMs},
        {"200 rows of 16 cells, colspan=16 rowspan=16", spannedCells(QStringLiteral("colspan=16 rowspan=16")), kHeavyBoundMs},
        {"200 rows of 16 cells, rowspan=16", spannedCells(QStringLiteral("rowspan=16")), kHeavyBoundMs},
        {"200 rows of 16 cells, colspan=16", spannedCells(QStringLiteral("colspan=16")), kHeavyBoundMs},
        {"240,000 x U+3030", "<p>" + QString(240'000, QChar(0x3030)) + "</p>", kHeavyBoundMs},
        {"240,000 of U+3299 U+303D U+1F321 U+1F170",
         "<p>" + QStringLiteral("\u3299\u303D\U0001F321\U0001F170").repeated(40'000) + "</p>", kHeavyBoundMs},
        {"80,000 keycaps without U+FE0F", "<p>" + QStringLiteral("#\u20E3 ").repeated(80'000) + "</p>", kHeavyBoundMs},
        {"240,000 x U+FDD0", "<p>x" + QString(240'000, QChar(0xFDD0)) + "</p>"},
        {"one tag of 45,000 attributes", manyAttributes()},
        {"41,000 <b> then 31,000 stray </q>",
         QStringLiteral("<b>").repeated(41'000) + "Bold words" + QStringLiteral("</q>").repeated(31'000)},
        {"the ordinary article of 4,000 paragraphs", ordinaryArticle()},
        {"150 lines of star ratings (★★★★☆ Review)",
         "<p>" + QStringLiteral("\u2605\u2605\u2605\u2605\u2606 Review<br>").repeated(150) + "</p>"},
        {"trade-mark symbols (Tavimo© × 700, ™, ®)",
         "<p>" + QStringLiteral("Tavimo\u00A9 ").repeated(700) + QStringLiteral("Quillora\u2122 Tavimo\u00AE</p>")},
        {"Burmese text, 3,000 words with their marks",
         "<p>" + QStringLiteral("\u1019\u103B\u103E\u1031\u102C\u103A\u101C\u1004\u1037\u103A ").repeated(3'000) + "</p>"},
        {"Hebrew with cantillation, 3,000 words",
         "<p>" + QStringLiteral("\u05E9\u05BC\u05C1\u05B8\u05BD\u05A3\u05D4 \u05D5\u05B7\u05BD\u05D9\u05B0\u05D4\u05B4\u05D9 ").repeated(1'500) + "</p>"},
        {"30,000 inline runs (<b>x</b>)", QStringLiteral("<b>x</b>").repeated(30'000)},
    };
}

struct Shown {
    qint64 ms = -1;     // from opening the page to the body painted
    bool cut = false;   // ends with the cut note
    qint64 heldMs = 0;  // the longest the window's thread did not answer
    // The longest the window's thread did not answer from a resize to the
    // smallest window, and then to a full screen, until the body was laid
    // out again and painted.
    qint64 narrowedMs = -1;
    qint64 widenedMs = -1;
};

// Resizes the window to `size` and waits until the body is laid out at its
// new width and painted; answers the longest the window was held.
qint64 resizeAndWait(QMainWindow &window, ui::SafeHtmlView *body, const QSize &size)
{
    QElapsedTimer clock;
    clock.start();
    qint64 held = 0;
    QElapsedTimer turn;
    turn.start();
    window.resize(size);
    QApplication::processEvents();
    held = turn.elapsed();
    while (!body->isSettled() && clock.elapsed() < 600'000) {
        turn.restart();
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        held = std::max(held, turn.elapsed());
    }
    turn.restart();
    window.repaint();
    return std::max(held, turn.elapsed());
}

// Opens an article page with `content` in a window and waits until its body
// is laid out and painted once.
Shown showArticle(const QString &content)
{
    QJsonObject json = blogPostJson(1, QStringLiteral("Hostile article"));
    json.insert(QStringLiteral("content"), content);
    const BlogPost post = blogPost(json);
    Shown shown;
    QElapsedTimer clock;
    clock.start();
    NavigatorWindow frame(new BlogPostDetailScreen(post));
    auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>(QStringLiteral("postBody"));
    shown.heldMs = clock.elapsed();
    while (body && !body->isShown() && clock.elapsed() < 600'000) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        shown.heldMs = std::max(shown.heldMs, turn.elapsed());
    }
    if (!body || !body->isShown())
        return shown;
    QElapsedTimer paint;
    paint.start();
    QApplication::processEvents();
    frame.window.repaint();
    shown.heldMs = std::max(shown.heldMs, paint.elapsed());
    shown.ms = clock.elapsed();
    shown.cut = body->document()->lastBlock().text() == ui::kCutNote;
    shown.narrowedMs = resizeAndWait(frame.window, body, QSize(800, 480));
    shown.widenedMs = resizeAndWait(frame.window, body, QSize(1920, 1080));
    return shown;
}

// Waits `ms` with the window answering.
void spend(qint64 ms)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

BlogPost postOf(const QString &title, const QString &content)
{
    QJsonObject json = blogPostJson(1, title);
    json.insert(QStringLiteral("content"), content);
    return blogPost(json);
}

// A reader who leaves a heavy article 150 ms after opening it, while it is
// read or laid out, and opens a light one: the time from opening the light one to
// its body shown and painted, -1 when it never showed.
qint64 lightAfterHeavyMs(const QString &heavy)
{
    NavigatorWindow frame(new BlogPostDetailScreen(postOf(QStringLiteral("First article"), QStringLiteral("<p>a</p>"))));
    frame.nav->push(new BlogPostDetailScreen(postOf(QStringLiteral("Heavy article"), heavy)));
    spend(150);
    frame.nav->pop();
    QElapsedTimer clock;
    clock.start();
    frame.nav->push(new BlogPostDetailScreen(postOf(QStringLiteral("Light article"), QStringLiteral("<p>A short note.</p>"))));
    auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>(QStringLiteral("postBody"));
    while (!body->isShown() && clock.elapsed() < 600'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!body->isShown())
        return -1;
    QApplication::processEvents();
    frame.window.repaint();
    return clock.elapsed();
}

// In a process of its own: opens a heavy article, and 150 ms later, while
// it is read or laid out, ends as the application does with its window still open.
int quitInMidLayout(const QString &heavy)
{
    auto *frame = new NavigatorWindow(new BlogPostDetailScreen(postOf(QStringLiteral("Heavy article"), heavy)));
    Q_UNUSED(frame); // open until the process ends, as a window is at quitting
    spend(150);
    std::printf("quitting\n");
    std::fflush(stdout);
    return 0;
}

// The time from the moment a process of this bench quits, in mid-layout of
// `heavy`, to its end; -1 when it did not end within a minute.
qint64 exitInMidLayoutMs(const char *self, const char *heavy)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--quit-in-mid-layout"), QString::fromUtf8(heavy)});
    QElapsedTimer clock;
    while (child.waitForReadyRead(60'000)) {
        if (child.readAll().contains("quitting")) {
            clock.start();
            break;
        }
    }
    if (!clock.isValid() || !child.waitForFinished(60'000))
        return -1;
    return clock.elapsed();
}

// Prints a row of a time and its bound, saying whether it is over.
bool printBounded(const QString &name, qint64 ms, qint64 boundMs)
{
    const bool within = ms >= 0 && ms <= boundMs;
    std::printf("%-62s %8lld ms  bound %5lld ms%s\n", qPrintable(name), static_cast<long long>(ms),
                static_cast<long long>(boundMs), within ? "" : "  OVER BOUND");
    std::fflush(stdout);
    return within;
}

// A reader who goes back as soon as a page opens, `pages` times: the
// processor time the program spends from the first opening to a second
// after the last page closed. A body no longer wanted is not read on.
qint64 abandonedPagesCpuMs(const QString &content, int pages)
{
    QJsonObject json = blogPostJson(1, QStringLiteral("Abandoned article"));
    json.insert(QStringLiteral("content"), content);
    const BlogPost post = blogPost(json);
    const std::clock_t start = std::clock();
    for (int i = 0; i < pages; ++i) {
        NavigatorWindow frame(new BlogPostDetailScreen(post));
        QApplication::processEvents();
    }
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}

// A reader who drags the window's edge for 15 s, the width changing every
// 150 ms, over the ordinary article of a post opened from the dashboard:
// the most threads laying out at once, and the resident memory once the body
// was shown, at the peak and 5 s after the last resize.
void resizeStorm()
{
    QJsonObject json = blogPostJson(1, QStringLiteral("Resized article"));
    const QString article = formattedArticle();
    json.insert(QStringLiteral("content"), article);
    NavigatorWindow frame(new LatestPostDetailScreen(blogPost(json)));
    auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>(QStringLiteral("postBody"));
    const auto waitSettled = [body] {
        QElapsedTimer limit;
        limit.start();
        while (!body->isSettled() && limit.elapsed() < 60'000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    waitSettled();
    frame.window.repaint();
    const qint64 shown = PeakMemory::resident();
    // Beside the window's own.
    int mostThreads = threadsBesideThePool() - 1;
    const PeakMemory peak;
    QElapsedTimer storm;
    storm.start();
    for (int step = 0; storm.elapsed() < 15'000; ++step) {
        frame.window.resize(900 + step * 137 % 900, 768);
        QElapsedTimer turn;
        turn.start();
        while (turn.elapsed() < 150)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        mostThreads = std::max(mostThreads, threadsBesideThePool() - 1);
    }
    QElapsedTimer rest;
    rest.start();
    while (rest.elapsed() < 5'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 rested = PeakMemory::resident();
    waitSettled();
    std::printf("resize storm, 15 s of width changes every 150 ms over the ordinary article of 5,000 formatted "
                "phrases (%lld characters): at most %d layout threads at once; resident memory %lld MB when shown, "
                "%lld MB at the peak, %lld MB after 5 s of rest\n",
                static_cast<long long>(article.size()), mostThreads,
                static_cast<long long>(shown >> 20), static_cast<long long>(peak.peak() >> 20),
                static_cast<long long>(rested >> 20));
    std::fflush(stdout);
}

QJsonArray manyPosts()
{
    QJsonArray posts;
    for (int i = 1; i <= kPosts; ++i) {
        QJsonObject post = blogPostJson(i, QStringLiteral("Article %1 of the long page").arg(i));
        post.insert(QStringLiteral("excerpt"), QStringLiteral("<p>What to revise in week %1 &amp; why.</p>").arg(i));
        posts.append(post);
    }
    return posts;
}

// The time to decode the answer alone: JSON and the page's records.
qint64 decodePage(const QJsonObject &page)
{
    const QByteArray bytes = QJsonDocument(page).toJson(QJsonDocument::Compact);
    QElapsedTimer clock;
    clock.start();
    const auto decoded = BlogPostPage::fromJson(QJsonDocument::fromJson(bytes).object());
    return decoded && decoded->posts.size() == kPosts ? clock.elapsed() : -1;
}

// The time from the answer leaving the server to the list showing its
// count and cards, painted; -1 when it never showed them.
qint64 showLongList(CommunityWorld &world, const QJsonObject &page, int &builtCards)
{
    world.backend.on("GET", kBlogCategories, FakeBackend::json(200, QJsonArray{}));
    world.backend.on("GET", kBlogPosts, FakeBackend::json(200, page));
    QElapsedTimer clock;
    QObject::connect(&world.backend, &FakeBackend::requestReceived, [&clock](const FakeBackend::Request &request) {
        if (request.route == kBlogPosts)
            clock.start();
    });
    NavigatorWindow frame(new BlogScreen);
    auto *count = frame.nav->top()->findChild<QLabel *>(QStringLiteral("blogCount"));
    const QString shown = QString::number(kPosts) + QStringLiteral(" articles");
    QElapsedTimer limit;
    limit.start();
    while (count->text() != shown && limit.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (count->text() != shown)
        return -1;
    frame.window.repaint();
    const qint64 ms = clock.elapsed();
    builtCards = frame.nav->top()->findChild<ui::LazyColumn *>()->builtCount();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CommunityWorld world;
    if (argc > 2 && qstrcmp(argv[1], "--quit-in-mid-layout") == 0) {
        for (const Shape &shape : shapes())
            if (QString::fromUtf8(shape.name) == QString::fromUtf8(argv[2]))
                return quitInMidLayout(shape.body);
        return 1;
    }

    // Once before measuring, so that fonts and styles are loaded.
    showArticle(QStringLiteral("<p>Warm-up</p>"));

    bool shownAll = true;
    int overBound = 0;
    std::printf("%-50s %12s %10s %8s %6s %12s %14s %14s\n", "article body", "characters", "shown ms", "bound",
                "shown", "window held", "held narrowed", "held widened");
    // Given words, only the bodies whose names hold them are measured.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Shape &shape : shapes()) {
        if (!only.isEmpty() && !QString::fromUtf8(shape.name).contains(only))
            continue;
        const Shown shown = showArticle(shape.body);
        const bool within = shown.ms >= 0 && shown.ms <= shape.boundMs;
        overBound += !within;
        std::printf("%-50s %12lld %10lld %8lld %6s %9lld ms %11lld ms %11lld ms%s\n", shape.name,
                    static_cast<long long>(shape.body.size()), static_cast<long long>(shown.ms),
                    static_cast<long long>(shape.boundMs), shown.cut ? "cut" : "whole", static_cast<long long>(shown.heldMs),
                    static_cast<long long>(shown.narrowedMs), static_cast<long long>(shown.widenedMs),
                    within ? "" : "  OVER BOUND");
        std::fflush(stdout);
        shownAll = shownAll && shown.ms >= 0;
    }

    // A heavy body no longer wanted gives way at its next step.
    const char *heavies[] = {"ten 2-deep tables, then a list of 30,000 items", "240,000 circled ideographs (U+3297)",
                             "200 rows of 16 cells, colspan=16 rowspan=16", "a body of 2,000,000 characters"};
    for (const char *heavy : heavies) {
        if (!only.isEmpty() && !QStringLiteral("heavy body left for a light one").contains(only))
            break;
        QString body;
        for (const Shape &shape : shapes())
            if (qstrcmp(shape.name, heavy) == 0)
                body = shape.body;
        overBound += !printBounded(QStringLiteral("heavy body left for a light one (%1): light shown").arg(QLatin1String(heavy)),
                                   lightAfterHeavyMs(body), kBoundMs);
        overBound += !printBounded(QStringLiteral("quit in mid-layout (%1): exit").arg(QLatin1String(heavy)),
                                   exitInMidLayoutMs(argv[0], heavy), kBoundMs);
    }
    std::printf("%d rows over their bound\n", overBound);
    std::fflush(stdout);

    if (only.isEmpty() || QStringLiteral("resize storm").contains(only))
        resizeStorm();

    constexpr int kAbandoned = 16;
    const qint64 oneLineCpuMs = abandonedPagesCpuMs(QStringLiteral("<p>One line</p>"), kAbandoned);
    std::printf("%d pages of the 2,000,000-character body opened and closed at once: %lld ms of processor time "
                "up to a second after (%lld ms with a one-line body)\n",
                kAbandoned, static_cast<long long>(abandonedPagesCpuMs(longBody(), kAbandoned)),
                static_cast<long long>(oneLineCpuMs));
    std::fflush(stdout);

    const QJsonObject page = blogPageJson(manyPosts(), 1, 2);
    int built = 0;
    const qint64 listMs = showLongList(world, page, built);
    const qint64 decodeMs = decodePage(page);
    std::printf("blog list page of %d posts: shown in %lld ms from the answer, of which %lld ms decoding it; "
                "the list's own part %lld ms (%d items built)\n",
                kPosts, static_cast<long long>(listMs), static_cast<long long>(decodeMs),
                static_cast<long long>(listMs - decodeMs), built);
    return !shownAll || listMs < 0 || decodeMs < 0 ? 1 : 0;
}
