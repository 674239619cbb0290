/*
 * Drives the blog list through its real widgets against scripted backend answers, then checks what
 * is visible and which queries went out. Answers must be registered before a Blog is constructed,
 * because the screen is already loading when its constructor returns. Results arrive through the
 * event loop, so the tests wait with the QTRY macros and use plain compares only for state that is
 * already settled. Widgets are found by object name, which makes those names a contract between
 * the screen and these tests.
 */
#include "community/blog_list_screen.h"
#include "community/blog_post_card.h"
#include "community/blog_post_screen.h"
#include "blog_screen_fixture.h"
#include "community_test_case.h"
#include "ui/elided_label.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

// A button's text as the learner sees it (and a screen reader reads it),
// with the "&" of a keyboard shortcut taken out.
QString shownText(QAbstractButton *button)
{
    // The accessible name drops the shortcut marker and turns a doubled ampersand into one, so a
    // button holding "Tips && Tricks" reads "Tips & Tricks". QAbstractButton::text() would return
    // the raw doubled form.
    return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
}

// A window with the list at the bottom of its navigator, plus lookups that start from whichever
// page is on top at the time of the call.
struct Blog {
    NavigatorWindow frame{new BlogScreen};
    // The cast gives null while an article page is on top, so the helpers below may be used only
    // while the list is the top page.
    BlogScreen *screen() const { return qobject_cast<BlogScreen *>(frame.nav->top()); }
    template <typename T = QWidget>
    T *find(const char *name) const { return screen()->findChild<T *>(name); }
    // A widget that was never built counts as not showing, the same as a hidden one. Scrolling has
    // no effect here: isVisible() stays true for a widget moved outside the viewport.
    bool showing(const char *name) const
    {
        QWidget *w = find(name);
        return w && w->isVisible();
    }
    // Follows the order of the widget tree, not the position on screen, and leaves out cards that
    // exist but are hidden.
    QStringList titles() const
    {
        QStringList out;
        for (BlogPostCard *card : screen()->findChildren<BlogPostCard *>())
            if (card->isVisible())
                out << card->post().title;
        return out;
    }
    QStringList chips() const
    {
        QStringList out;
        for (QPushButton *chip : screen()->findChildren<QPushButton *>("blogChip"))
            if (chip->isVisible())
                out << shownText(chip);
        return out;
    }
    QString count() const { return find<QLabel>("blogCount")->text(); }
    void click(const char *name) const { QTest::mouseClick(find(name), Qt::LeftButton); }
    // Returns right after the click, so the loop never goes on over its list of chips once the
    // click handlers have run.
    void clickChip(const QString &text) const
    {
        for (QPushButton *chip : screen()->findChildren<QPushButton *>("blogChip"))
            if (chip->isVisible() && shownText(chip) == text)
                return QTest::mouseClick(chip, Qt::LeftButton);
        // QFAIL records the failure and returns from this helper only; the calling test carries on
        // with its next line.
        QFAIL("no such chip");
    }
    // Typing alone submits nothing, so the Return key is what starts the search. With an empty
    // text no characters are typed and Return submits the cleared field.
    void search(const QString &text) const
    {
        auto *field = find<QLineEdit>("blogSearchField");
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

} // namespace

// Answers queued with once() are handed out one per request in the order they were queued,
// whatever the query says. An answer set with on() keeps serving until another on() replaces it.
class TestBlogScreen : public CommunityTestCase {
    Q_OBJECT

