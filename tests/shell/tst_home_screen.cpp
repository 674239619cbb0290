/*
 * Tests the dashboard in a real window against a fake server and a test database. One test
 * environment lives for the whole program, and every test gets a new HomeWorld on top of it, with
 * a signed-in account, three articles, five groups and three conversations. A test usually stores
 * its rows and changes the server's answers first, then calls open(), which returns while the
 * loads are still running, waits for them to end and checks the widgets. Answers changed after
 * that first load affect only a later refresh or a new dashboard.
 */
#include "account/account_world.h"
#include "community/blog_list_screen.h"
#include "community/blog_post_screen.h"
#include "community/chat_list_screen.h"
#include "community/latest_posts_section.h"
#include "results/progress_summary_card.h"
#include "shell/home_screen.h"
#include "shell/navigation_header.h"
#include "support/word_breaks.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <optional>

using namespace tavimo;
using namespace tavimo::shell;
using tavimo::test::FakeBackend;

namespace {

// Used both to register answers and to pick requests out of the server's record, so the two uses
// cannot drift apart.
const QString kGroups = QStringLiteral("/v1/groups/available");
const QString kConversations = QStringLiteral("/v1/conversations");

// The envelope of the group and conversation answers. The blog answer below is built without it
// and has only "data".
QJsonObject ok(const QJsonValue &data)
{
    return QJsonObject{{"success", true}, {"data", data}};
}

// Ids 1 to 5 with names to match, "Group 1" to "Group 5". The tests rely on the order: the button
// at index 1 belongs to the group with id 2.
QJsonArray fiveGroups()
{
    QJsonArray groups;
    for (int id = 1; id <= 5; ++id)
        groups.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Group %1").arg(id)}, {"participants_count", id}});
    return groups;
}

// What a label or tooltip puts on screen: Qt draws text that looks like
// markup as HTML unless told it is plain.
QString shownText(const QString &text, Qt::TextFormat format)
{
    // Text under AutoText counts as plain only if Qt does not take it for markup. "<b>x</b>" in
    // such a label comes back as "x", so comparing it with the original text reveals that it was
    // drawn as HTML.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}
QString shownText(const QLabel *label)
{
    return shownText(label->text(), label->textFormat());
}

// The backend, database, token and window of one dashboard test.
struct HomeWorld {
    // Declared before the window, so it is destroyed after it: the pages are gone before the
    // server and the environment they use.
    test::AccountWorld world;
    QMainWindow window;
    ui::Navigator *nav = new ui::Navigator;
    // Not set until the constructor body has run, when the navigator is already the window's
    // central widget.
    ui::SnackBarHost *snacks;

    explicit HomeWorld(test::TestEnv &shared) : world(shared)
    {
        // Stops the whole program, because a QVERIFY here would only leave the constructor and the
        // test would go on with a half-built world.
        if (!world.pointApiAt(world.backend.baseUrl()))
            qFatal("cannot point the dashboard at the fake backend");
        // The stored token is what makes the account signed in; requests must carry it as "Bearer
        // token-1". Removing this entry turns the account into an offline one.
        world.env.keys->entries.insert(QStringLiteral("access"), QStringLiteral("token-1"));
        // The dates count back from the test clock, not the real one: 3600 * 5 * id seconds put
        // the articles 5, 10 and 15 hours in the past.
        QJsonArray posts;
        for (int id = 1; id <= 3; ++id)
            posts.append(QJsonObject{{"id", id}, {"title", QStringLiteral("WAEC timetable update %1").arg(id)},
                                     {"excerpt", "<p>The council has released the <b>new</b> timetable for this year's exams.</p>"},
                                     {"category", id == 2 ? "post-utme" : "waec"},
                                     {"published_at", world.env.clock->time.addSecs(-3600 * 5 * id).toString(Qt::ISODate)}});
        world.backend.on("GET", "/v1/blog/posts", FakeBackend::json(200, QJsonObject{{"data", posts}}));
        world.backend.on("GET", kGroups, FakeBackend::json(200, ok(fiveGroups())));
        // Three cases in one answer: is_group as the boolean true, is_group as the number 1, and a
        // support conversation known by its name with no is_group at all. The startup test expects
        // marks for group 2 and for support, but none for group 3.
        world.backend.on("GET", kConversations,
                         FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", 2}, {"is_group", true}},
                                                              QJsonObject{{"id", 3}, {"is_group", 1}},
                                                              QJsonObject{{"id", 9}, {"name", "Support Team"}}})));
        ui::Navigator::Routes routes;
        // Builds a new HomeScreen at each call, so going to the route again gives another page
        // with loads of its own.
        routes.insert(QStringLiteral("/home"), [](const QVariant &) -> QWidget * { return new HomeScreen; });
        nav->setRoutes(routes);
        window.setCentralWidget(nav);
        snacks = new ui::SnackBarHost(&window);
        window.resize(1280, 800);
    }

    // Puts a new dashboard in place of whatever the navigator holds and returns at once. Callers
    // must wait for loadingGroups() to turn false before they read groups or buttons.
    HomeScreen *open()
    {
        nav->replaceAllNamed(QStringLiteral("/home"));
        window.show();
        return home();
    }
    // Gives null while another kind of page is on top, which the tests use to see that the
    // dashboard was left.
    HomeScreen *home() const { return qobject_cast<HomeScreen *>(nav->top()); }
    // Lists the texts of all buttons that share one object name. It uses home() unchecked, so the
    // dashboard must be on top.
    QStringList buttons(const char *name) const
    {
        QStringList out;
        for (const QPushButton *b : home()->findChildren<QPushButton *>(name))
            out << b->text();
        return out;
    }
    // Tells success from failure by the colour in the style sheet, since the snack bar's text
    // alone does not carry it.
    bool snackIsGreen() const { return snacks->styleSheet().contains(QStringLiteral("#4caf50")); }
};

