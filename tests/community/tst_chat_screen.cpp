/*
 * Drives the chat screen through its widgets, found by object name, against a fake backend, a test
 * database and a clock that the test can move. A test registers its replies, stores the local
 * account where it matters whose a message is, opens the screen, waits for the list, then clicks
 * and types as a learner would. Results are read from the shown widgets, the screen's own lists,
 * and the recorded requests and log lines. Replies held back until released fix the order of
 * answers in the races between loading, sending and leaving.
 */
#include "community/chat_list_screen.h"
#include "community/chat_widgets.h"
#include "community/discover_groups_chat_screen.h"
#include "database/app_database.h"
#include "ui/elided_label.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_convention.h"
#include "chat_window.h"
#include "community_test_case.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <limits>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

const QString kConversations = QStringLiteral("/v1/conversations");
const QString kMessages = QStringLiteral("/v1/conversations/1/messages");

// The single participant carries is_online, which is what the online dot in the list and the
// "Online" status of an opened conversation are checked against.
QJsonObject conversation(int id, const QString &name, const QString &last, int unread, bool online = false)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"is_group", true},
                       {"last_message", last},
                       {"unread_count", unread},
                       {"participants", QJsonArray{QJsonObject{{"is_online", online}}}}};
}

// QJsonValue() is null, not undefined, so a call without isRead still puts "is_read": null into
// the message. The key is left out for an explicitly undefined value.
QJsonObject message(int id, int sender, const QString &text, const QString &at, const QJsonValue &isRead = QJsonValue())
{
    QJsonObject m{{"id", id}, {"sender_id", sender}, {"message", text}, {"type", "text"}, {"created_at", at}};
    if (!isRead.isUndefined())
        m.insert("is_read", isRead);
    return m;
}

// Collects the texts of the named widgets that are shown within root, in the order of the widget
// tree rather than by position on screen. The hidden ones are skipped because findChildren returns
// them too. A named widget that is neither a QLabel nor an ElidedLabel adds nothing, so a change
// of widget class shows up as a missing text.
QStringList visibleTexts(const QWidget *root, const char *name)
{
    QStringList out;
    for (const QWidget *w : root->findChildren<QWidget *>(name)) {
        if (!isShownIn(w, root))
            continue;
        if (auto *label = qobject_cast<const QLabel *>(w))
            out << label->text();
        else if (auto *elided = qobject_cast<const ui::ElidedLabel *>(w))
            out << elided->text();
    }
    return out;
}

QStringList names(const ChatScreen *chat)
{
    return visibleTexts(chat, "conversationName");
}

// Reads the screen's data rather than its pills; a count that is missing or not an integer comes
// out as 0.
QList<qint64> unread(const QList<ConversationMap> &list)
{
    QList<qint64> counts;
    for (const ConversationMap &c : list)
        counts << c.value("unread_count").toInteger();
    return counts;
}

} // namespace

class TestChatScreen : public CommunityTestCase {
    Q_OBJECT

    // The local account: user 5, "tolu".
    void signIn()
    {
        // Has to run before the screen opens, since the screen reads the account then. User 7 is a
        // second known person, whose name can be looked up for messages from sender 7.
        const Status stored = await(db::AppDatabase::rawExecute(
            "INSERT INTO users (id, username, device_id, synced) VALUES (5, 'tolu', 'DEV-1', 1), (7, 'kemi', 'DEV-2', 0)"));
        // A failed check returns from this helper alone: the failure is recorded, but the calling
        // test goes on.
        QVERIFY2(stored, qPrintable(stored.error()));
    }

    // The screen reads the local account as it opens; with the database
    // already open that read is over before the test ends.
    ChatScreen *openChat(ChatWindow &win)
    {
        // QVERIFY would not compile here, because it returns without a value from a function that
        // has to give a pointer; qFatal ends the run instead.
        if (!await(db::AppDatabase::getDatabase()))
            qFatal("cannot open the test database");
        return win.open<ChatScreen>();
    }

