/*
 * Checks notifications from the HTTP call up to the cards, toolbar buttons and views, against a
 * scripted backend. One table-driven test calls the service operations directly; the others open
 * the screen through the Screen helper, whose constructor sets off the first load, so the list
 * reply and the network state have to be arranged before it. A successful mark is sent as a PUT
 * and followed by a new GET of the list, which is why many tests count requests per route. Once
 * settled() reports that loading is over, the widgets are read by their object names.
 */
#include "community/notifications_screen.h"
#include "community_test_case.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"

#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

const QString kList = QStringLiteral("/v1/notifications");
// The 7 is the notification's id, so a test that marks by pressing a card needs a note with id 7
// in its list.
const QString kMarkOne = QStringLiteral("/v1/notifications/7/read");
const QString kMarkAll = QStringLiteral("/v1/notifications/read-all");

// The id and the flag are taken as JSON values so that tests can send kinds the screen does not
// expect, such as the string "7", or no flag at all.
QJsonObject note(const QJsonValue &id, const QJsonValue &isRead, const QString &type = QString(),
                 const QString &title = QStringLiteral("Title"))
{
    QJsonObject n{{"id", id}, {"title", title}, {"message", "Body"}};
    // QJsonValue::Undefined leaves the flag out of the object, which is a different case from
    // sending false.
    if (!isRead.isUndefined())
        n.insert("isRead", isRead);
    if (!type.isEmpty())
        n.insert("type", type);
    return n;
}

QJsonObject ok(const QJsonValue &data)
{
    return QJsonObject{{"success", true}, {"data", data}};
}

// The screen in a window of its own, over a page it returns to.
struct Screen {
    QMainWindow window;
    // The window takes ownership in setCentralWidget(), so there is nothing to delete here.
    ui::Navigator *nav = new ui::Navigator;
    NotificationsScreen *screen = nullptr;
    explicit Screen(int width = 1000)
    {
        nav->push(new QWidget);
        window.setCentralWidget(nav);
        window.resize(width, 700);
        window.show();
        screen = new NotificationsScreen;
        nav->push(screen);
    }
    // Names the page now on top of the screen's stacked widget. It relies on the first stacked
    // widget found being the one that switches the views.
    QString view() const { return screen->findChild<QStackedWidget *>()->currentWidget()->objectName(); }
    // Loading is already under way when the constructor returns, so waiting for this to turn true
    // waits for a real load to end.
    bool settled() const { return !screen->state().isLoading; }
    // The back button is left out because it belongs to the navigation. The names keep their child
    // order, and tests compare them as an ordered list.
    QStringList actions() const
    {
        QStringList names;
        for (const QToolButton *b : screen->findChild<QWidget *>("appBar")->findChildren<QToolButton *>())
            if (b->objectName() != "backButton")
                names << b->objectName();
        return names;
    }
    QList<QPushButton *> cards() const { return screen->findChildren<QPushButton *>("notificationCard"); }
};

} // namespace