// Runs the statement to its end: waitFor() keeps the event loop going until the coroutine has
// finished, so the caller can rely on the result at once.
bool execute(const QString &sql, const QVariantList &params = {})
{
    return QCoro::waitFor(db::AppDatabase::rawExecute(sql, params)).ok();
}

// A session of practice in two subjects of the starter bank, one answered
// right and the other wrong, so that the progress card names them its best
// and its weakest subject, under the names given. Undone when it ends.
struct Practised {
    Practised(const QString &best, const QString &weakest)
    {
        // The chain stops at the first statement that fails. The answers take the first 40
        // questions of the two subjects by id, and the comparison s.code = 'MTH' is itself the
        // stored mark: 1 for each MTH question, 0 for each PHY one.
        const bool done = execute("UPDATE subjects SET name = ? WHERE code = 'MTH'", {best})
            && execute("UPDATE subjects SET name = ? WHERE code = 'PHY'", {weakest})
            && execute("INSERT INTO practice_sessions (id, status, score, total_questions) VALUES (9001, 'completed', 3, 6)")
            && execute("INSERT INTO practice_answers (session_id, question_id, selected_option, is_correct) "
                       "SELECT 9001, q.id, 'A', s.code = 'MTH' FROM likely_questions q JOIN subjects s ON s.id = q.subject_id "
                       "WHERE s.code IN ('MTH', 'PHY') ORDER BY q.id LIMIT 40");
        // A constructor cannot fail the test by itself, and a progress card without its data would
        // only give a misleading failure later on.
        if (!done)
            qFatal("could not store the practice");
    }
    // Needed because the database outlives the test. Both practice tables are emptied entirely,
    // not just session 9001, and the two subjects get fixed names back, whatever they were called
    // before.
    ~Practised()
    {
        execute("DELETE FROM practice_answers");
        execute("DELETE FROM practice_sessions");
        execute("UPDATE subjects SET name = 'Mathematics' WHERE code = 'MTH'");
        execute("UPDATE subjects SET name = 'Physics' WHERE code = 'PHY'");
    }
};

} // namespace

// Qt Test calls initTestCase() and cleanupTestCase() once around everything, and init() and
// cleanup() around each test and each row of a table.
class TestHomeScreen : public QObject {
    Q_OBJECT
    // One database for the whole program: creating an encrypted one is slow.
    std::unique_ptr<test::TestEnv> shared;
    // Built on *shared, so it must be gone before that is released. cleanup() sees to this after
    // each test, long before cleanupTestCase() runs.
    std::unique_ptr<HomeWorld> w;

private slots:
    void initTestCase() { shared = std::make_unique<test::TestEnv>(); }
    void cleanupTestCase() { shared.reset(); }
    void init() { w = std::make_unique<HomeWorld>(*shared); }
    void cleanup() { w.reset(); }

