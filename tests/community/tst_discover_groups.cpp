/*
 * Drives two group-finding screens, ChatDiscoverGroupsScreen and DiscoverGroups, against a fake
 * backend and checks their tiles, buttons, messages and requests. Answers are registered before a
 * window opens, since opening starts the first load; the tests then poll with QTRY macros until
 * the widgets catch up. The first screen falls back to paged discovery when the list of available
 * groups is empty, and the second is tested with the available list alone. A successful join
 * closes either screen with the result true.
 */
#include "community/chat_format.h"
#include "community/discover_groups_chat_screen.h"
#include "community/discover_groups_page.h"
#include "ui/elided_label.h"
#include "ui/side_column_host.h"
#include "chat_window.h"
#include "community_test_case.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

const QString kAvailable = QStringLiteral("/v1/groups/available");
const QString kDiscover = QStringLiteral("/v1/groups/discover");

// An undefined name leaves the key out, while null is sent as an explicit null. The id is a
// QJsonValue so that tests can pass text or fractions.
QJsonObject group(const QJsonValue &id, const QJsonValue &name, int members = 0)
{
    QJsonObject g{{"id", id}, {"participants_count", members}};
    if (!name.isUndefined())
        g.insert("name", name);
    return g;
}

// The last page is a QJsonValue so that a test can send text or null where a number belongs.
QJsonObject page(const QJsonArray &groups, const QJsonValue &lastPage)
{
    return QJsonObject{{"success", true}, {"data", groups}, {"meta", QJsonObject{{"last_page", lastPage}}}};
}

// Returns an empty list while no tiles exist, so it can be polled during loading.
QStringList groupNames(const QWidget *screen)
{
    QStringList out;
    for (const ui::ElidedLabel *label : screen->findChildren<ui::ElidedLabel *>("groupTileName"))
        out << label->text();
    return out;
}

// Returns null when the button is absent; the tests use that as the sign that no further page is
// offered.
QPushButton *loadMore(const QWidget *screen)
{
    return screen->findChild<QPushButton *>("loadMoreButton");
}

} // namespace

class TestDiscoverGroups : public CommunityTestCase {
    Q_OBJECT

    QStringList discoverQueries() const
    {
        QStringList queries;
        for (const auto &request : w->backend.requestsTo("GET", kDiscover))
            queries << request.query;
        return queries;
    }

private slots:
    // The third group repeats id 1 and is dropped, so the first name, "AB", stays. A null name
    // becomes "Unnamed Group", which also supplies the avatar letter U.
    void availableGroupsComeWholeWithoutLoadMore()
    {
        w->backend.on("GET", kAvailable,
                      FakeBackend::json(200, ok(QJsonArray{group(1, "AB", 1), group(2, QJsonValue::Null, 4), group(1, "AB again")})));
        ChatWindow win;
        auto *screen = win.open<ChatDiscoverGroupsScreen>();
        // Checked without waiting: no event loop has run since opening, so the answer cannot have
        // replaced the loading view yet.
        QVERIFY(screen->findChild<QWidget *>("groupsLoading"));
        QTRY_COMPARE(groupNames(screen), (QStringList{"AB", "Unnamed Group"}));
        QVERIFY(!loadMore(screen));
        // A list of available groups that is not empty must keep the screen from asking for
        // discovery pages.
        QCOMPARE(w->backend.count("GET", kDiscover), 0);
        QVERIFY(labels(screen).contains("1 member"));
        QVERIFY(labels(screen).contains("4 members"));
        const auto avatars = screen->findChildren<QLabel *>("groupTileAvatar");
        QCOMPARE(avatars.at(0)->text(), QString("A"));
        QCOMPARE(avatars.at(0)->property("avatarColor").value<QColor>(), QColor(0xFF, 0x98, 0x00));
        QCOMPARE(avatars.at(1)->text(), QString("U"));
        QCOMPARE(avatars.at(1)->property("avatarColor").value<QColor>(), QColor(0xE9, 0x1E, 0x63));
    }

