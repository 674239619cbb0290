/*
 * Drives the latest-posts section against a scripted backend and checks what a user would see:
 * spinner, cards, empty view or offline view. A test registers its reply for the posts route
 * before it builds a Panel, because creating the section already starts the load. Answers arrive
 * through the event loop, so results are awaited with the QTRY macros and then read back through
 * widget object names. The backend, the log and the network switch are all reached through `w`,
 * which comes with the shared test base.
 */
#include "community/blog_format.h"
#include "community/latest_posts_section.h"
#include "ui/elided_label.h"
#include "community_test_case.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;
using tavimo::ui::ElidedLabel;

namespace {
const QString kPosts = QStringLiteral("/v1/blog/posts");

QJsonObject post(int id, const QString &title, const QString &category, const QString &publishedAt,
                 const QString &excerpt = QString())
{
    QJsonObject o{{"id", id}, {"title", title}, {"category", category}, {"published_at", publishedAt}};
    // A null excerpt, the default, leaves the key out of the object; an empty but non-null string
    // would still be sent.
    if (!excerpt.isNull())
        o.insert("excerpt", excerpt);
    return o;
}

// The answer claims three pages whatever it holds, so a section that went on to further pages
// would have a reason to ask for them.
QJsonObject pageOf(const QJsonArray &posts)
{
    return QJsonObject{{"data", posts}, {"current_page", 1}, {"last_page", 3}};
}

// Ids start at 101 while titles start at 1, so an id cannot be mistaken for a position:
// numbered(3) gives 101, 102 and 103 for "Article 1" to "Article 3".
QJsonArray numbered(int count)
{
    QJsonArray posts;
    for (int i = 1; i <= count; ++i)
        posts << post(100 + i, QStringLiteral("Article %1").arg(i), "jamb", "2026-06-15T08:00:00");
    return posts;
}

// The section as the dashboard's news panel holds it: 260 wide.
struct Panel {
    QWidget frame;
    // The frame owns the section once the layout has taken it. This pointer only observes it, so
    // Panel needs no destructor of its own.
    QPointer<LatestPostsSection> section;
    Panel()
    {
        frame.setFixedWidth(260);
        frame.setStyleSheet(QStringLiteral("background: #FAFAFA;"));
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(12, 12, 12, 12);
        section = new LatestPostsSection;
        layout->addWidget(section);
        layout->addStretch(1);
        // isVisible() is true only when every ancestor is shown too, so without this showing(),
        // cards() and labels() would find nothing.
        frame.show();
    }
    QWidget *view(const char *name) const { return section->findChild<QWidget *>(name); }
    // A view that does not exist counts as not showing, so a check holds whether the section hides
    // a view or deletes it.
    bool showing(const char *name) const
    {
        QWidget *w = view(name);
        return w && w->isVisible();
    }
    // Hidden cards are still children of the section, so they are filtered out here. The order is
    // that of the child list, which titles() and the tests that pick a card by index take for the
    // display order.
    QList<LatestPostCard *> cards() const
    {
        QList<LatestPostCard *> visible;
        for (LatestPostCard *card : section->findChildren<LatestPostCard *>()) {
            if (card->isVisible())
                visible << card;
        }
        return visible;
    }
    QStringList titles() const
    {
        QStringList t;
        for (LatestPostCard *card : cards())
            t << card->findChild<ElidedLabel *>("latestPostTitle")->text();
        return t;
    }
    // Takes only visible labels, so that a message sitting in a hidden view cannot satisfy a
    // contains() check.
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel *label : section->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }
};
} // namespace