class TestNotifications : public CommunityTestCase {
    Q_OBJECT

private slots:
    void serviceUnderEachCondition_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("condition");
        // Three operations under nine conditions give 27 rows, named like "markOne / slow server".
        for (const char *op : {"fetch", "markOne", "markAll"})
            for (const char *condition : {"offline", "no token", "200", "201", "401", "500", "success not true",
                                          "wrong data kind", "slow server"})
                QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(op, condition))) << op << condition;
    }
    void serviceUnderEachCondition()
    {
        QFETCH(QString, op);
        QFETCH(QString, condition);
        const QByteArray method = op == "fetch" ? "GET" : "PUT";
        const QString route = op == "fetch" ? kList : op == "markOne" ? kMarkOne : kMarkAll;
        const QJsonArray list{note(7, false), note(8, true)};

        // A fetch is answered with the list, a mark with null data, since only the fetch needs
        // anything from `data`.
        QJsonObject answer = ok(op == "fetch" ? QJsonValue(list) : QJsonValue(QJsonValue::Null));
        FakeBackend::Reply reply;
        reply.status = 200;
        // `sent` and `succeeds` are expectations, not state: whether a request should reach the
        // backend, and whether the operation should report success. Each branch changes only what
        // its condition makes different.
        bool sent = true;
        bool succeeds = false;
        if (condition == "offline") {
            w->goOffline();
            sent = false;
        } else if (condition == "no token") {
            w->env.keys->entries.remove("access");
            sent = false;
        } else if (condition == "200") {
            succeeds = true;
        } else if (condition == "success not true") {
            // The text "true" is not the boolean true, so the answer must be refused although its
            // status is 200.
            answer["success"] = "true";
        } else if (condition == "wrong data kind") {
            answer["data"] = QJsonObject{{"id", 1}};
            succeeds = op != "fetch"; // the marks do not read `data`
        } else if (condition == "slow server") {
            // Cuts the service's deadlines to a hundredth, so that a reply after 1500 ms comes too
            // late for any deadline that was below 150 seconds, without the test having to wait
            // that long.
            account::setDeadlineScale(0.01);
            reply.delay = 1500ms;
        } else {
            // The row's name is the status itself. `succeeds` stays false for all of these, so
            // even a 201 with a well-formed body counts as a failure.
            reply.status = condition.toInt();
        }
        // The body is built only now because some branches above change the answer.
        reply.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        w->backend.on(method, route, reply);

        if (op == "fetch") {
            const QList<NotificationMap> got = await(NotificationService::fetchNotifications());
            // A failed fetch yields an empty list and no error value, so a caller cannot tell it
            // from having no notifications; the log is what tells them apart.
            QCOMPARE(got.size(), succeeds ? 2 : 0);
        } else if (op == "markOne") {
            QCOMPARE(await(NotificationService::markNotificationAsRead(7)), succeeds);
        } else {
            QCOMPARE(await(NotificationService::markAllNotificationsAsRead()), succeeds);
        }
        QCOMPARE(w->backend.count(method, route), sent ? 1 : 0);
        if (sent)
            QCOMPARE(w->backend.requestsTo(method, route).first().header("Authorization"), QByteArray("Bearer tok"));

        const QStringList lines = w->env.log.lines();
        // Only some conditions have a log line to compare. For the bad statuses and for a
        // `success` that is not true, the result and the request count are the whole check.
        if (op == "fetch") {
            if (condition == "offline")
                QCOMPARE(lines, QStringList{"Offline - cannot fetch notifications"});
            else if (condition == "no token")
                QCOMPARE(lines, QStringList{"No auth token available"});
            else if (succeeds)
                QCOMPARE(lines.last(), QStringLiteral("Received 2 notifications"));
            else if (condition == "wrong data kind" || condition == "slow server")
                QVERIFY(lines.last().startsWith("Error fetching notifications: "));
        } else if (!sent) {
            QVERIFY(lines.isEmpty()); // the marks say nothing when they cannot ask
        }
    }

    void aMissingReadFlagIsNeitherReadNorUnread()
    {
        // The first note has no flag at all, the second is read, and neither may count as unread.
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{note(1, QJsonValue::Undefined), note(2, true)})));
        Screen s;
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.screen->state().unreadCount(), 0);
        QVERIFY(!s.screen->findChild<QWidget *>("unreadBanner"));
        // There is something to clear but nothing to mark, so "markAllRead" is absent.
        QCOMPARE(s.actions(), (QStringList{"clearAll", "refresh"}));
        const auto title = [&](int card) { return s.cards()[card]->findChild<ui::ElidedLabel *>("notificationTitle"); };
        // The missing flag has a mixed effect: the title is bold as for an unread note, but the
        // card has no dot and the note is not counted.
        QVERIFY(title(0)->font().bold());
        QVERIFY(!title(1)->font().bold());
        QCOMPARE(s.cards()[0]->findChildren<QLabel *>("unreadDot").size(), 0);
        QCOMPARE(unreadBannerText(1), QStringLiteral("You have 1 unread notification"));
        QCOMPARE(unreadBannerText(2), QStringLiteral("You have 2 unread notifications"));
    }

    void cardTextsStayWithinTheCard_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // An empty list means that the title's lines are not compared word for word; the 100 KB
        // title only has to be cut.
        QTest::addColumn<QStringList>("titleLines");
        QTest::newRow("a short read title on one line") << "New questions available" << "Body" << QStringList{"New questions available"};
        QTest::newRow("a 100 KB title") << QString(100'000, 'W') << "Body" << QStringList();
        QTest::newRow("a 100 KB message") << "Title" << QString(100'000, 'm') << QStringList{"Title"};
    }
    void cardTextsStayWithinTheCard()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, titleLines);
        QJsonObject big = note(1, true, QString(), title);
        big.insert("message", message);
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{big, note(2, false, QString(), "Second")})));
        Screen s(1000);
        QTRY_VERIFY(s.settled());
        // Gives the new cards a moment to be laid out, as the geometry read below is not final
        // when loading ends.
        QTest::qWait(20);
        auto *scroll = s.screen->findChild<QScrollArea *>("notificationScroll");
        // A maximum of 0 means there is nothing to scroll sideways: the unbroken 100,000 letters
        // have not widened the list.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        const auto lines = [&](int card, const char *name) {
            return s.cards()[card]->findChild<ui::ElidedLabel *>(name)->visibleLines();
        };
        // The other card shows whole.
        QCOMPARE(lines(1, "notificationTitle"), QStringList{"Second"});
        QCOMPARE(lines(1, "notificationMessage"), QStringList{"Body"});
        // The oversized neighbour must not stretch this card.
        QVERIFY(s.cards()[1]->height() < 200);
        // The long texts wrap within the card, a few lines ending in "…".
        for (const char *name : {"notificationTitle", "notificationMessage"}) {
            auto *label = s.cards()[0]->findChild<ui::ElidedLabel *>(name);
            QVERIFY(label->geometry().right() < s.cards()[0]->width());
            const QStringList shown = label->visibleLines();
            QVERIFY(!shown.isEmpty() && shown.size() <= 12);
            // Picks the text that belongs to this label. In the row with the 100 KB title, the
            // title must end in an ellipsis while the four letters of "Body" need none.
            if ((QByteArray(name) == "notificationTitle" ? title : message).size() > 1000)
                QVERIFY(shown.last().endsWith(QChar(0x2026)));
        }
        if (!titleLines.isEmpty())
            QCOMPARE(lines(0, "notificationTitle"), titleLines);
    }

    void aShortUnreadTitleStaysOnOneLineWithItsDotBeside_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("practice reminder") << "Practice reminder";
        QTest::newRow("wide letters") << "WWW MMM WWW";
        QTest::newRow("one word") << "Reminder";
    }
    void aShortUnreadTitleStaysOnOneLineWithItsDotBeside()
    {
        QFETCH(QString, title);
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{note(1, false, "practice", title)})));
        Screen s(1024);
        QTRY_VERIFY(s.settled());
        QTest::qWait(20);
        auto *label = s.cards()[0]->findChild<ui::ElidedLabel *>("notificationTitle");
        QCOMPARE(label->visibleLines(), QStringList{title});
        const QWidget *dot = s.cards()[0]->findChild<QWidget *>("unreadDot");
        // Both positions are mapped into the card, because label and dot may have different
        // parents. A label at x 60 that is 120 wide and a dot at 186 give a gap of 6; a negative
        // gap would mean that they overlap, one above 12 that the dot has drifted away from the
        // title.
        const int gap = dot->mapTo(s.cards()[0], QPoint()).x() - label->mapTo(s.cards()[0], QPoint()).x() - label->width();
        QVERIFY2(gap >= 0 && gap <= 12, qPrintable(QString::number(gap)));
    }

    void eachStateHasItsView_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("offline") << "offline" << "offlineView" << QStringList{"refresh"};
        // A check that fails gets the error view, apart from the offline view of a check that
        // finds no network.
        QTest::newRow("connectivity check fails") << "check fails" << "errorView" << QStringList{"refresh"};
        // A backend failure looks the same as an empty list, as the service returns an empty list
        // for both.
        QTest::newRow("backend fails") << "500" << "emptyView" << QStringList{"refresh"};
        QTest::newRow("nothing to show") << "empty" << "emptyView" << QStringList{"refresh"};
        QTest::newRow("all read") << "read" << "notificationScroll" << QStringList{"clearAll", "refresh"};
        QTest::newRow("some unread") << "unread" << "notificationScroll" << QStringList{"markAllRead", "clearAll", "refresh"};
    }
    void eachStateHasItsView()
    {
        QFETCH(QString, condition);
        QFETCH(QString, view);
        QFETCH(QStringList, actions);
        QJsonArray list;
        if (condition == "read")
            list = {note(1, true)};
        else if (condition == "unread")
            list = {note(1, false), note(2, true)};
        if (condition == "offline")
            w->goOffline();
        if (condition == "check fails")
            w->net->failuresLeft = 1;
        // The delay leaves the load unfinished long enough to look at the loading view. An "empty"
        // row keeps the list empty and differs from the "500" row only in its status.
        w->backend.on("GET", kList, FakeBackend::json(condition == "500" ? 500 : 200, ok(list), 100ms));
        Screen s;
        if (condition != "offline" && condition != "check fails") { // the answer is still on its way
            QCOMPARE(s.view(), QStringLiteral("loading"));
            QCOMPARE(s.actions(), QStringList());
            QVERIFY(s.screen->findChild<QWidget *>("appBarSpinner"));
        }
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.view(), view);
        QCOMPARE(s.actions(), actions);
    }

    void cardsShowTheirTypeAndTimes()
    {
        QJsonObject timed = note(1, true, "achievement");
        timed.insert("created_at", "2024-05-01T10:00:00Z");
        // A type the screen does not know falls back to the general "notifications" icon, as does
        // a note without a type.
        QJsonObject fallback = note(2, true, "unknown");
        fallback.insert("time", "2 hours ago");
        QJsonObject bare = note(3, true);
        // With the title missing, the card is headed "Notification".
        bare.remove("title");
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{timed, fallback, bare, note(4, true, "<b>x</b>", "<img src=x>")})));
        Screen s(900);
        QTRY_VERIFY(s.settled());
        QStringList times, icons, titles;
        for (QPushButton *card : s.cards()) {
            times << card->findChild<ui::ElidedLabel *>("notificationTime")->text();
            icons << card->findChild<QLabel *>("notificationIcon")->property("icon").toString();
            titles << card->findChild<ui::ElidedLabel *>("notificationTitle")->text();
        }
        // `created_at` is shown exactly as it was sent, `time` serves when that is missing, and
        // "Just now" when both are.
        QCOMPARE(times, (QStringList{"2024-05-01T10:00:00Z", "2 hours ago", "Just now", "Just now"}));
        QCOMPARE(icons, (QStringList{"emoji_events", "notifications", "notifications", "notifications"}));
        QCOMPARE(titles, (QStringList{"Title", "Title", "Notification", "<img src=x>"}));
        // The title must appear as the characters that were sent, not be taken for markup.
        QCOMPARE(s.cards()[3]->findChild<ui::ElidedLabel *>("notificationTitle")->visibleLines(), QStringList{"<img src=x>"});
        // A narrow margin of 16 at a window width of 900; at 1000 the test further down expects
        // 150.
        QCOMPARE(s.screen->findChild<QWidget *>("notificationList")->layout()->contentsMargins().left(), 16);
    }

    void pressingACardMarksItAndReloads()
    {
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{note(7, true)})));
        w->backend.on("PUT", kMarkOne, FakeBackend::json(200, QJsonObject{{"success", true}}));
        Screen s;
        QTRY_VERIFY(s.settled());
        QTest::mouseClick(s.cards().first(), Qt::LeftButton); // a read card is marked again
        // The second GET is the reload after the mark, so by the time it is seen the PUT has been
        // counted as well.
        QTRY_COMPARE(w->backend.count("GET", kList), 2);
        QCOMPARE(w->backend.count("PUT", kMarkOne), 1);
    }

    void aFailedMarkChangesNothing_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("mark one") << false;
        QTest::newRow("mark all") << true;
    }
    void aFailedMarkChangesNothing()
    {
        QFETCH(bool, all);
        // The note has to be unread, or the "markAllRead" button pressed in the second row would
        // not exist.
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{note(7, false)})));
        w->backend.on("PUT", all ? kMarkAll : kMarkOne, FakeBackend::json(500, QJsonObject{{"success", false}}));
        Screen s;
        QTRY_VERIFY(s.settled());
        if (all)
            QTest::mouseClick(s.screen->findChild<QToolButton *>("markAllRead"), Qt::LeftButton);
        else
            QTest::mouseClick(s.cards().first(), Qt::LeftButton);
        QTRY_COMPARE(w->backend.count("PUT", all ? kMarkAll : kMarkOne), 1);
        // A reload that must not happen cannot be waited for, so the test allows it 50 ms to show
        // up before counting.
        QTest::qWait(50);
        QCOMPARE(w->backend.count("GET", kList), 1);
        QCOMPARE(s.cards().size(), 1);
        QCOMPARE(s.view(), QStringLiteral("notificationScroll"));
    }

    void markAllReloadsAndClearAllDeletesNothing()
    {
        const QJsonArray five{note(1, false), note(2, false), note(3, true), note(4, true), note(5, true)};
        w->backend.on("GET", kList, FakeBackend::json(200, ok(five)));
        w->backend.on("PUT", kMarkAll, FakeBackend::json(200, QJsonObject{{"success", true}}));
        Screen s(1000);
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.screen->findChild<QWidget *>("notificationList")->layout()->contentsMargins().left(), 150);
        QTest::mouseClick(s.screen->findChild<QToolButton *>("clearAll"), Qt::LeftButton);
        // "clearAll" does no more than fetch the list again, which is why all five cards are still
        // there.
        QTRY_COMPARE(w->backend.count("GET", kList), 2);
        // The request is counted while the load is still running. Waiting for its end makes sure
        // the cards and the button used next belong to the reloaded screen.
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.cards().size(), 5);
        QTest::mouseClick(s.screen->findChild<QToolButton *>("markAllRead"), Qt::LeftButton);
        QTRY_COMPARE(w->backend.count("GET", kList), 3);
        // One PUT in all, so "clearAll" did not mark anything either.
        QCOMPARE(w->backend.count("PUT", kMarkAll), 1);
    }

    void aCardWithoutAWholeNumberIdSendsNothing()
    {
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{note("7", false)})));
        Screen s;
        QTRY_VERIFY(s.settled());
        QTest::mouseClick(s.cards().first(), Qt::LeftButton);
        QTest::qWait(50);
        // The only request is the GET that filled the list: the id "7" is a string, so pressing
        // the card sends no mark.
        QCOMPARE(w->backend.requests().size(), 1);
    }

    void screenshot()
    {
        // Writes a picture only when this variable names a folder; otherwise the test is skipped,
        // not failed.
        const QString dir = qEnvironmentVariable("TAVIMO_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("TAVIMO_SCREENSHOTS names no folder");
        QJsonObject tip = note(2, false, "tip", "Study tip");
        tip.insert("time", "1 hour ago");
        w->backend.on("GET", kList, FakeBackend::json(200, ok(QJsonArray{note(1, false, "practice", "New questions"), tip,
                                                                         note(3, true, "achievement", "Well done")})));
        Screen s(1366);
        s.window.resize(1366, 768);
        QTRY_VERIFY(s.settled());
        QTest::qWait(50);
        QVERIFY(s.window.grab().save(dir + "/notifications.png"));
    }
};

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