    void startupLoadsNameThenGroupsAndConversations()
    {
        QVERIFY(w->world.run("INSERT INTO users (username, device_id) VALUES ('Ada', 'DEV-1')"));
        HomeScreen *home = w->open();
        // The load belongs to opening the page, so it must already be marked as running when
        // open() returns.
        QVERIFY(home->loadingGroups());
        QTRY_VERIFY(!home->loadingGroups());
        QTRY_COMPARE(home->findChild<ui::ElidedLabel *>("welcomeText")->text(), QString("Welcome back, Ada"));
        QCOMPARE(home->homeData()->value("username").toString(), QString("Ada"));

        // Other requests, such as the one for the articles, may fall in between, so only these two
        // routes are kept. A repeated request would lengthen the list and fail the comparison.
        QStringList order;
        for (const auto &r : w->world.backend.requests())
            if (r.route == kGroups || r.route == kConversations)
                order << r.route;
        QCOMPARE(order, (QStringList{kGroups, kConversations}));
        QCOMPARE(w->world.backend.requestsTo("GET", kGroups).first().header("authorization"), QByteArray("Bearer token-1"));

        QCOMPARE(home->groups().size(), 5);
        // Only the boolean true marks a group conversation as joined.
        const JoinedMarks expected{{"1", false}, {"2", true}, {"3", false}, {"4", false}, {"5", false}, {"support", true}};
        QCOMPARE(home->joinedGroups(), expected);
        // Five groups are loaded but the dashboard has buttons for three. Only the second reads
        // "Joined", in line with the marks above.
        QCOMPARE(w->buttons("groupActionButton"), (QStringList{"Join", "Joined", "Join"}));
        // "Chat" stands for a support conversation that exists; without one the button reads
        // "Message", as the offline test shows.
        QCOMPARE(w->buttons("supportChatButton"), QStringList{"Chat"});
    }

    void nameFallsBackToUser_data()
    {
        QTest::addColumn<QString>("insert");
        // An empty statement means that nothing is inserted, so the users table has no row to read
        // a name from.
        QTest::newRow("no users row") << "";
        QTest::newRow("null username") << "INSERT INTO users (username, device_id) VALUES (NULL, 'DEV-1')";
    }
    void nameFallsBackToUser()
    {
        QFETCH(QString, insert);
        if (!insert.isEmpty())
            QVERIFY(w->world.run(insert));
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        // "User" may be on screen before the name has been looked up, so waiting for that text
        // could succeed too early. The pause gives a late change time to show.
        QTest::qWait(50);
        QCOMPARE(home->findChild<ui::ElidedLabel *>("welcomeText")->text(), QString("Welcome back, User"));
        QCOMPARE(home->homeData()->value("username").toString(), QString("User"));
    }

    void offlineShowsNoGroupsAndSupportNotJoined()
    {
        // Set before open(), so the very first load finds no network. The request count at the end
        // must be 0: the load is not even tried.
        w->world.net->kinds = {QStringLiteral("none")};
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        QVERIFY(home->findChild<QWidget *>("noGroups"));
        QCOMPARE(w->buttons("supportChatButton"), QStringList{"Message"});
        QCOMPARE(w->world.backend.count("GET", kGroups), 0);
    }