class TestLatestPostsSection : public CommunityTestCase {
    Q_OBJECT

private slots:
    void showsASpinnerThenTheFirstFiveInTheBackendsOrder()
    {
        // The delay keeps the request open while the loading checks below run.
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(15)), 300ms));
        Panel panel;
        QVERIFY(panel.section->isLoading());
        QVERIFY(panel.showing("latestPostsLoading"));
        QTRY_VERIFY(!panel.section->isLoading());
        QVERIFY(!panel.view("latestPostsLoading") || !panel.showing("latestPostsLoading"));
        QCOMPARE(panel.titles(),
                 QStringList({"Article 1", "Article 2", "Article 3", "Article 4", "Article 5"}));
        // Fifteen posts came and five are shown, all from a single request for the first page.
        QCOMPARE(w->backend.count("GET", kPosts), 1);
        QCOMPARE(w->backend.requests().first().query, QStringLiteral("page=1"));
    }

    void aShortPageShowsAllItsArticles()
    {
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(3))));
        Panel panel;
        QTRY_COMPARE(panel.cards().size(), 3);
    }

    void anEmptyPageShowsNoPostsAvailable()
    {
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf({})));
        Panel panel;
        QTRY_VERIFY(panel.showing("latestPostsEmpty"));
        QVERIFY(panel.labels().contains("No posts available"));
        QVERIFY(panel.cards().isEmpty());
    }

    void aBackendErrorIsLoggedAndShowsTheEmptyView()
    {
        w->backend.on("GET", kPosts, FakeBackend::json(500, QJsonObject{{"message", "boom"}}));
        Panel panel;
        QTRY_VERIFY(panel.showing("latestPostsEmpty"));
        // The log line carries the status 500 and not the "boom" of the reply's body.
        QCOMPARE(w->env.log.lines(),
                 QStringList{"Error fetching latest posts: Error fetching posts: Failed to load posts: 500"});
        // With the network still up, a backend error must not pass for being offline.
        QVERIFY(!panel.section->isOffline());
    }

    void aFailureWithTheNetworkGoneShowsTheOfflineView()
    {
        // Long enough that the network is gone before the answer, however busy the machine.
        w->backend.on("GET", kPosts, FakeBackend::raw(200, "not json", 1000ms));
        Panel panel;
        // The request has to be on its way before the network drops; otherwise this would only
        // repeat the case of starting offline.
        QTRY_COMPARE(w->backend.requests().size(), 1);
        w->goOffline(); // the network drops while the request runs
        QTRY_VERIFY(panel.showing("latestPostsOffline"));
        QVERIFY(panel.section->isOffline());
        QCOMPARE(w->env.log.lines().size(), 1);
        // Only the prefix is compared, as the rest describes how reading the non-JSON body failed.
        QVERIFY(w->env.log.lines().first().startsWith("Error fetching latest posts: Error fetching posts: "));
    }

    void aFailedReloadKeepsTheArticlesItHad()
    {
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(2))));
        Panel panel;
        QTRY_COMPARE(panel.cards().size(), 2);
        // This registration has to take the place of the one above, so that the reload meets a
        // 503.
        w->backend.on("GET", kPosts, FakeBackend::json(503, QJsonObject()));
        panel.section->loadLatestPosts();
        QVERIFY(panel.showing("latestPostsLoading"));
        QTRY_VERIFY(!panel.section->isLoading());
        QCOMPARE(panel.titles(), QStringList({"Article 1", "Article 2"}));
    }

    void offlineAtStartThenRetryWithTheNetworkBack()
    {
        w->goOffline();
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(4))));
        Panel panel;
        QTRY_VERIFY(panel.showing("latestPostsOffline"));
        // With no network the section does not even ask the backend, which is why the count
        // further down is 1 and belongs to the retry alone.
        QCOMPARE(w->backend.requests().size(), 0);
        const QStringList texts = panel.labels();
        QVERIFY(texts.contains("No internet connection"));
        QVERIFY(texts.contains("Check your network and try again."));

        w->goOnline();
        auto *retry = panel.section->findChild<QPushButton *>("latestPostsRetry");
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(panel.cards().size(), 4);
        QCOMPARE(w->backend.count("GET", kPosts), 1);
    }

    void aFailedConnectivityCheckCountsAsOffline()
    {
        // Here the connectivity check itself fails instead of reporting that there is no network.
        // The section treats both alike, whereas the notifications screen has a separate error
        // view for this.
        w->net->failuresLeft = 1;
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(1))));
        Panel panel;
        QTRY_VERIFY(panel.showing("latestPostsOffline"));
        QCOMPARE(w->backend.requests().size(), 0);
    }

    void aCardShowsTitleExcerptTimeAndCategory()
    {
        // Exactly 60 characters, with "!" as the 61st inside a paragraph tag. The card must show
        // these 60 and "...", which proves that the tags are dropped before counting and that the
        // cut falls right after "yz".
        const QString sixty = QString(58, QLatin1Char('x')) + "yz";
        QJsonArray posts;
        posts << post(1, "JAMB registration opens", "exam_update", "2026-06-15T07:00:00", "<p>" + sixty + "!</p>");
        posts << post(2, "No excerpt here", "waec", "2026-06-14T10:00:00");
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(posts)));
        Panel panel;
        QTRY_COMPARE(panel.cards().size(), 2);

        LatestPostCard *first = panel.cards().at(0);
        QCOMPARE(first->findChild<ElidedLabel *>("latestPostExcerpt")->text(), sixty + "...");
        // Published at 07:00 and shown as 3 hours old, which fits a test clock standing at 10:00
        // on 2026-06-15. The second post, 24 hours older than that clock, reads "Yesterday".
        QCOMPARE(first->findChild<QLabel *>("latestPostTime")->text(), QStringLiteral("3 hours ago"));
        QLabel *badge = first->findChild<QLabel *>("latestPostCategory");
        QCOMPARE(badge->text(), QStringLiteral("exam update")); // blank for "_", case kept
        // name() returns the colour in lower case, so case is ignored and the style sheet may
        // spell it either way.
        QVERIFY(badge->styleSheet().contains(QColor("#9C27B0").name(), Qt::CaseInsensitive));

        LatestPostCard *second = panel.cards().at(1);
        auto *emptyExcerpt = second->findChild<ElidedLabel *>("latestPostExcerpt");
        QCOMPARE(emptyExcerpt->text(), QString());
        QVERIFY(emptyExcerpt->isVisible() && emptyExcerpt->height() > 0); // the line stays
        QCOMPARE(second->findChild<QLabel *>("latestPostTime")->text(), QStringLiteral("Yesterday"));
        QVERIFY(second->findChild<QLabel *>("latestPostCategory")->styleSheet().contains("#ff9800"));
    }

    void longTitlesStopAtTwoLinesWithAnEllipsis()
    {
        const QString title = QStringLiteral("Everything you need to know about the new computer based test centres, "
                                             "the registration windows and the mock examination timetable this year");
        // The frame's 260 less two margins of 12 leaves 236 for the section, far too little for a
        // title of about 140 characters in two lines.
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf({post(1, title, "jamb", "2026-06-15T09:00:00")})));
        Panel panel;
        QTRY_COMPARE(panel.cards().size(), 1);
        const QStringList lines = panel.cards().first()->findChild<ElidedLabel *>("latestPostTitle")->visibleLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    void tappingACardOpensItsArticle()
    {
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(3))));
        Panel panel;
        QTRY_COMPARE(panel.cards().size(), 3);
        QSignalSpy opened(panel.section.data(), &LatestPostsSection::postOpened);
        QTest::mouseClick(panel.cards().at(1), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(opened.size(), 1);
        // The card at index 1 is "Article 2", whose id is 102. The post is the first argument of
        // the first recorded signal.
        QCOMPARE(opened.first().first().value<BlogPost>().id, 102);
    }

    void anAnswerAfterTheSectionIsGoneChangesNothing()
    {
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(numbered(3)), 150ms));
        // Held by pointer so that the panel, and the section with it, can be destroyed in the
        // middle of the test.
        auto panel = std::make_unique<Panel>();
        QTRY_COMPARE(w->backend.requests().size(), 1);
        panel.reset();
        // Twice the reply's delay of 150 ms, so the answer comes in after the section has gone and
        // would have had time to log an error.
        QTest::qWait(300);
        QCOMPARE(w->env.log.lines(), QStringList());
    }

    void screenshot()
    {
        QJsonArray posts;
        posts << post(1, "JAMB 2026: registration portal opens next week", "jamb", "2026-06-15T09:58:30",
                      "<p>The board has announced new dates &amp; centres for the UTME.</p>");
        posts << post(2, "How to pace yourself in a timed CBT", "study_tips", "2026-06-15T06:10:00",
                      "Practise with a clock, skip the hardest questions first and come back later to them.");
        posts << post(3, "WAEC releases the May/June timetable", "waec", "2026-06-14T08:00:00", "Short one.");
        posts << post(4, "Post-UTME screening: what to expect", "post-utme", "2026-06-01T08:00:00");
        w->backend.on("GET", kPosts, FakeBackend::json(200, pageOf(posts)));
        Panel panel;
        QTRY_COMPARE(panel.cards().size(), 4);
        // The frame was shown before any card existed, so it is fitted to its contents now; the
        // wait after it lets layout and painting finish before the grab.
        panel.frame.adjustSize();
        QTest::qWait(50);
        const QString path = QDir::temp().filePath("latest_posts_section.png");
        QVERIFY(panel.frame.grab().save(path));

        w->goOffline();
        // Going offline brings up the offline view although four articles are already loaded,
        // unlike a reload that fails with the network up.
        panel.section->loadLatestPosts();
        QTRY_VERIFY(panel.showing("latestPostsOffline"));
        panel.frame.adjustSize();
        QTest::qWait(50);
        QVERIFY(panel.frame.grab().save(QDir::temp().filePath("latest_posts_offline.png")));
        qInfo() << "screenshots in" << QDir::tempPath();
    }
};

// Widgets need the application object this macro creates. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLatestPostsSection)
#include "tst_latest_posts_section.moc"