    QStringList queries() const
    {
        // Holds the whole history of post requests, so comparing the full list also proves that no
        // extra request was made. Category requests are not included.
        QStringList out;
        for (const FakeBackend::Request &r : w->backend.requestsTo("GET", kBlogPosts))
            out << r.query;
        return out;
    }

private slots:
    void firstPageShowsItsCardsTheChipsAndLoadMore()
    {
        QJsonArray posts = blogPostsJson(1, 2);
        QJsonObject tip = blogPostJson(3, "Post_UTME screening", "post_utme");
        tip.insert("excerpt", "<p>Maths &amp; English</p>");
        tip.insert("reading_time", 7);
        posts << tip;
        // The 200 ms delay keeps the first page pending while the loading state is checked below.
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(posts, 1, 3), 200ms));
        w->backend.on("GET", kBlogCategories, FakeBackend::json(200, QJsonArray{"jamb", "exam update"}));
        Blog blog;
        QCOMPARE(blog.count(), QStringLiteral("Loading..."));
        QVERIFY(blog.showing("blogLoading"));
        QVERIFY(!blog.showing("blogLoadMore"));
        QTRY_COMPARE(blog.count(), QStringLiteral("3 articles"));
        QCOMPARE(blog.titles(), (QStringList{"Article 1", "Article 2", "Post_UTME screening"}));
        // The chips come from a request of their own, so they need a separate wait after the
        // articles have appeared.
        QTRY_COMPARE(blog.chips(), (QStringList{"All", "jamb", "exam update"}));
        QVERIFY(blog.showing("blogLoadMore"));
        QVERIFY(!blog.showing("blogClearFilters"));
        QCOMPARE(queries(), QStringList{"page=1"});
        // The blog asks without a token.
        QVERIFY(w->backend.requestsTo("GET", kBlogPosts).first().header("authorization").isEmpty());