    void serveConversations()
    {
        // The unread counts add up to 3 + 2 + 0 = 5, and one conversation has somebody online.
        // "MATH" stands in a last message, in capitals, so that a search for "math" has to look
        // beyond names and ignore case.
        w->backend.on("GET", kConversations,
                      FakeBackend::json(200, ok(QJsonArray{conversation(1, "Mathematics", "See you", 3, true),
                                                           conversation(2, "Physics Club", "MATH homework due", 2),
                                                           conversation(3, "Support Team", "How can we help?", 0)})));
    }

    // Sends by Return in the input field, so the path under test is the learner's own and not a
    // direct call to the screen.
    void typeAndSend(ChatScreen *chat, const QString &text)
    {
        auto *input = chat->findChild<QLineEdit *>("messageInput");
        input->setText(text);
        QTest::keyClick(input, Qt::Key_Return);
    }

private slots:
    void listsConversationsWithUnreadTotalsAndSearch()
    {
        serveConversations();
        ChatWindow win;
        auto *chat = openChat(win);
        // Checked without a wait: the event loop has not yet delivered the list, and one turn of
        // it later the loading widget may be gone.
        QVERIFY(chat->findChild<QWidget *>("conversationsLoading"));
        QTRY_COMPARE(names(chat), (QStringList{"Mathematics", "Physics Club", "Support Team"}));
        QCOMPARE(visibleTexts(chat, "appBarTitle"), QStringList{"Chats"});
        QCOMPARE(visibleTexts(chat, "totalUnreadCount"), QStringList{"5"});
        // Two pills for three tiles: a conversation with nothing unread shows none, not a "0".
        QCOMPARE(visibleTexts(chat, "unreadPill"), (QStringList{"3", "2"}));
        // Counts hidden dots as well, so a dot that was built for an offline conversation and then
        // hidden would fail this.
        QCOMPARE(chat->findChildren<QLabel *>("onlineDot").size(), 1);

        // By name or last message, whatever the case; the total counts
        // the hidden ones too.
        chat->findChild<QLineEdit *>("chatSearchField")->setText("math");
        QTRY_COMPARE(names(chat), (QStringList{"Mathematics", "Physics Club"}));
        chat->findChild<QLineEdit *>("chatSearchField")->setText("support");
        QTRY_COMPARE(names(chat), QStringList{"Support Team"});
        QCOMPARE(visibleTexts(chat, "totalUnreadCount"), QStringList{"5"});

        chat->findChild<QLineEdit *>("chatSearchField")->setText("chemistry");
        QTRY_VERIFY(chat->findChild<QWidget *>("noMatches"));
        QVERIFY(chat->findChild<QPushButton *>("discoverGroupsButton"));
    }

