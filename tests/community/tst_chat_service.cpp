/*
 * Runs seven chat service operations through one shared set of network, token and answer
 * conditions, and compares the result, the request and the log with expected values. operations()
 * holds the expectations per operation, the data function crosses them with condition names, and
 * the test body turns a name into a faked state and answer. That state must be set before run() is
 * called, and the log is read after it. Two further tests cover the paging data of
 * discoverGroups() and a list with an item that is not an object.
 */
#include "community/chat_service.h"
#include "community_test_case.h"

#include <QJsonArray>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

QJsonObject obj(std::initializer_list<std::pair<QString, QJsonValue>> fields)
{
    QJsonObject o;
    for (const auto &[key, value] : fields)
        o.insert(key, value);
    return o;
}

// Turns a list result into a JSON array, so that run() can give every operation's result as one
// QJsonValue and the test needs a single comparison.
QJsonArray objects(const QList<QJsonObject> &items)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array << item;
    return array;
}

// What one operation of the chat service sends, answers and logs.
struct Operation {
    QByteArray method;
    QString route;
    // Expected query without the question mark; empty when the operation sends none.
    QString query;
    QList<int> accepted;
    QJsonValue goodData;  // `data` of a good answer
    QJsonValue wrongData; // `data` of another kind
    // False when the result rests on the success flag alone, so that data of the wrong kind still
    // counts as success.
    bool readsData = true;
    QJsonValue success;   // what a good answer yields
    QJsonValue failure;   // what every failure yields
    // This line and noTokenLine stay empty for operations that fail silently in that state; the
    // test then expects an empty log.
    QString offlineLine;
    QString noTokenLine;
    // Prefix only: the test appends base URL, route and query.
    QString requestLine;
    // Prefix only: the cause that follows is checked by a fragment, not word for word.
    QString errorLine;
    QString successLine;
    bool logsStatus = true;
    std::function<QJsonValue()> run;
};

const QJsonArray kGroups = [] {
    QJsonArray groups;
    for (int i = 1; i <= 7; ++i)
        groups << obj({{"id", i}, {"name", QStringLiteral("Group %1").arg(i)}, {"participants_count", i * 3}});
    return groups;
}();

// Built on the first call and shared by the data function and the test. QMap sorts by key, so rows
// come out alphabetically by operation, not in the order of insertion.
const QMap<QString, Operation> &operations()
{
    static const QMap<QString, Operation> all = [] {
        QMap<QString, Operation> ops;
        const QString none;
        const QString noToken = QStringLiteral("No auth token available");
        const QJsonArray conversations{obj({{"id", 1}, {"name", "Support Team"}, {"is_group", false}}),
                                       obj({{"id", 4}, {"is_group", true}, {"unread_count", 2}})};
        ops.insert("fetchConversations",
                   {"GET", "/v1/conversations", "", {200}, conversations, obj({{"id", 1}}), true, conversations,
                    QJsonArray(), "Offline - cannot fetch conversations", noToken, "Fetching conversations from: ",
                    "Error fetching conversations: ", "Received 2 conversations", true,
                    [] { return QJsonValue(objects(await(ChatService::fetchConversations()))); }});
        const QJsonArray messages{obj({{"id", 10}, {"sender_id", 5}, {"message", "Hi"}, {"is_read", false}})};
        ops.insert("fetchMessages",
                   {"GET", "/v1/conversations/7/messages", "", {200}, messages, "ten", true, messages, QJsonArray(),
                    QString::fromUtf8("📱 Offline - cannot fetch messages"), noToken, "Fetching messages from: ",
                    "Error fetching messages: ", "Received 1 messages", true,
                    [] { return QJsonValue(objects(await(ChatService::fetchMessages(7)))); }});
        // The spaces around the text are deliberate: they must survive both in the request body
        // and in the returned message.
        const QJsonObject stored = obj({{"id", 99}, {"message", " see you "}, {"type", "text"}});
        ops.insert("sendMessage",
                   {"POST", "/v1/conversations/7/messages", "", {200, 201}, stored, QJsonArray{stored}, true, stored,
                    QJsonValue(QJsonValue::Null), "Cannot send message while offline", noToken,
                    "Sending message to: ", "Error sending message: ", "Message sent with ID: 99", true, [] {
                        // The result is empty on failure; mapping that to JSON null lets it be
                        // compared with the failure value above.
                        const auto sent = await(ChatService::sendMessage(7, QStringLiteral(" see you ")));
                        return sent ? QJsonValue(*sent) : QJsonValue(QJsonValue::Null);
                    }});
        ops.insert("markMessageAsRead",
                   {"PUT", "/v1/messages/10/read", "", {200}, QJsonValue(QJsonValue::Null), "odd", false, true, false,
                    none, none, "Marking message as read: ", "Error marking message as read: ", none, false,
                    [] { return QJsonValue(await(ChatService::markMessageAsRead(10))); }});
        ops.insert("joinGroup",
                   {"POST", "/v1/groups/3/join", "", {200, 201}, obj({{"joined", true}}), "odd", false, true, false,
                    none, none, "Joining group: ", "Error joining group: ", none, true,
                    [] { return QJsonValue(await(ChatService::joinGroup(3))); }});
        // Page 3 asked, no meta answered: the page is made from the request.
        ops.insert("discoverGroups",
                   {"GET", "/v1/groups/discover", "page=3", {200}, kGroups, obj({{"id", 1}}), true,
                    obj({{"data", kGroups}, {"meta", obj({{"current_page", 3}, {"last_page", 1}, {"total", 7}})}}),
                    ChatService::emptyDiscoveryPage(), none, none, "Discovering groups from: ",
                    "Error discovering groups: ", none, true,
                    [] { return QJsonValue(await(ChatService::discoverGroups(3))); }});
        ops.insert("fetchAvailableGroups",
                   {"GET", "/v1/groups/available", "", {200}, kGroups, "many", true, kGroups, QJsonArray(), none,
                    none, "Fetching available groups from: ", "Error fetching available groups: ",
                    "Received 7 available groups", true,
                    [] { return QJsonValue(objects(await(ChatService::fetchAvailableGroups()))); }});
        return ops;
    }();
    return all;
}

} // namespace