    // The queued answers are used up in order, one per discovery request, so their order here must
    // follow the clicks below.
    void discoverPagesAppendRetryAFailedPageAndReloadFromTheFirst()
    {
        w->backend.on("GET", kAvailable, FakeBackend::json(200, ok(QJsonArray{})));
        w->backend.once("GET", kDiscover, FakeBackend::json(200, page({group(1, "One"), group(2, "Two")}, 4)));
        // Group 2 comes again on the second page; it must not get a second tile, so the names grow
        // from two to three.
        w->backend.once("GET", kDiscover, FakeBackend::json(200, page({group(2, "Two"), group(3, "Three")}, 4)));
        // A page whose paging cannot be read is asked for again...
        w->backend.once("GET", kDiscover, FakeBackend::json(200, page({group(4, "Four")}, "four")));
        // ...and one the backend refuses ends the paging.
        w->backend.once("GET", kDiscover, FakeBackend::json(500, QJsonObject{}));
        w->backend.once("GET", kDiscover, FakeBackend::json(200, page({group(1, "One")}, 4)));

        ChatWindow win;
        auto *screen = win.open<ChatDiscoverGroupsScreen>();
        QTRY_COMPARE(groupNames(screen), (QStringList{"One", "Two"}));
        loadMore(screen)->click();
        QTRY_COMPARE(groupNames(screen), (QStringList{"One", "Two", "Three"}));
        loadMore(screen)->click();
        // The names do not change after this answer, so the request count shows that the click had
        // an effect. "Four" is not added because its page was rejected, and the button returns for
        // another try.
        QTRY_COMPARE(w->backend.count("GET", kDiscover), 3);
        QTRY_VERIFY(loadMore(screen));
        QCOMPARE(groupNames(screen).size(), 3);
        // This asks for page 3 again and gets status 500. The button then goes away although
        // last_page was 4, and the three tiles stay.
        loadMore(screen)->click();
        QTRY_VERIFY(!screen->isLoadingMore());
        QVERIFY(!loadMore(screen));
        QCOMPARE(groupNames(screen).size(), 3);

        // A reload replaces the tiles and resets the paging, so the last query is page=1 and, with
        // 1 below 4, the button is back.
        screen->loadGroups();
        QTRY_COMPARE(groupNames(screen), QStringList{"One"});
        QCOMPARE(discoverQueries(), (QStringList{"page=1", "page=2", "page=3", "page=3", "page=1"}));
        QVERIFY(loadMore(screen));
    }

    void aRefusedDiscoverShowsRefreshWhichStartsOver()
    {
        w->backend.on("GET", kAvailable, FakeBackend::json(200, ok(QJsonArray{})));
        w->backend.once("GET", kDiscover, FakeBackend::json(500, QJsonObject{}));
        // A null last_page offers no further page, unlike the text "four" in the test above, which
        // counts as unreadable.
        w->backend.once("GET", kDiscover, FakeBackend::json(200, page({group(5, "Five")}, QJsonValue::Null)));
        ChatWindow win;
        auto *screen = win.open<ChatDiscoverGroupsScreen>();
        QTRY_VERIFY(screen->findChild<QWidget *>("noGroups"));
        QVERIFY(labels(screen).contains("Check back later for new study groups"));
        screen->findChild<QPushButton *>("refreshButton")->click();
        QTRY_COMPARE(groupNames(screen), QStringList{"Five"});
        QVERIFY(!loadMore(screen));
        QCOMPARE(discoverQueries(), (QStringList{"page=1", "page=1"}));
    }

    // A refused join shows a message and leaves the screen open; an accepted one, here with status
    // 201, returns to the home screen with true.
    void joinSucceedsOrIsRefused()
    {
        w->backend.on("GET", kAvailable, FakeBackend::json(200, ok(QJsonArray{group(1, "One"), group(2, "Two")})));
        w->backend.on("POST", "/v1/groups/1/join", FakeBackend::json(403, QJsonObject{{"success", false}}));
        w->backend.on("POST", "/v1/groups/2/join", FakeBackend::json(201, QJsonObject{{"success", true}}));
        ChatWindow win;
        auto *screen = win.open<ChatDiscoverGroupsScreen>();
        QTRY_COMPARE(groupNames(screen).size(), 2);
        // The buttons are looked up once and used across both joins, so the test relies on a
        // refused join not rebuilding the tiles.
        auto joins = screen->findChildren<QPushButton *>("joinButton");
        joins.at(0)->click();
        QTRY_COMPARE(win.snacks->currentText(), QString("Failed to join group"));
        QCOMPARE(win.nav->top(), screen);
        joins.at(1)->click();
        QTRY_COMPARE(win.nav->top(), win.home);
        QCOMPARE(win.results, QVariantList{true});
    }