        // The last card is the tip added above. Its category "post_utme" is shown as "POST UTME",
        // while the underscore in its title stays as it is.
        BlogPostCard *card = blog.screen()->findChildren<BlogPostCard *>().last();
        QCOMPARE(card->findChild<QLabel *>("blogCardCategory")->text(), QStringLiteral("POST UTME"));
        QCOMPARE(card->findChild<ui::ElidedLabel *>("blogCardExcerpt")->text(), QStringLiteral("Maths & English"));
        QCOMPARE(card->findChild<ui::ElidedLabel *>("blogCardDate")->text(), QStringLiteral("Jun 15, 2026"));
        QCOMPARE(card->findChild<QLabel *>("blogCardReadingTime")->text(), QStringLiteral("7 min"));
        // An article without an excerpt leaves the line out.
        QVERIFY(!blog.screen()->findChildren<BlogPostCard *>().first()->findChild<QWidget *>("blogCardExcerpt"));
    }

    void categoryWithAnAmpersandIsShownAndSentAsItStands()
    {
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 1))));
        w->backend.on("GET", kBlogCategories, FakeBackend::json(200, QJsonArray{"Tips & Tricks"}));
        Blog blog;
        QTRY_COMPARE(blog.chips(), (QStringList{"All", "Tips & Tricks"}));
        blog.clickChip("Tips & Tricks");
        // The space is sent as "+" and the ampersand as "%26"; a bare "&" would end the category
        // value and start another parameter.
        QTRY_COMPARE(queries().last(), QStringLiteral("page=1&category=Tips+%26+Tricks"));
    }

    void loadMoreAppendsTheNextPageOnceUntilTheLast()
    {
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 2), 1, 3)));
        // The delay keeps page 2 in flight during the checks that follow the first press.
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(3, 5), 2, 3), 200ms));
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(6, 6), 3, 3)));
        Blog blog;
        QTRY_COMPARE(blog.count(), QStringLiteral("2 articles"));
        blog.click("blogLoadMore");
        QVERIFY(blog.screen()->isLoadingMore());
        QVERIFY(!blog.find<QPushButton>("blogLoadMore")->isEnabled());
        QVERIFY(blog.showing("blogLoadMoreSpinner"));
        // Called directly because the disabled button would not react to a click. The call has to
        // be ignored while page 2 is loading, otherwise another query would show up in the list
        // compared below.
        blog.screen()->loadMorePosts(); // a second quick press
        QTRY_COMPARE(blog.count(), QStringLiteral("5 articles"));
        QCOMPARE(queries(), (QStringList{"page=1", "page=2"}));
        blog.click("blogLoadMore");
        QTRY_COMPARE(blog.count(), QStringLiteral("6 articles"));
        QCOMPARE(blog.titles().last(), QStringLiteral("Article 6"));
        // Page 3 of 3 has arrived, and 2 + 3 + 1 articles are listed, so there is nothing further
        // to offer.
        QVERIFY(!blog.showing("blogLoadMore"));
        QCOMPARE(blog.screen()->currentPage(), 3);
    }

    void aLongPageBuildsOnlyTheCardsInView()
    {
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 2000), 1, 2)));
        Blog blog;
        QTRY_COMPARE(blog.count(), QStringLiteral("2000 articles"));
        QCOMPARE(blog.titles().first(), QStringLiteral("Article 1"));
        // Counts hidden cards too, unlike titles(), so it limits how many card widgets exist at
        // all for the 2000 articles.
        QVERIFY2(blog.screen()->findChildren<BlogPostCard *>().size() < 40,
                 qPrintable(QString::number(blog.screen()->findChildren<BlogPostCard *>().size())));
        // As scrolling alone does not change isVisible(), this holds only if the screen itself
        // hides the button or has not built it yet.
        QVERIFY(!blog.showing("blogLoadMore")); // far below the view

        auto *scroll = blog.find<QScrollArea>("blogScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(blog.titles().contains("Article 2000"));
        QTRY_VERIFY(blog.showing("blogLoadMore"));
        // The list lookup matches whole strings, so "Article 1999" does not count as "Article 1".
        QVERIFY(!blog.titles().contains("Article 1"));
        QVERIFY(blog.titles().size() < 40);
        blog.click("blogLoadMore");
        QTRY_COMPARE(queries().last(), QStringLiteral("page=2"));
    }

    void aFailedPageIsAskedForAgainNotSkipped()
    {
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 2), 1, 3)));
        w->backend.once("GET", kBlogPosts, FakeBackend::json(500, QJsonObject{}));
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(3, 4), 2, 3)));
        Blog blog;
        QTRY_COMPARE(blog.count(), QStringLiteral("2 articles"));
        blog.click("blogLoadMore");
        // The press sets the loading flag before it returns, so this wait cannot pass before the
        // request has started.
        QTRY_VERIFY(!blog.screen()->isLoadingMore());
        QCOMPARE(w->env.log.lines(), QStringList{"Error loading posts: Error fetching posts: Failed to load posts: 500"});
        QCOMPARE(blog.titles(), (QStringList{"Article 1", "Article 2"}));
        QVERIFY(!blog.screen()->isOffline());
        QVERIFY(blog.showing("blogLoadMore"));
        QVERIFY(blog.find<QPushButton>("blogLoadMore")->isEnabled());
        // The page number moves on only after a success. It stays 1 after the 500, which is why
        // the next press asks for page 2 again.
        QCOMPARE(blog.screen()->currentPage(), 1);

        blog.click("blogLoadMore");
        QTRY_COMPARE(blog.count(), QStringLiteral("4 articles"));
        QCOMPARE(queries(), (QStringList{"page=1", "page=2", "page=2"}));
    }

    void anAnswerForAnOlderFilterIsDropped()
    {
        w->backend.on("GET", kBlogCategories, FakeBackend::json(200, QJsonArray{"waec", "jamb"}));
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 3), 1, 2)));
        w->backend.once("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(10, 14, "waec"), 1, 2), 600ms));
        w->backend.once("GET", kBlogPosts,
                        FakeBackend::json(200, blogPageJson({blogPostJson(20, "JAMB only", "jamb")}, 1, 1)));
        Blog blog;
        QTRY_COMPARE(blog.chips().size(), 3);
        QTRY_COMPARE(blog.count(), QStringLiteral("3 articles"));
        blog.clickChip("waec");
        // The waec request must be out before the next chip is pressed, since the queued answers
        // go by order: otherwise the slow one could be given to the jamb query.
        QTRY_COMPARE(w->backend.count("GET", kBlogPosts), 2);
        blog.clickChip("jamb");
        QTRY_COMPARE(blog.count(), QStringLiteral("1 article"));
        // 900 ms outlasts the 600 ms delay of the waec answer, so it has come in before the checks
        // below.
        QTest::qWait(900); // the waec page arrives meanwhile
        QCOMPARE(blog.titles(), QStringList{"JAMB only"});
        QCOMPARE(blog.screen()->selectedCategory(), QStringLiteral("jamb"));
        // The jamb answer is page 1 of 1 and the dropped waec answer page 1 of 2, so a visible
        // button would mean that the late answer had changed the paging state.
        QVERIFY(!blog.showing("blogLoadMore"));
        QCOMPARE(queries(), (QStringList{"page=1", "page=1&category=waec", "page=1&category=jamb"}));
        QVERIFY(blog.showing("blogClearFilters"));

        // The three queued answers are used up by now, so the request for "All" needs one of its
        // own.
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 3), 1, 2)));
        blog.clickChip("All");
        QTRY_COMPARE(blog.count(), QStringLiteral("3 articles"));
        QCOMPARE(queries().last(), QStringLiteral("page=1"));
        QVERIFY(!blog.showing("blogClearFilters"));
    }

    void searchSendsTheSubmittedTextAndClearFiltersRemovesIt()
    {
        w->backend.on("GET", kBlogCategories, FakeBackend::json(200, QJsonArray{"waec"}));
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 2))));
        Blog blog;
        QTRY_COMPARE(blog.count(), QStringLiteral("2 articles"));
        QTRY_COMPARE(blog.chips().size(), 2);
        auto *field = blog.find<QLineEdit>("blogSearchField");
        QTest::keyClicks(field, "past q");
        // Gives a search wrongly started by typing the time to show up in the query count.
        QTest::qWait(50);
        QCOMPARE(queries().size(), 1); // typing alone searches nothing
        // The clear action follows the submitted search, not the text in the field.
        QVERIFY(!blog.find<QAction>("blogClearSearch")->isVisible());

        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson({blogPostJson(7, "Past questions")})));
        blog.search(" past & questions ");
        QTRY_COMPARE(blog.count(), QStringLiteral("1 article"));
        // The outer spaces are sent too, as the leading and trailing "+", so the text is not
        // trimmed.
        QCOMPARE(queries().last(), QStringLiteral("page=1&search=+past+%26+questions+"));
        QVERIFY(blog.find<QAction>("blogClearSearch")->isVisible());
        QVERIFY(blog.showing("blogClearFilters"));

        blog.clickChip("waec");
        QTRY_COMPARE(queries().size(), 3);
        QCOMPARE(queries().last(), QStringLiteral("page=1&search=+past+%26+questions+&category=waec"));

        // Refresh keeps the search and the chip, and reloads page 1 and the chips.
        QTRY_VERIFY(!blog.screen()->isLoading());
        // The query count reaches 3 when the request is sent, not when it is answered, hence the
        // wait for loading to end before refreshing.
        QTest::mouseClick(blog.find("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(w->backend.count("GET", kBlogCategories), 2);
        // Compared without waiting, which relies on a refresh asking for the posts no later than
        // for the chips.
        QCOMPARE(queries().size(), 4);
        QCOMPARE(queries().last(), QStringLiteral("page=1&search=+past+%26+questions+&category=waec"));
        QCOMPARE(field->text(), QStringLiteral(" past & questions "));

        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 2))));
        blog.click("blogClearFilters");
        QTRY_COMPARE(blog.count(), QStringLiteral("2 articles"));
        QCOMPARE(queries().last(), QStringLiteral("page=1"));
        QCOMPARE(field->text(), QString());
        QVERIFY(!blog.showing("blogClearFilters"));

        // Submitting an empty field removes the search.
        blog.search("x");
        QTRY_COMPARE(queries().last(), QStringLiteral("page=1&search=x"));
        blog.search("");
        // The previous query ended in "search=x", so this wait passes only once a new request
        // without the search has gone out.
        QTRY_COMPARE(queries().last(), QStringLiteral("page=1"));
        QTRY_VERIFY(!blog.screen()->isLoading());
        QVERIFY(!blog.showing("blogClearFilters"));
    }

    void offlineAtStartThenTryAgainWithTheNetworkBack()
    {
        // Must come before the Blog is built, because its first load starts in the constructor.
        w->goOffline();
        w->backend.on("GET", kBlogCategories, FakeBackend::json(200, QJsonArray{"waec"}));
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 2))));
        Blog blog;
        QTRY_VERIFY(blog.showing("blogOffline"));
        QCOMPARE(blog.count(), QStringLiteral("0 articles"));
        QCOMPARE(blog.chips(), QStringList{"All"});
        QVERIFY(!blog.showing("blogLoadMore"));
        // The answers registered above stay unused: no request reaches the backend while offline.
        QCOMPARE(w->backend.requests().size(), 0);
        QStringList texts;
        for (QLabel *label : blog.find("blogOffline")->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains("No internet connection"));
        QVERIFY(texts.contains("Please check your network and try again."));

        w->goOnline();
        QCOMPARE(blog.find<QPushButton>("blogTryAgain")->text(), QStringLiteral("Try Again"));
        blog.click("blogTryAgain");
        QTRY_COMPARE(blog.count(), QStringLiteral("2 articles"));
        // Trying again loads the chips as well as the articles, as both were missed at the start.
        QTRY_COMPARE(blog.chips(), (QStringList{"All", "waec"}));
    }

    void aFailureShowsNoArticlesOnlineAndTheOfflineViewWithTheNetworkGone()
    {
        // A status of 200 with a body that cannot be parsed counts as a failed load; with the
        // network up it leads to the empty view, not the offline one.
        w->backend.on("GET", kBlogPosts, FakeBackend::raw(200, "not json"));
        Blog blog;
        QTRY_VERIFY(blog.showing("blogEmpty"));
        QCOMPARE(blog.count(), QStringLiteral("0 articles"));
        QCOMPARE(w->env.log.lines().size(), 1);
        QVERIFY(w->env.log.lines().first().startsWith("Error loading posts: Error fetching posts: "));

        // The 800 ms delay leaves time to take the network away while the refresh is still in
        // flight; the wait below makes sure that the request is already out.
        w->backend.on("GET", kBlogPosts, FakeBackend::raw(200, "not json", 800ms));
        QTest::mouseClick(blog.find("refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(w->backend.count("GET", kBlogPosts), 2);
        w->goOffline();
        QTRY_VERIFY(blog.showing("blogOffline"));
    }

    void tappingACardOpensItsArticleAndBackReturns()
    {
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(blogPostsJson(1, 3))));
        Blog blog;
        QTRY_COMPARE(blog.titles().size(), 3);
        // Kept in a variable because screen() gives null while the article is on top.
        BlogScreen *list = blog.screen();
        QTest::mouseClick(list->findChildren<BlogPostCard *>().at(1), Qt::LeftButton, {}, QPoint(30, 30));
        // Read without a wait, so the tap has to open the article before the click returns.
        auto *page = qobject_cast<BlogPostDetailScreen *>(blog.frame.nav->top());
        QVERIFY(page);
        QCOMPARE(page->post().title, QStringLiteral("Article 2"));
        QTest::mouseClick(page->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        // The same object must come back: the list stays alive under the article and is not
        // rebuilt.
        QCOMPARE(blog.screen(), list);
        QCOMPARE(w->backend.count("GET", kBlogPosts), 1); // no reload on return
        QTest::mouseClick(list->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        // Back on the bottom page removes nothing, so the navigator keeps its one page.
        QCOMPARE(blog.frame.nav->depth(), 1);
    }

    void screenshot()
    {
        QJsonArray posts;
        const char *categories[] = {"jamb", "waec", "exam update", "study_tips"};
        for (int i = 0; i < 4; ++i) {
            QJsonObject post = blogPostJson(i + 1, QStringLiteral("How to prepare for the %1 examination this year").arg(categories[i]),
                                            categories[i]);
            post.insert("excerpt", "<p>Practise with a clock, read every question twice and come back to the hardest "
                                   "ones at the end. Our guide walks you through a full week of revision.</p>");
            post.insert("reading_time", 4 + i);
            posts << post;
        }
        w->backend.on("GET", kBlogPosts, FakeBackend::json(200, blogPageJson(posts, 1, 2)));
        w->backend.on("GET", kBlogCategories,
                      FakeBackend::json(200, QJsonArray{"jamb", "waec", "neco", "post-utme", "exam update"}));
        Blog blog;
        QTRY_COMPARE(blog.titles().size(), 4);
        // Five categories plus "All" make six chips.
        QTRY_COMPARE(blog.chips().size(), 6);
        // Lets pending layout and paint events run before the window is grabbed.
        QTest::qWait(50);
        QVERIFY(blog.frame.window.grab().save(QDir::temp().filePath("blog_list.png")));
        w->goOffline();
        // Unlike a failed load of a further page, a refresh while offline replaces the articles
        // already listed with the offline view.
        blog.screen()->refreshBlog();
        QTRY_VERIFY(blog.showing("blogOffline"));
        QTest::qWait(50);
        QVERIFY(blog.frame.window.grab().save(QDir::temp().filePath("blog_list_offline.png")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestBlogScreen)
#include "tst_blog_screen.moc"