class TestChatService : public CommunityTestCase {
    Q_OBJECT

private slots:
    // Gives 16 rows per operation: 4 before any answer, 4 by status and 8 by faulty answer or
    // connection. With {200} accepted the status rows are 1 accepted and 3 refused; with {200,
    // 201} they are 2 and 2. Seven operations make 112 rows.
    void everyOperationUnderEveryCondition_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("status");
        for (auto it = operations().cbegin(); it != operations().cend(); ++it) {
            const QString &op = it.key();
            const auto row = [&op](const QString &condition, int status = 200) {
                QTest::newRow(qPrintable(op + QStringLiteral(" / ") + condition)) << op << condition << status;
            };
            row("offline");
            row("connectivity check fails");
            row("no token");
            row("empty token");
            for (int status : it->accepted)
                row(QStringLiteral("accepted %1").arg(status), status);
            for (int status : {201, 404, 500}) {
                // 201 is a refusal for operations that accept 200 alone, so it is skipped just
                // where the accepted rows already cover it.
                if (!it->accepted.contains(status))
                    row(QStringLiteral("refused %1").arg(status), status);
            }
            row("success is the text true");
            row("success is the number 1");
            row("success missing");
            row("wrong data kind");
            row("body not JSON");
            row("body a JSON array");
            row("slow server");
            row("host down");
        }
    }
    // The condition names must match the strings in the data function exactly. A name without a
    // branch here keeps the defaults below, which is how the "refused" rows work: request sent,
    // status logged, failure returned and no error line.
    void everyOperationUnderEveryCondition()
    {
        QFETCH(QString, op);
        QFETCH(QString, condition);
        QFETCH(int, status);
        // operator[] on a const QMap returns a copy; binding it to a const reference keeps that
        // copy alive to the end of the test.
        const Operation &o = operations()[op];

        QJsonObject answer{{"success", true}, {"data", o.goodData}};
        FakeBackend::Reply reply;
        bool sent = true;       // the request reaches the backend
        bool answered = true;   // an HTTP answer comes back
        bool succeeds = false;
        QString error;          // what the error line must contain, if one is expected
        QString authorization = QStringLiteral("Bearer tok");
        QString baseUrl = w->backend.baseUrl();

        if (condition == "offline") {
            w->goOffline();
            sent = false;
        } else if (condition == "connectivity check fails") {
            // One failing check is enough: the operation must give up with the check's own error
            // text in its log line, before any request line is written.
            w->net->failuresLeft = 1;
            sent = false;
            error = w->net->failure;
        } else if (condition == "no token") {
            w->env.keys->entries.remove(QStringLiteral("access"));
            sent = false;
        } else if (condition == "empty token") {
            // An empty token differs from a missing one: the request still goes out and succeeds,
            // but without an Authorization header.
            w->env.keys->entries.insert(QStringLiteral("access"), QString());
            authorization.clear();
            succeeds = true;
        } else if (condition.startsWith("accepted")) {
            succeeds = true;
        } else if (condition == "success is the text true") {
            // The flag must be a real JSON boolean. Neither the text "true" nor the number 1 below
            // passes, and neither produces an error line.
            answer["success"] = "true";
        } else if (condition == "success is the number 1") {
            answer["success"] = 1;
        } else if (condition == "success missing") {
            answer.remove("success");
        } else if (condition == "wrong data kind") {
            answer["data"] = o.wrongData;
            succeeds = !o.readsData;
            if (o.readsData)
                error = QStringLiteral("field \"data\" is");
        } else if (condition == "slow server") {
            // The reply takes 1500 ms, ten times the shortened deadline. The request still reaches
            // the backend, so it is counted, but no status line is expected.
            account::setDeadlineScale(0.01); // 15 s become 150 ms
            reply.delay = 1500ms;
            answered = false;
            error = QStringLiteral("timed out");
        } else if (condition == "host down") {
            // Replacing baseUrl as well keeps the expected request line in step with the address
            // the service is now pointed at.
            baseUrl = FakeBackend::unreachableBaseUrl();
            w->pointApiAt(baseUrl);
            sent = false;
            answered = false;
            error = QStringLiteral("refused");
        }
        reply.status = status;
        // A body that is not a JSON object fails every operation, even those that ignore data. The
        // answer did arrive, so the status line still comes before the error line.
        if (condition == "body not JSON") {
            reply.body = "<html>oops</html>";
            error = QStringLiteral("not JSON");
        } else if (condition == "body a JSON array") {
            reply.body = "[{\"success\": true}]";
            error = QStringLiteral("expected an object");
        } else {
            reply.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        }
        // Registered even when nothing should be sent, so that the count of 0 below means no
        // request was made on this route.
        w->backend.on(o.method, o.route, reply);

        const QJsonValue result = o.run();

        QCOMPARE(result, succeeds ? o.success : o.failure);
        // Exactly one request also rules out a silent retry after a failure.
        QCOMPARE(w->backend.count(o.method, o.route), sent ? 1 : 0);
        if (sent) {
            const FakeBackend::Request request = w->backend.requestsTo(o.method, o.route).first();
            QCOMPARE(request.query, o.query);
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            // Checking for the header's presence separately tells an absent header from one sent
            // with an empty value.
            QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
            QCOMPARE(QString::fromUtf8(request.header("Authorization")), authorization);
            // Compared byte for byte: QJsonObject writes its keys in sorted order, so "message"
            // comes before "type".
            if (op == "sendMessage")
                QCOMPARE(request.body, QByteArray(R"({"message":" see you ","type":"text"})"));
            else
                QVERIFY(request.body.isEmpty());
        }

        // The log tells the causes apart, line by line.
        const QStringList lines = w->env.log.lines();
        if (condition == "offline") {
            QCOMPARE(lines, o.offlineLine.isEmpty() ? QStringList() : QStringList{o.offlineLine});
            return;
        }
        if (condition == "no token") {
            QCOMPARE(lines, o.noTokenLine.isEmpty() ? QStringList() : QStringList{o.noTokenLine});
            return;
        }
        // Lines are collected in the order they must be logged: request, status, then success or
        // error. An accepted fetchMessages row, for example, gives three lines, and a 404 row the
        // first two.
        QStringList expected;
        if (condition != "connectivity check fails") {
            expected << o.requestLine + baseUrl + o.route + (o.query.isEmpty() ? QString() : "?" + o.query);
        }
        if (answered && sent && o.logsStatus)
            expected << QStringLiteral("Response status: %1").arg(status);
        if (succeeds && !o.successLine.isEmpty())
            expected << o.successLine;
        if (!error.isEmpty())
            expected << o.errorLine;
        // A failing QCOMPARE leaves the test function, so the loop below can index both lists
        // without running past the end.
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // An expected error is the last line. Its full wording is left open; it needs the
            // right prefix and the fragment that names the cause.
            if (i == expected.size() - 1 && !error.isEmpty()) {
                QVERIFY2(lines.at(i).startsWith(o.errorLine) && lines.at(i).contains(error), qPrintable(lines.at(i)));
            } else {
                QCOMPARE(lines.at(i), expected.at(i));
            }
        }
    }

    // Counterpart to the table row without meta, where last_page 1 and total 7 are filled in: here
    // 2, 5 and 48 must come through unchanged, although only seven groups are listed.
    void discoverHandsOnTheBackendsMeta()
    {
        const QJsonObject meta{{"current_page", 2}, {"last_page", 5}, {"total", 48}};
        w->backend.on("GET", "/v1/groups/discover",
                      FakeBackend::json(200, QJsonObject{{"success", true}, {"data", kGroups}, {"meta", meta}}));
        const GroupDiscoveryPage page = await(ChatService::discoverGroups(2));
        QCOMPARE(page.value("meta").toObject(), meta);
        QCOMPARE(page.value("data").toArray(), kGroups);
    }

    // One bad item spoils the whole list: the valid object with id 1 is not returned either, and
    // the log names an error instead of a count.
    void aListWithANonObjectItemIsAMalformedAnswer()
    {
        w->backend.on("GET", "/v1/conversations",
                      FakeBackend::json(200, QJsonObject{{"success", true}, {"data", QJsonArray{obj({{"id", 1}}), 2}}}));
        QVERIFY(await(ChatService::fetchConversations()).isEmpty());
        QVERIFY(w->env.log.lines().last().startsWith("Error fetching conversations: "));
    }
};

// The tests need an event loop but no windows, so a QCoreApplication is enough. The moc include is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestChatService)
#include "tst_chat_service.moc"