    // The sum of the largest qint64 and 5 does not fit into 64 bits, and signed overflow is
    // undefined in C++. The total has to stay at the largest value instead of wrapping to a
    // negative one.
    void theUnreadTotalStopsAtTheLargestCount()
    {
        const qint64 most = std::numeric_limits<qint64>::max();
        QJsonObject flooded = conversation(1, "Flooded", "", 0);
        // Inserted as a qint64, because the helper takes an int. JSON keeps it as an integer; as a
        // double, 2^63 - 1 would round up to 2^63.
        flooded.insert("unread_count", most);
        w->backend.on("GET", kConversations, FakeBackend::json(200, ok(QJsonArray{flooded, conversation(2, "Quiet", "", 5)})));
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 2);
        QCOMPARE(chat->totalUnreadCount(), most);
        QCOMPARE(visibleTexts(chat, "totalUnreadCount"), QStringList{QString::number(most)});
    }

    // Opening Mathematics loads five messages, of which 11, 13 and 15 are unread ones from others.
    // Each of the three gets its own PUT, and the unread count falls by the number that succeeded:
    // 3 - 2 = 1, as 13 is refused. Message 12 is the account's own, and 14 has no true or false in
    // is_read.
    void openingMarksOthersUnreadAndClearsOnlyItsCount()
    {
        signIn();
        serveConversations();
        w->backend.on("GET", kMessages,
                      FakeBackend::json(200, ok(QJsonArray{
                                                 message(11, 9, "first", "2026-06-15T08:00:00Z", false),
                                                 message(12, 5, "mine", "2026-06-15T08:01:00Z", false),
                                                 message(13, 7, "second", "2026-06-15T08:02:00Z", false),
                                                 message(14, 9, "third", "2026-06-15T08:03:00Z"),
                                                 message(15, 9, "fourth", "2026-06-15T08:04:00Z", false),
                                             })));
        for (int id : {11, 15})
            w->backend.on("PUT", QStringLiteral("/v1/messages/%1/read").arg(id), FakeBackend::json(200, QJsonObject{{"success", true}}));
        w->backend.on("PUT", "/v1/messages/13/read", FakeBackend::json(500, QJsonObject{{"success", false}}));

        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        // The user id is waited for as well as the list: until it is known, message 12 cannot be
        // told from the messages of others.
        QTRY_COMPARE(chat->currentUserId(), 5);
        chat->findChildren<QAbstractButton *>("conversationTile").first()->click();
        QTRY_COMPARE(visibleTexts(chat, "messageText"), (QStringList{"first", "mine", "second", "third", "fourth"}));
        QCOMPARE(visibleTexts(chat, "appBarTitle"), QStringList{"Mathematics"});
        QCOMPARE(visibleTexts(chat, "conversationStatus"), QStringList{"Online"});
        // Others' names show above their bubbles in a group; the local users
        // table names sender 7.
        QCOMPARE(visibleTexts(chat, "messageSender"), (QStringList{"Unknown", "kemi", "Unknown", "Unknown"}));

        // Others' unread only (not the own, not the one without is_read), in order.
        QTRY_COMPARE(unread(chat->conversations()), (QList<qint64>{1, 2, 0}));
        QStringList marked;
        // Requests are recorded as they arrive, so this checks the order too, and that the refusal
        // of 13 does not keep 15 from being sent.
        for (const auto &request : w->backend.requests())
            if (request.method == "PUT")
                marked << request.route;
        QCOMPARE(marked, (QStringList{"/v1/messages/11/read", "/v1/messages/13/read", "/v1/messages/15/read"}));

        chat->findChild<QToolButton *>("backButton")->click();
        // The list takes over the lowered count without a new load: 1 + 2 + 0 gives the total of 3
        // below.
        QTRY_COMPARE(visibleTexts(chat, "unreadPill"), (QStringList{"1", "2"}));
        QCOMPARE(visibleTexts(chat, "totalUnreadCount"), QStringList{"3"});
        // Leaving empties the message list, so the next conversation does not start with the texts
        // of this one.
        QVERIFY(chat->messages().isEmpty());
    }

    // Back from a conversation, by the keyboard, gives the keyboard to the
    // tile that opened it, marked: a second Enter opens it again rather than
    // leaving the chats.
    void backFromAConversationReturnsToItsTile()
    {
        ui::KeyboardConvention::install();
        signIn();
        serveConversations();
        w->backend.on("GET", "/v1/conversations/2/messages",
                      FakeBackend::json(200, ok(QJsonArray{message(11, 9, "first", "2026-06-15T08:00:00Z")})));
        w->backend.on("PUT", "/v1/messages/11/read", FakeBackend::json(200, QJsonObject{{"success", true}}));
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        QTRY_COMPARE(chat->currentUserId(), 5);
        // Qt reports a focus widget for the active window, so the window is made active before the
        // focus is moved.
        QApplication::setActiveWindow(&win.window);
        // The second tile is used on purpose: a screen that simply focused its first tile on
        // return would pass with tile 0.
        QAbstractButton *tile = chat->findChildren<QAbstractButton *>("conversationTile").at(1);
        // The Tab reason makes this count as a move by keyboard, as it does for the back button
        // further down; a mouse click would give focus for another reason.
        tile->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tile);
        QTest::keyClick(tile, Qt::Key_Return);
        QTRY_COMPARE(visibleTexts(chat, "messageText"), QStringList{"first"});
        auto *back = chat->findChild<QToolButton *>("backButton");
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, Qt::Key_Return);
        QTRY_VERIFY(chat->showConversationList());
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == u"conversationTile");
        // The focus widget is looked up again and known by its property, so the check holds
        // whether the tile was kept or built anew on return.
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(focused->property("conversationName").toString(), QStringLiteral("Physics Club"));
        QVERIFY(ui::FocusRing::showsRing(focused));
        // The Return on the back button closed the conversation and not the chat screen itself.
        QCOMPARE(win.nav->top(), chat);
    }

    // A long conversation is read in slices; the first unreadable sender in
    // order fails the load, wherever it lies, and nothing of it is shown.
    void anUnreadableSenderFailsTheWholeLoad_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("unreadable");
        QTest::newRow("first of one slice") << 3 << QList<int>{0};
        QTest::newRow("deep in a later slice") << 2500 << QList<int>{1700};
        // The later index is listed first, so the row cannot pass by taking the list as it stands:
        // the expected one is 1200, the smaller.
        QTest::newRow("two slices, the earlier reported") << 2500 << QList<int>{2300, 1200};
    }
    void anUnreadableSenderFailsTheWholeLoad()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, unreadable);
        signIn();
        serveConversations();
        QJsonArray messages;
        for (int i = 0; i < count; ++i) {
            QJsonObject m = message(100 + i, 9, QStringLiteral("text %1").arg(i), "2026-06-15T08:00:00Z");
            // Insert replaces the value under an existing key, so sender 9 becomes a text such as
            // "sender-1700", which is no integer.
            if (unreadable.contains(i))
                m.insert("sender_id", QStringLiteral("sender-%1").arg(i));
            messages << m;
        }
        w->backend.on("GET", kMessages, FakeBackend::json(200, ok(messages)));
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        chat->findChildren<QAbstractButton *>("conversationTile").first()->click();
        // The learner gets a general text; the sender that could not be read is named in the log
        // alone.
        QTRY_COMPARE(win.snacks->currentText(), QString("Failed to load messages. Please check your internet connection."));
        const int first = *std::min_element(unreadable.cbegin(), unreadable.cend());
        // Comparing with a list of one also proves that the second bad sender, 2300 in the last
        // row, is not logged beside 1200.
        QCOMPARE(w->env.log.lines().filter("Error loading messages: "),
                 QStringList{QStringLiteral("Error loading messages: sender_id sender-%1 is not an integer").arg(first)});
        QVERIFY(chat->messages().isEmpty());
        QVERIFY(visibleTexts(chat, "messageText").isEmpty());
    }

    // Below the last tile and below the last bubble lies the same grey as
    // around them: no second shade, no seam.
    void theListAndTheMessagesHaveOneGround()
    {
        signIn();
        serveConversations();
        w->backend.on("GET", kMessages,
                      FakeBackend::json(200, ok(QJsonArray{message(11, 9, "first", "2026-06-15T08:00:00Z"),
                                                           message(12, 5, "mine", "2026-06-15T08:01:00Z")})));
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        // Samples the picture of the screen at four points around the items and returns the
        // distinct colours; a set of one means that there is no seam. The items have to leave room
        // at the foot of the view, or the lower points would hit a tile or a bubble.
        const auto groundsBelow = [&](const char *scrollName, const char *itemName) {
            // Gives layout and painting a moment, since an item can exist before it has its final
            // place.
            QTest::qWait(50);
            auto *scroll = chat->findChild<QScrollArea *>(scrollName);
            // The lowest visible item is found by its y within the view, because the order of the
            // widget tree need not be the order on screen.
            QWidget *last = nullptr;
            for (QWidget *item : scroll->findChildren<QWidget *>(itemName))
                if (item->isVisible() && (!last || item->mapTo(scroll, QPoint()).y() > last->mapTo(scroll, QPoint()).y()))
                    last = item;
            // The whole screen is taken, not the scroll area, so that the strip above the view can
            // be compared as well. Points are used as pixel positions, which fits a device pixel
            // ratio of 1.
            const QImage shot = chat->grab().toImage();
            const QPoint origin = scroll->mapTo(chat, QPoint());
            // The lower edge of the last item plus 20 pixels, clear of the item itself.
            const int below = last->mapTo(scroll, QPoint(0, last->height())).y() + 20;
            QSet<QRgb> grounds;
            // Below the items, and at the foot of the view.
            for (const QPoint &at : {QPoint(scroll->width() / 2, below), QPoint(scroll->width() / 2, scroll->height() - 4),
                                     QPoint(4, scroll->height() - 4)})
                grounds << shot.pixel(origin + at);
            // And the page around the view.
            grounds << shot.pixel(origin + QPoint(scroll->width() / 2, -4));
            return grounds;
        };
        QCOMPARE(groundsBelow("conversationList", "conversationTile"), QSet<QRgb>{kChatBackground.rgb()});
        chat->findChildren<QAbstractButton *>("conversationTile").first()->click();
        QTRY_COMPARE(visibleTexts(chat, "messageText"), (QStringList{"first", "mine"}));
        QCOMPARE(groundsBelow("messageList", "messageBubble"), QSet<QRgb>{kChatBackground.rgb()});
        // Saving a picture is optional: without the variable the block is skipped and the test
        // needs no writable folder.
        if (const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS"); !dir.isEmpty())
            QVERIFY(win.window.grab().save(dir + QStringLiteral("/conversation.png")));
    }

    void sendShowsPendingFailedAndStoredInOrderOfInstants()
    {
        signIn();
        serveConversations();
        const QDateTime now = w->env.clock->time;
        // Writes the instant that lies the given minutes from now as the wall clock of a zone
        // offsetHours ahead of UTC. The hours are added to the UTC time and the matching suffix is
        // appended by hand: offset 5 gives "+05:00", offset 0 gives "Z".
        auto utc = [&](int minutes, int offsetHours) {
            const QDateTime t = now.addSecs(minutes * 60).toUTC().addSecs(offsetHours * 3600);
            QString text = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            return offsetHours ? text + QStringLiteral("+%1:00").arg(offsetHours, 2, 10, QLatin1Char('0')) : text + "Z";
        };
        // Their texts sort the other way round from their instants.
        w->backend.on("GET", kMessages,
                      FakeBackend::json(200, ok(QJsonArray{message(21, 9, "early", utc(-30, 5)),
                                                           message(22, 9, "later", utc(-10, 0))})));
        // The two one-time replies are used up in turn: the first send fails, the second is
        // stored. The 200 ms hold the first answer back long enough for the sending mark to be
        // seen.
        w->backend.once("POST", kMessages, FakeBackend::json(500, QJsonObject{{"success", false}}, 200ms));
        // This answer uses a third offset, +03:00, so the stored message too has to be placed by
        // its instant and not by its text.
        w->backend.once("POST", kMessages,
                        FakeBackend::json(201, ok(QJsonObject{{"id", 23}, {"sender_id", 5}, {"message", "again"},
                                                              {"created_at", utc(1, 3)}})));

        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        QTRY_COMPARE(chat->currentUserId(), 5);
        chat->findChildren<QAbstractButton *>("conversationTile").first()->click();
        QTRY_COMPARE(visibleTexts(chat, "messageText"), (QStringList{"early", "later"}));

        typeAndSend(chat, "hello");
        // The pending bubble has to appear before the answer, and the input is already empty by
        // then; the failure later marks the bubble but leaves it in place.
        QTRY_VERIFY(chat->findChild<QWidget *>("sendingMark"));
        QCOMPARE(chat->findChild<QLineEdit *>("messageInput")->text(), QString());
        QTRY_VERIFY(chat->findChild<QWidget *>("failedMark"));
        QCOMPARE(win.snacks->currentText(), QString("Failed to send message. Please try again."));
        QCOMPARE(w->backend.requestsTo("POST", kMessages).first().json(),
                 (QJsonObject{{"message", "hello"}, {"type", "text"}}));

        // The clock moves to the minute that the second answer carries in created_at, one minute
        // after "hello" was sent, so the two have a definite order.
        w->env.clock->time = now.addSecs(60);
        typeAndSend(chat, "again");
        QTRY_VERIFY(chat->findChild<QWidget *>("sentMark"));
        // "early" reads as 4 h 30 min after now and "later" as 10 min before it; sorted as text,
        // they would stand the other way round.
        QCOMPARE(visibleTexts(chat, "messageText"), (QStringList{"early", "later", "hello", "again"}));
        // The success of "again" does not touch the mark of "hello", and no bubble is left
        // pending.
        QVERIFY(chat->findChild<QWidget *>("failedMark"));
        QVERIFY(!chat->findChild<QWidget *>("sendingMark"));
        // Own messages carry no name and no avatar.
        QCOMPARE(visibleTexts(chat, "messageSender").size(), 2);
        QCOMPARE(chat->findChildren<QWidget *>("ownMessage").size(), 2);

        // Leaving and coming back: the failed bubble is gone.
        chat->findChild<QToolButton *>("backButton")->click();
        chat->findChildren<QAbstractButton *>("conversationTile").first()->click();
        // The reload shows what the backend answers, and that is the same two messages as at the
        // start. "again" is missing for this reason alone; "hello" had no copy beyond the screen.
        QTRY_COMPARE(visibleTexts(chat, "messageText"), (QStringList{"early", "later"}));
    }

    // The race column names the script that the test plays; texts and mark are what has to be on
    // screen once both the load and the send have been answered.
    void lateAnswersAndSendsKeepToTheirConversation_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("mark");
        QTest::newRow("late answer of another conversation") << "late" << QStringList{"physics", "hi"} << "failedMark";
        QTest::newRow("send during the load, stored") << "stored" << QStringList{"early", "hello"} << "sentMark";
        QTest::newRow("send during the load, stored and in the answer")
            << "stored, in the answer" << QStringList{"early", "hello"} << "sentMark";
        QTest::newRow("send during the load, failed") << "failed" << QStringList{"early", "hello"} << "failedMark";
        QTest::newRow("Back and reopen during the send") << "reopen" << QStringList{"early", "hello"} << "sentMark";
    }
    void lateAnswersAndSendsKeepToTheirConversation()
    {
        QFETCH(QString, race);
        QFETCH(QStringList, texts);
        QFETCH(QString, mark);
        signIn();
        serveConversations();
        // Named senders: an answer shows without a wait for local names.
        auto named = [](int id, const QString &text, const QString &at) {
            QJsonObject m = message(id, 9, text, at);
            m.insert("sender_name", "Ada");
            return m;
        };
        // The same object serves as the answer to the send and, in one row, as part of the load.
        // Its id 23 is what shows the two to be one message.
        const QJsonObject hello{{"id", 23}, {"sender_id", 5}, {"message", "hello"}, {"type", "text"}, {"created_at", "2026-06-15T09:00:00Z"}};
        // In the "late" row the text is "maths", so an answer that strayed into Physics Club would
        // show up under a text found nowhere else.
        QJsonArray first{named(21, race == "late" ? "maths" : "early", "2026-06-15T08:00:00Z")};
        // The load already holds the message that was just sent, yet the expected texts have
        // "hello" once.
        if (race == "stored, in the answer")
            first << hello;
        FakeBackend::Reply paused = FakeBackend::json(200, ok(first));
        // A held reply waits until the test releases it. The "reopen" row lets the load through at
        // once, because there the send is the one held.
        paused.held = race != "reopen";
        w->backend.once("GET", kMessages, paused);
        // Serves the loads after the first. It lacks "hello", so after a reopen the pending bubble
        // has to come from the screen and not from the server.
        w->backend.on("GET", kMessages, FakeBackend::json(200, ok(QJsonArray{named(21, "early", "2026-06-15T08:00:00Z")})));
        w->backend.on("GET", "/v1/conversations/2/messages",
                      FakeBackend::json(200, ok(QJsonArray{named(31, "physics", "2026-06-15T08:00:00Z")})));
        FakeBackend::Reply sent = race == "failed" ? FakeBackend::json(500, QJsonObject{{"success", false}})
                                                   : FakeBackend::json(201, ok(hello));
        sent.held = race == "reopen";
        w->backend.on("POST", kMessages, sent);

        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        QTRY_COMPARE(chat->currentUserId(), 5);
        // Gives null until a shown tile with that name exists; hidden tiles are passed over, as a
        // click on them would not be a learner's.
        auto tile = [&](const QString &name) -> QAbstractButton * {
            for (QAbstractButton *tile : chat->findChildren<QAbstractButton *>("conversationTile"))
                if (isShownIn(tile, chat) && tile->property("conversationName") == name)
                    return tile;
            return nullptr;
        };
        // Tiles are built as the list comes into view, a few at a time.
        auto open = [&](const QString &name) {
            // On a time-out this returns from the lambda, which keeps the null tile from being
            // clicked; the test body itself goes on.
            QTRY_VERIFY(tile(name));
            tile(name)->click();
        };
        auto back = [&] { chat->findChild<QToolButton *>("backButton")->click(); };
        // Counts the answers the client has logged. An answer that is to be dropped changes
        // nothing on screen, so the log is the sign that it arrived.
        const auto answers = [&] { return w->env.log.lines().filter("Response status: ").size(); };

        open("Mathematics");
        if (race == "late") {
            // Waits until the request has reached the backend; leaving earlier would not test an
            // answer that is under way.
            QTRY_COMPARE(w->backend.heldCount("GET", kMessages), 1);
            back();
            open("Physics Club");
            QTRY_COMPARE(visibleTexts(chat, "messageText"), QStringList{"physics"});
            const int before = answers();
            w->backend.release("GET", kMessages);
            QTRY_COMPARE(answers(), before + 1);
            // Lets work that the answer queued run first, so the unchanged text below is not
            // merely a check made too early.
            QCoreApplication::processEvents();
            QCOMPARE(visibleTexts(chat, "messageText"), QStringList{"physics"});
            // What the learner types goes to the conversation on screen
            // (which does not take it here).
            typeAndSend(chat, "hi");
            QTRY_COMPARE(w->backend.count("POST", "/v1/conversations/2/messages"), 1);
            QCOMPARE(w->backend.count("POST", kMessages), 0);
        } else if (race == "reopen") {
            // The send is under way when the conversation is left and opened again. The reload
            // brings "early", the pending "hello" has to stand beside it with its sending mark,
            // and the release then turns that mark into the sent one.
            QTRY_COMPARE(visibleTexts(chat, "messageText"), QStringList{"early"});
            typeAndSend(chat, "hello");
            QTRY_COMPARE(w->backend.heldCount("POST", kMessages), 1);
            back();
            open("Mathematics");
            QTRY_COMPARE(visibleTexts(chat, "messageText"), texts);
            QVERIFY(chat->findChild<QWidget *>("sendingMark"));
            w->backend.release("POST", kMessages);
        } else {
            // The load is still held while the message is sent and answered. When the load comes
            // in at last, it must neither wipe "hello" nor double it, whether the send was stored
            // or refused.
            QTRY_COMPARE(w->backend.heldCount("GET", kMessages), 1);
            const int before = answers();
            typeAndSend(chat, "hello");
            QTRY_COMPARE(answers(), before + 1); // the send's answer came first
            w->backend.release("GET", kMessages);
        }
        // From here the rows share their checks: the final texts, the mark expected, and no bubble
        // left as sending.
        QTRY_COMPARE(visibleTexts(chat, "messageText"), texts);
        if (!mark.isEmpty())
            QTRY_VERIFY(chat->findChild<QWidget *>(mark));
        QVERIFY(!chat->findChild<QWidget *>("sendingMark"));
        if (race == "failed")
            QCOMPARE(win.snacks->currentText(), QString("Failed to send message. Please try again."));
        QCOMPARE(visibleTexts(chat, "conversationHeaderName"), QStringList{race == "late" ? "Physics Club" : "Mathematics"});
    }

    void sendingOfflineKeepsTheText()
    {
        serveConversations();
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        chat->findChildren<QAbstractButton *>("conversationTile").last()->click();
        QTRY_VERIFY(chat->findChild<QWidget *>("noMessages"));
        // Goes offline after the conversation has opened, so the send is what meets the lost
        // connection and not the load.
        w->goOffline();
        // Blanks alone still bring the offline notice, so the connection is checked ahead of the
        // text. The field keeps its three blanks.
        typeAndSend(chat, "   ");
        QTRY_COMPARE(win.snacks->currentText(), QString("You are offline. Please connect to the internet to send messages."));
        QCOMPARE(chat->findChild<QLineEdit *>("messageInput")->text(), QString("   "));
        QCOMPARE(w->backend.count("POST", "/v1/conversations/3/messages"), 0);
    }

    void aTileWithoutAWholeNumberIdOpensNothing()
    {
        w->backend.on("GET", kConversations, FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", "4"}, {"name", "Text id"}}})));
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat), QStringList{"Text id"});
        chat->findChild<QAbstractButton *>("conversationTile")->click();
        // Nothing is meant to happen, so there is nothing to wait for; the pause gives a wrong
        // request the time to turn up.
        QTest::qWait(50);
        QVERIFY(chat->showConversationList());
        // The one request is that for the list: the text "4" is not turned into the number 4 to
        // load messages with.
        QCOMPARE(w->backend.requests().size(), 1);
    }

    void offlineStartShowsRetryUntilOnline()
    {
        serveConversations();
        // Has to come before the screen opens, as the first load is the one that must find no
        // connection.
        w->goOffline();
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_VERIFY(chat->findChild<QWidget *>("chatOffline"));
        QVERIFY(labels(chat).contains("You're offline"));
        QVERIFY(labels(chat).contains("Connect to the internet to see your chats"));
        chat->findChild<QPushButton *>("retryButton")->click();
        // The offline page is already there, so the wait after it could pass at once; the pause
        // lets the retry run its course first.
        QTest::qWait(50);
        QTRY_VERIFY(chat->findChild<QWidget *>("chatOffline"));
        QCOMPARE(w->backend.count("GET", kConversations), 0);

        w->goOnline();
        chat->findChild<QPushButton *>("retryButton")->click();
        QTRY_COMPARE(names(chat).size(), 3);
        // A count of exactly 1 shows that the retry made while offline was not kept and sent later
        // as a second load.
        QCOMPARE(w->backend.count("GET", kConversations), 1);
    }

    void joiningFromDiscoverReloadsTheList()
    {
        serveConversations();
        w->backend.on("GET", "/v1/groups/available", FakeBackend::json(200, ok(QJsonArray{QJsonObject{{"id", 8}, {"name", "Chemistry"}}})));
        w->backend.on("POST", "/v1/groups/8/join", FakeBackend::json(200, QJsonObject{{"success", true}}));
        ChatWindow win;
        auto *chat = openChat(win);
        QTRY_COMPARE(names(chat).size(), 3);
        chat->findChild<QToolButton *>("discoverGroupsAction")->click();
        // Read right after the click, as the new screen is opened within it. The cast gives null
        // for a screen of another type, which the next line catches.
        auto *discover = qobject_cast<ChatDiscoverGroupsScreen *>(win.nav->top());
        QVERIFY(discover);
        QTRY_VERIFY(discover->findChild<QPushButton *>("joinButton"));
        discover->findChild<QPushButton *>("joinButton")->click();
        // A successful join closes the discover screen by itself and gives the chat screen back,
        // with the notice shown in the same window.
        QTRY_COMPARE(win.nav->top(), chat);
        QCOMPARE(win.snacks->currentText(), QString("Successfully joined group!"));
        // One load came from opening the screen, the second from the join; without the reload the
        // list would not get to show the new group.
        QTRY_COMPARE(w->backend.count("GET", kConversations), 2);
    }
};

// Widgets need a full application object, which this macro makes before the test class is built.
QTEST_MAIN(TestChatScreen)
#include "tst_chat_screen.moc"