    void aGroupWithATextIdSendsNoJoin()
    {
        // The id is the text "102", not the number 102. Such a group is still listed, but its
        // button is disabled.
        w->world.backend.on("GET", kGroups, FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", "102"}, {"name", "Text id"}}})));
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        auto *join = home->findChild<QPushButton *>("groupActionButton");
        QVERIFY(!join->isEnabled());
        QTest::mouseClick(join, Qt::LeftButton);
        // There is no event to wait for when nothing should happen, so a stray request gets 100 ms
        // to arrive before the record is searched for any POST.
        QTest::qWait(100);
        for (const auto &request : w->world.backend.requests())
            QVERIFY2(request.method != "POST", qPrintable(request.path));
    }

    void supportAndJoinedButtonsOpenTheChat()
    {
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        for (const char *button : {"supportChatButton", "groupActionButton"}) {
            // Looked up anew for each round, so the list matches the button name being tried.
            const auto buttons = home->findChildren<QPushButton *>(button);
            // The second group is joined: its button reads "Joined".
            buttons.at(QByteArray(button) == "groupActionButton" ? 1 : 0)->click();
            auto *chat = qobject_cast<community::ChatScreen *>(w->nav->top());
            QVERIFY(chat);
            QVERIFY(chat->showConversationList());
            // The chat page has a load of its own, which is let finish before the page is popped.
            QTRY_VERIFY(!chat->isLoadingConversations());
            w->nav->pop();
            QCOMPARE(w->home(), home);
        }
    }

    void joinMarksTheGroupOnlyWhenConfirmed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("joined");
        // Status and body must agree. A 200 with success false is a refusal, and a 500 with
        // success true is no join either.
        QTest::newRow("confirmed") << 201 << true << true;
        QTest::newRow("refused") << 200 << false << false;
        QTest::newRow("server error") << 500 << true << false;
    }
    void joinMarksTheGroupOnlyWhenConfirmed()
    {
        QFETCH(int, status);
        QFETCH(bool, success);
        QFETCH(bool, joined);
        // Group 1 is not among the joined conversations, so its button, the first one, starts as
        // "Join".
        w->world.backend.on("POST", "/v1/groups/1/join", FakeBackend::json(status, QJsonObject{{"success", success}}));
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        home->findChildren<QPushButton *>("groupActionButton").first()->click();
        QTRY_COMPARE(w->world.backend.count("POST", "/v1/groups/1/join"), 1);
        if (joined) {
            QTRY_COMPARE(w->buttons("groupActionButton").first(), QString("Joined"));
            QCOMPARE(w->snacks->currentText(), QString("Successfully joined group!"));
            QVERIFY(w->snackIsGreen());
        } else {
            // A refusal changes nothing on screen that could be waited for. After a fixed pause
            // the button must still read "Join" and the snack bar must be empty.
            QTest::qWait(150);
            QCOMPARE(w->buttons("groupActionButton").first(), QString("Join"));
            QCOMPARE(w->snacks->currentText(), QString());
        }
    }

