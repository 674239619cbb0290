// The news pages under hostile or heavy answers. Prints the time from
// opening an article page to its first full paint for a body of 2,000,000
// characters and for a body of tables nested 200 deep, and the time from the
// answer of a page of 10,000 posts to the blog list showing it, painted,
// beside the time to decode that answer alone, which the list's own part
// leaves out.
#include "community/blog_list_screen.h"
#include "community/blog_post_screen.h"
#include "community/blog_screen_fixture.h"
#include "community/community_world.h"
#include "ui/lazy_column.h"
#include "ui/safe_html_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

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

// Opens an article page with `content` in a window and waits until it is
// laid out and painted once.
qint64 showArticle(const QString &content)
{
    QJsonObject json = blogPostJson(1, QStringLiteral("Hostile article"));
    json.insert(QStringLiteral("content"), content);
    const BlogPost post = blogPost(json);
    QElapsedTimer clock;
    clock.start();
    {
        NavigatorWindow frame(new BlogPostDetailScreen(post));
        QApplication::processEvents();
        frame.window.repaint();
        const qint64 ms = clock.elapsed();
        if (!frame.nav->top()->findChild<ui::SafeHtmlView *>(QStringLiteral("postBody")))
            return -1;
        return ms;
    }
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

    // Once before measuring, so that fonts and styles are loaded.
    showArticle(QStringLiteral("<p>Warm-up</p>"));

    const qint64 longMs = showArticle(longBody());
    std::printf("article body of %d characters: shown in %lld ms\n", kLongBody, static_cast<long long>(longMs));
    const qint64 deepMs = showArticle(deepTables());
    std::printf("article body of tables nested %d deep: shown in %lld ms\n", kTableDepth,
                static_cast<long long>(deepMs));

    const QJsonObject page = blogPageJson(manyPosts(), 1, 2);
    int built = 0;
    const qint64 listMs = showLongList(world, page, built);
    const qint64 decodeMs = decodePage(page);
    std::printf("blog list page of %d posts: shown in %lld ms from the answer, of which %lld ms decoding it; "
                "the list's own part %lld ms (%d items built)\n",
                kPosts, static_cast<long long>(listMs), static_cast<long long>(decodeMs),
                static_cast<long long>(listMs - decodeMs), built);
    return longMs < 0 || deepMs < 0 || listMs < 0 || decodeMs < 0 ? 1 : 0;
}