    // Covers an id sent as text, a missing id and a fraction, on both screens. The groups are
    // still listed, but their join buttons are disabled.
    void aGroupWithoutAWholeNumberIdCannotBeJoined()
    {
        const QJsonArray groups{group("102", "Text id"), QJsonObject{{"name", "No id"}}, group(3.5, "Fraction")};
        w->backend.on("GET", kAvailable, FakeBackend::json(200, ok(groups)));
        for (int which = 0; which < 2; ++which) {
            ChatWindow win;
            QWidget *screen = which == 0 ? static_cast<QWidget *>(win.open<ChatDiscoverGroupsScreen>())
                                         : static_cast<QWidget *>(win.open<DiscoverGroups>());
            QTRY_COMPARE(groupNames(screen).size(), 3);
            for (QPushButton *join : screen->findChildren<QPushButton *>("joinButton")) {
                QVERIFY(!join->isEnabled());
                QTest::mouseClick(join, Qt::LeftButton);
            }
            // Gives a wrongly sent request time to arrive before the checks that none was made.
            QTest::qWait(50);
            // QJsonValue::toInt() yields 0 for all three ids, so a careless conversion would show
            // up as a join of group 0. The loop below catches a join under another id.
            QCOMPARE(w->backend.count("POST", "/v1/groups/0/join"), 0);
            for (const auto &request : w->backend.requests())
                QCOMPARE(request.method, QByteArray("GET"));
        }
    }

    void pageShowsOfflineThenTheListOnceOnline()
    {
        w->backend.on("GET", kAvailable,
                      FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", 1}, {"participants", QJsonArray{1, 2}}}})));
        // Must come before the window opens, because the first load checks the connection.
        w->goOffline();
        ChatWindow win;
        auto *page = win.open<DiscoverGroups>();
        QTRY_VERIFY(page->findChild<QWidget *>("groupsOffline"));
        QVERIFY(labels(page).contains("No internet connection"));
        QVERIFY(labels(page).contains("Please check your network and try again."));
        QVERIFY(w->env.log.contains("[DiscoverGroups] isConnected before load: false"));
        w->goOnline();
        page->findChild<QPushButton *>("tryAgainButton")->click();
        QTRY_COMPARE(groupNames(page), QStringList{"Unnamed Group"});
        // Only participants_count counts on this page.
        QVERIFY(labels(page).contains("0 members"));
        const auto *avatar = page->findChild<QLabel *>("groupTileAvatar");
        QCOMPARE(avatar->text(), QString("U"));
        // The colour must come from the replacement name, as the group was sent without one.
        QCOMPARE(avatar->property("avatarColor").value<QColor>(), groupAvatarColor("Unnamed Group"));
        QVERIFY(w->env.log.contains("[DiscoverGroups] Fetched 1 groups"));
    }

    void pageRefusedLoadIsEmptyAndJoinNeedsAConnection()
    {
        w->backend.on("GET", kAvailable, FakeBackend::json(401, QJsonObject{}));
        ChatWindow win;
        auto *page = win.open<DiscoverGroups>();
        QTRY_VERIFY(page->findChild<QWidget *>("noGroups"));
        // Unlike the other screen, the empty view has no refresh button here, so the test starts
        // the next load itself.
        QVERIFY(!page->findChild<QWidget *>("noGroups")->findChild<QPushButton *>());

        w->backend.on("GET", kAvailable, FakeBackend::json(200, ok(QJsonArray{group(6, "Six", 1)})));
        w->backend.on("POST", "/v1/groups/6/join", FakeBackend::json(200, QJsonObject{{"success", true}}));
        page->loadAvailableGroups();
        QTRY_COMPARE(groupNames(page), QStringList{"Six"});
        // The tile was loaded online; the connection is checked again at the click, and the join
        // stops before a request is sent.
        w->goOffline();
        page->findChild<QPushButton *>("joinButton")->click();
        QTRY_COMPARE(win.snacks->currentText(), QString("No internet connection. Please try again."));
        QCOMPARE(w->backend.count("POST", "/v1/groups/6/join"), 0);
        w->goOnline();
        // Lets pending events run after the change of connection, before the second attempt.
        QTest::qWait(10);
        page->findChild<QPushButton *>("joinButton")->click();
        QTRY_COMPARE(win.nav->top(), win.home);
        QCOMPARE(win.results, QVariantList{true});
    }

    // Pins the breakpoint from both sides: at 1200 the side panel is shown, at 1199 it is not.
    void pagePanelFromTwelveHundredWide()
    {
        w->backend.on("GET", kAvailable, FakeBackend::json(200, ok(QJsonArray{})));
        for (const auto &[width, shown] : {std::pair{1200, true}, std::pair{1199, false}}) {
            ChatWindow win(width, 768);
            auto *page = win.open<DiscoverGroups>();
            QTRY_VERIFY(!page->isLoading());
            QTRY_COMPARE(page->findChild<ui::SideColumnHost *>()->isPanelShown(), shown);
        }
    }
};

// These tests create real widgets, so unlike the service tests they need a full application
// object.
QTEST_MAIN(TestDiscoverGroups)
#include "tst_discover_groups.moc"