    void refreshReportsSuccessOnlyWhenEveryLoadSucceeded_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("snack");
        // The same sentence is expected whichever of the two loads fails.
        const QString serverError = "Could not refresh home: the server answered with an error (500).";
        QTest::newRow("all loads succeed") << "" << true << "Home refreshed";
        QTest::newRow("conversations fail") << kConversations << true << serverError;
        QTest::newRow("groups fail") << kGroups << true << serverError;
        QTest::newRow("offline account")
            << "" << false << "Could not refresh home: this device is not signed in to the server (offline account).";
    }
    void refreshReportsSuccessOnlyWhenEveryLoadSucceeded()
    {
        QFETCH(QString, failing);
        QFETCH(bool, signedIn);
        QFETCH(QString, snack);
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        // Done after the first load has ended, so that load still succeeds and only the refresh
        // finds the token missing. The failing answer below is registered at this point for the
        // same reason.
        if (!signedIn)
            w->world.env.keys->entries.remove(QStringLiteral("access"));
        if (!failing.isEmpty())
            w->world.backend.on("GET", failing, FakeBackend::json(500, QJsonObject{{"success", false}}));
        auto *refresh = home->findChild<QPushButton *>("refreshButton");
        refresh->click();
        if (signedIn) { // without a token the loads end at once
            // Checked right after the click, before the event loop has run again, so no answer can
            // have ended the refresh yet.
            QVERIFY(home->refreshing());
            QCOMPARE(refresh->text(), QString("Refreshing..."));
            QVERIFY(!refresh->isEnabled());
            home->refreshHome(); // a second press while refreshing is ignored
        }
        QTRY_VERIFY(!home->refreshing());
        QCOMPARE(refresh->text(), QString("Refresh"));
        QCOMPARE(w->snacks->currentText(), snack);
        // The ignored second press must not have left a second message waiting behind the first.
        QCOMPARE(w->snacks->pendingCount(), 0);
        QCOMPARE(w->snackIsGreen(), snack == "Home refreshed");
        // One request comes from opening the page and one from the refresh, which makes 2; a 3
        // would mean that the second press had run. Without a token the refresh sends none, so the
        // count stays at 1.
        QCOMPARE(w->world.backend.count("GET", kGroups), signedIn ? 2 : 1);
    }

    void malformedConversationKeepsPreviousGroups()
    {
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        // Created after the first load, so it holds only what the refresh logs.
        test::LogCapture log;
        w->world.backend.on("GET", kConversations,
                            FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", "x"}, {"is_group", true}}})));
        // The group answer is valid and empty. If the groups were taken over before the
        // conversations had been read, the list would drop to 0; the expected 5 show that either
        // both are taken over or neither.
        w->world.backend.on("GET", kGroups, FakeBackend::json(200, ok(QJsonArray())));
        home->refreshHome();
        QTRY_VERIFY(!home->refreshing());
        QVERIFY(log.contains("Error loading groups: conversation id is not an integer"));
        QCOMPARE(home->groups().size(), 5);
        QCOMPARE(home->joinedGroups().value("2"), true);
    }

    void replacedDashboardShowsNoSnackBar()
    {
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        // The delay of 300 ms keeps the refresh under way while the logo is clicked and the
        // dashboard replaced.
        w->world.backend.on("GET", kGroups, FakeBackend::json(200, ok(fiveGroups()), std::chrono::milliseconds(300)));
        // Follows the old page without keeping it alive, and turns null if the page is deleted, so
        // the comparison further down never uses a dangling pointer.
        QPointer<HomeScreen> old = home;
        home->refreshHome();
        home->findChild<QToolButton *>("headerLogo")->click();
        // A depth of 1 shows that the logo replaced the dashboard and did not push a second one
        // over it.
        QCOMPARE(w->nav->depth(), 1);
        QVERIFY(w->home() != old);
        QTRY_VERIFY(!w->home()->loadingGroups());
        // Longer than the 300 ms delay, so the old page's answer is due within this time and would
        // have shown its message by the check below.
        QTest::qWait(400);
        QCOMPARE(w->snacks->currentText(), QString());
    }

    void outsideTextIsShownAsItIs_data()
    {
        QTest::addColumn<QString>("value");
        // Each value is text that would look different if it were read as HTML: a tag would vanish
        // or change the style, and an entity would turn into another character.
        QTest::newRow("picture tag") << R"(<img src="file:///etc/hostname">)";
        QTest::newRow("bold") << "<b>x</b>";
        QTest::newRow("entity") << "&amp;";
        QTest::newRow("heading") << "<h1>Big</h1>";
    }
    void outsideTextIsShownAsItIs()
    {
        QFETCH(QString, value);
        // The value becomes part of the SQL text itself, so any single quote in it is doubled to
        // keep the string literal whole.
        QVERIFY(w->world.run(QStringLiteral("INSERT INTO users (username, device_id) VALUES ('%1', 'DEV-1')")
                                 .arg(QString(value).replace("'", "''"))));
        // The same value also serves as group name and as article category, so one row of the
        // table covers every place where outside text is shown.
        w->world.backend.on("GET", kGroups,
                            FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", 1}, {"name", value}}})));
        w->world.backend.on("GET", "/v1/blog/posts",
                            FakeBackend::json(200, QJsonObject{{"data", QJsonArray{QJsonObject{
                                                                  {"id", 1}, {"title", "Timetable"}, {"excerpt", "News"},
                                                                  {"category", value},
                                                                  {"published_at", w->world.env.clock->time.toString(Qt::ISODate)}}}}}));
        account::openPreferences()->setValue(QStringLiteral("access"), QString()); // shows the header chip
        HomeScreen *home = w->open();
        QTRY_COMPARE(home->findChild<ui::ElidedLabel *>("welcomeText")->text(), "Welcome back, " + value);
        // The header read the map before the name came; it shows it once it reloads.
        home->findChild<NavigationHeader *>()->loadHeaderState();
        QCOMPARE(home->findChild<ui::ElidedLabel *>("headerGreetingName")->text(), value);
        QTRY_VERIFY(!home->loadingGroups());
        auto *group = home->findChild<QLabel *>("groupName");
        QVERIFY(group);
        // The label may exist before it has been given its text, so the wait is for the text and
        // not only for the widget.
        QTRY_VERIFY(!group->text().isEmpty());
        const QString name = shownText(group); // cut with an ellipsis when narrow
        // Accepts the full value or a cut one. For "<img src…" the last character is dropped, and
        // the value must start with the remaining "<img src".
        QVERIFY2(name == value || (name.endsWith(QChar(0x2026)) && value.startsWith(name.chopped(1))), qPrintable(name));
        // A tooltip has no text format of its own, so Qt decides from the text, as it does for
        // AutoText. What counts is what it displays, not the stored string.
        QCOMPARE(shownText(group->toolTip(), Qt::AutoText), value);
        QLabel *category = nullptr;
        // The label appears only once the articles have arrived. The search is repeated inside the
        // wait, and the extra parentheses mark the assignment as intended.
        QTRY_VERIFY((category = home->findChild<QLabel *>("latestPostCategory")));
        QCOMPARE(shownText(category), value);
    }

    void storedAccessPreferenceShowsTheGreetingChip()
    {
        QVERIFY(w->world.run("INSERT INTO users (username, device_id) VALUES ('Ada', 'DEV-1')"));
        HomeScreen *home = w->open();
        // isHidden() looks at the chip's own state and not at that of its parents, so it tells
        // whether the header itself hid the chip.
        QVERIFY(home->findChild<QWidget *>("headerGreetingChip")->isHidden());
        // An empty text counts; the header loaded once, before the name came.
        account::openPreferences()->setValue(QStringLiteral("access"), QString());
        home->findChild<QToolButton *>("headerLogo")->click();
        // The logo has replaced the dashboard, so the old pointer must not be used any further.
        home = w->home();
        QVERIFY(!home->findChild<QWidget *>("headerGreetingChip")->isHidden());
        QTRY_COMPARE(home->findChild<ui::ElidedLabel *>("welcomeText")->text(), QString("Welcome back, Ada"));
        // The two labels differ on purpose: the welcome text follows the name when it arrives,
        // while the header keeps what it read when it loaded.
        QCOMPARE(home->findChild<ui::ElidedLabel *>("headerGreetingName")->text(), QString("User"));
    }

    void pageOpenedFromTheMenuReturnsToTheSameDashboard()
    {
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        home->findChild<QPushButton *>("sidebarResults")->click();
        QVERIFY(w->home() == nullptr);
        // A depth of 2 means that the page was pushed over the dashboard, which therefore stays
        // alive underneath with its groups.
        QCOMPARE(w->nav->depth(), 2);
        w->nav->pop();
        QCOMPARE(w->home(), home);
        QTest::qWait(100);
        // Coming back must not load again. The pause before this gives a stray request time to be
        // counted, and only the one from opening may be there.
        QCOMPARE(w->world.backend.count("GET", kGroups), 1);
        QCOMPARE(home->groups().size(), 5);
    }

    void newsOpensTheBlogListAndTheTappedArticle()
    {
        HomeScreen *home = w->open();
        // The cards come with the article answer, separately from the groups, so they are waited
        // for on their own.
        QTRY_COMPARE(home->findChildren<community::LatestPostCard *>().size(), 3);
        for (const char *entry : {"viewAllNewsButton", "sidebarNews"}) {
            home->findChild<QPushButton *>(entry)->click();
            auto *blog = qobject_cast<community::BlogScreen *>(w->nav->top());
            QVERIFY2(blog, entry);
            QTRY_COMPARE(blog->displayedPosts().size(), 3);
            w->nav->pop();
            QCOMPARE(w->home(), home);
        }
        // The answer lists the articles as 1, 2, 3, so the card at index 1 has to open the one
        // with id 2.
        QTest::mouseClick(home->findChildren<community::LatestPostCard *>().at(1), Qt::LeftButton, {}, QPoint(20, 20));
        auto *page = qobject_cast<community::LatestPostDetailScreen *>(w->nav->top());
        QVERIFY(page);
        QCOMPARE(page->post().id, 2);
        QTest::mouseClick(page->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        QCOMPARE(w->home(), home);
    }

    void lowWindowScrollsTheMenuBelowItsTitle()
    {
        HomeScreen *home = w->open();
        // A height of 420 leaves the menu less room than it needs. The scroll bar's maximum is
        // above 0 only when there is something to scroll, which the next check makes sure of.
        w->window.resize(1280, 420);
        QTest::qWait(50);
        auto *scroll = home->findChild<QScrollArea *>("sidebarScroll");
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto *title = home->findChild<QLabel *>("sidebarSectionMENU");
        QVERIFY(title->isVisible());
        // isVisible() stays true for a widget that has been scrolled out of sight, so it proves
        // little alone. That the title lies outside the scroll area is what keeps it in place.
        QVERIFY(!scroll->isAncestorOf(title));
    }

    void sideColumnsKeepTheirWidthInANarrowWindow()
    {
        HomeScreen *home = w->open();
        // One width well below and one well above the usual 1280. The columns must measure 260 in
        // both, so the middle part alone takes up the difference.
        for (int width : {900, 1600}) {
            w->window.resize(width, 700);
            QTest::qWait(30);
            QCOMPARE(home->findChild<QWidget *>("sidebar")->width(), 260);
            QCOMPARE(home->findChild<QWidget *>("newsPanel")->width(), 260);
        }
    }

    void promotionBadgeLineStaysOnOneLine_data()
    {
        QTest::addColumn<int>("width");
        // Begins with the dashboard's own lower limit, so the test follows if that constant is
        // changed.
        for (int width : {HomeScreen::kNarrowestWidth, 1024, 1093, 1200, 1280, 1366})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }

    // In every window from the smallest up, the right-hand column leaves the
    // promotion card's "Recommended for schools" whole on one line beside
    // its badge; from a 1024-wide window up it does so without the
    // dashboard scrolling sideways.
    void promotionBadgeLineStaysOnOneLine()
    {
        QFETCH(int, width);
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        w->window.resize(width, 768);
        // Lets the new size pass through the layouts before positions and widths are read.
        QTest::qWait(30);
        auto *panel = home->findChild<QWidget *>("compactSchoolPromoPanel");
        auto *line = panel->findChild<QLabel *>("promoRecommended");
        auto *badge = panel->findChild<QLabel *>("promoSponsoredBadge");
        QVERIFY(panel->width() >= panel->minimumSizeHint().width());
        // A label narrower than its minimum size hint would have its text cut off, so this is the
        // check that the line is whole.
        QVERIFY2(line->width() >= line->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(line->width()).arg(line->minimumSizeHint().width())));
        // A height below 20 pixels leaves no room for a second line of text.
        QVERIFY(line->height() < 20);
        // The positions are compared as they stand, which needs badge and line to share a parent.
        // The line must begin beyond the badge's right edge, and their centres may differ by 2
        // pixels at most, so that they sit in one row.
        QVERIFY(line->x() > badge->geometry().right());
        QVERIFY(qAbs(line->geometry().center().y() - badge->geometry().center().y()) <= 2);
        auto *scroll = home->findChild<QScrollArea *>("dashboardScroll");
        // Narrower windows may scroll sideways; only the checks above apply to them.
        if (width >= 1024)
            QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("needs %1 of %2").arg(scroll->widget()->minimumSizeHint().width()).arg(scroll->viewport()->width())));
    }

    void cardsKeepWordsWholeAndFitTheFirstWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("subjects"); // best and weakest; none: no practice yet
        const QString longName = "Oluwadamilareayomideoluwaseun Adebayo-Ogunlesi";
        const QList<std::pair<const char *, QSize>> sizes{
            {"1008x720", QSize(1008, 720)}, {"1024x768", QSize(1024, 768)}, {"800 wide", QSize(800, 600)}};
        // Three sizes by three kinds of content give nine rows, named like "long names 1024x768".
        for (const auto &[name, size] : sizes) {
            QTest::newRow(qPrintable(QStringLiteral("empty %1").arg(name))) << size << longName << QStringList();
            QTest::newRow(qPrintable(QStringLiteral("starter subjects %1").arg(name)))
                << size << "Ada" << QStringList{"Mathematics", "Physics"};
            QTest::newRow(qPrintable(QStringLiteral("long names %1").arg(name)))
                << size << longName << QStringList{"Agricultural Science", "Christian Religious Knowledge"};
        }
    }
    // In the window the program opens on a 1024x768 screen, maximized or
    // not, the dashboard needs no sideways scroll; in every window its cards
    // show each word whole or cut with an ellipsis, never split over lines.
    void cardsKeepWordsWholeAndFitTheFirstWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, user);
        QFETCH(QStringList, subjects);
        // Filled only for rows that name subjects. Being a local object, it undoes its changes
        // even when a failed check leaves the test early, and it must be filled before open() so
        // that the progress card finds the practice.
        std::optional<Practised> practice;
        if (!subjects.isEmpty())
            practice.emplace(subjects.at(0), subjects.at(1));
        QVERIFY(w->world.run(QStringLiteral("INSERT INTO users (username, device_id) VALUES ('%1', 'DEV-1')").arg(user)));
        // The dashboard fills in while the window is small, and keeps to its
        // cards' needs when the window grows.
        w->window.resize(800, 480);
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        auto *progress = home->findChild<results::ProgressSummaryCard *>();
        // Groups, progress and name are loaded separately, so each is waited for. Growing the
        // window before they are in would test an unfinished page.
        QTRY_VERIFY(!progress->loading());
        QTRY_COMPARE(home->username(), user);
        QTest::qWait(30);
        w->window.resize(size);
        QTest::qWait(30);
        if (!subjects.isEmpty()) {
            QCOMPARE(progress->findChild<ui::ElidedLabel *>("bestSubject")->text(), subjects.at(0));
            QCOMPARE(progress->findChild<ui::ElidedLabel *>("weakestSubject")->text(), subjects.at(1));
        }
        // The offending words are joined into the failure message, so a failed run tells which
        // texts were split.
        const QStringList broken = test::wordsBroken(home);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join("\n")));
        auto *scroll = home->findChild<QScrollArea *>("dashboardScroll");
        // Covers the 1008 and 1024 wide rows. At 800 the dashboard may scroll sideways, but its
        // words must still stay whole.
        if (size.width() >= 1008)
            QTRY_VERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("needs %1 of %2")
                                        .arg(scroll->widget()->minimumSizeHint().width())
                                        .arg(scroll->viewport()->width())));
        if (const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS"); !dir.isEmpty()) {
            // Spaces in the row's name become underscores, so "long names 1024x768" is saved as
            // home_long_names_1024x768.png.
            const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
            QVERIFY(w->window.grab().save(QStringLiteral("%1/home_%2.png").arg(dir, tag)));
            // The progress card may lie below the visible part, so the second picture is taken
            // after scrolling to it.
            scroll->ensureWidgetVisible(progress);
            QVERIFY(w->window.grab().save(QStringLiteral("%1/home_%2_progress.png").arg(dir, tag)));
        }
    }

    void setAsideHistoryIsNoticedOnceOnTheDashboard()
    {
        // The path contains "<b>" so that the checks below have something to catch: the label must
        // hold the text unchanged and be set to plain text.
        const QString text = "Your earlier practice history could not be opened, so a new one was started. "
                             "The earlier file was kept at /data/<b>cbt_app.db.unreadable-20260615-100100.";
        // Stored before the dashboard opens, under the key from which it takes the notice.
        QVERIFY(QCoro::waitFor(db::AppDatabase::rawExecute("INSERT INTO metadata (key, value) VALUES ('history_notice', ?)", {text})).ok());
        HomeScreen *home = w->open();
        auto *notice = home->findChild<QWidget *>("historyNotice");
        // The notice widget is part of the page from the start and becomes visible once the stored
        // text has been read.
        QTRY_VERIFY(notice->isVisible());
        auto *label = home->findChild<QLabel *>("historyNoticeText");
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        if (const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS"); !dir.isEmpty())
            QVERIFY(w->window.grab().save(dir + "/home_history_notice.png"));
        QTest::mouseClick(home->findChild<QPushButton *>("historyNoticeDismiss"), Qt::LeftButton);
        // Checked without waiting: the notice has to vanish with the click itself.
        QVERIFY(!notice->isVisible());

        // The next dashboard has nothing more to say.
        home = w->open();
        // Gives the new page time to look for a notice. The widget exists there too, so the check
        // is that it stays hidden, which shows that dismissing also outlasts the page.
        QTest::qWait(200);
        QVERIFY(!home->findChild<QWidget *>("historyNotice")->isVisible());
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("set TAVIMO_SCREENSHOTS to a folder to write screenshots");
        QVERIFY(w->world.run("INSERT INTO users (username, device_id) VALUES ('Ada', 'DEV-1')"));
        HomeScreen *home = w->open();
        QTRY_VERIFY(!home->loadingGroups());
        // Writes home_1000.png, home_1280.png and home_1600.png. The pause in each round lets the
        // new layout be drawn before the picture is taken.
        for (int width : {1000, 1280, 1600}) {
            w->window.resize(width, 900);
            QTest::qWait(100);
            QVERIFY(w->window.grab().save(QStringLiteral("%1/home_%2.png").arg(dir).arg(width)));
        }
        // A low window makes the dashboard taller than its view, so that the last picture can show
        // its lower end.
        w->window.resize(1280, 560);
        QTest::qWait(100);
        auto *scroll = home->findChild<QScrollArea *>("dashboardScroll");
        // Read after the pause, because the maximum is right only once the layout has taken in the
        // new height.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QVERIFY(w->window.grab().save(QStringLiteral("%1/home_scrolled.png").arg(dir)));
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
