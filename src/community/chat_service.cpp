/*
 * Turns each chat operation into one backend call. Small builders fill an Exchange with path,
 * body, accepted statuses and log lines, and the service methods pass it to the shared helpers.
 * The list and confirmation methods return the helper's task directly, while sendMessage() and
 * discoverGroups() wait for the answer and check its shape themselves. Their failures come back as
 * values, no message or an empty page, so a caller has to look at the result.
 */
#include "community/chat_service.h"

#include "community/backend_exchange.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "account/connectivity.h"
#include "account/http_client.h"
#include "account/json_fields.h"
#include "platform/logging.h"

#include <QJsonArray>

namespace tavimo::community {
namespace {

using backend::Exchange;
using backend::confirm;
using backend::dataArray;
using backend::exchange;
using backend::fetchList;
using backend::kNoToken;
using backend::tryFetchList;

QString idText(const QJsonValue &id)
{
    if (account::isJsonInteger(id))
        return QString::number(id.toInteger());
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(id.toDouble());
    return QStringLiteral("null");
}

// Shared by fetchConversations() and tryFetchConversations(), so that both ask the same path and
// write the same log lines. Fields not set here keep the defaults of Exchange.
Exchange conversationsCall()
{
    Exchange call;
    call.path = QStringLiteral("/v1/conversations");
    call.offlineLine = QStringLiteral("Offline - cannot fetch conversations");
    call.noTokenLine = kNoToken;
    call.requestLine = QStringLiteral("Fetching conversations from: ");
    call.errorLine = QStringLiteral("Error fetching conversations: ");
    return call;
}

Exchange messagesCall(qint64 conversationId)
{
    Exchange call;
    call.path = QStringLiteral("/v1/conversations/%1/messages").arg(conversationId);
    call.offlineLine = QStringLiteral("📱 Offline - cannot fetch messages");
    call.noTokenLine = kNoToken;
    call.requestLine = QStringLiteral("Fetching messages from: ");
    call.errorLine = QStringLiteral("Error fetching messages: ");
    return call;
}

Exchange sendCall(qint64 conversationId, const QString &message)
{
    Exchange call;
    call.method = "POST";
    call.path = QStringLiteral("/v1/conversations/%1/messages").arg(conversationId);
    call.body = account::jsonObjectText({{QStringLiteral("message"), message}, {QStringLiteral("type"), QStringLiteral("text")}});
    // 201 is HTTP's answer for something created; it counts as success here just like 200.
    call.accepted = {200, 201};
    call.offlineLine = QStringLiteral("Cannot send message while offline");
    call.noTokenLine = kNoToken;
    call.requestLine = QStringLiteral("Sending message to: ");
    call.errorLine = QStringLiteral("Error sending message: ");
    return call;
}

Exchange markReadCall(qint64 messageId)
{
    Exchange call;
    call.method = "PUT";
    call.path = QStringLiteral("/v1/messages/%1/read").arg(messageId);
    call.requestLine = QStringLiteral("Marking message as read: ");
    call.errorLine = QStringLiteral("Error marking message as read: ");
    call.logStatus = false;
    return call;
}

Exchange joinCall(qint64 groupId)
{
    Exchange call;
    call.method = "POST";
    call.path = QStringLiteral("/v1/groups/%1/join").arg(groupId);
    call.accepted = {200, 201};
    call.requestLine = QStringLiteral("Joining group: ");
    call.errorLine = QStringLiteral("Error joining group: ");
    return call;
}

Exchange discoverCall(int page)
{
    Exchange call;
    call.path = QStringLiteral("/v1/groups/discover?page=%1").arg(page);
    call.requestLine = QStringLiteral("Discovering groups from: ");
    call.errorLine = QStringLiteral("Error discovering groups: ");
    return call;
}

Exchange availableGroupsCall()
{
    Exchange call;
    call.path = QStringLiteral("/v1/groups/available");
    call.requestLine = QStringLiteral("Fetching available groups from: ");
    call.errorLine = QStringLiteral("Error fetching available groups: ");
    return call;
}

QJsonObject pageMeta(qint64 currentPage, qint64 lastPage, qint64 total)
{
    return QJsonObject{{QStringLiteral("current_page"), currentPage},
                       {QStringLiteral("last_page"), lastPage},
                       {QStringLiteral("total"), total}};
}

// The page of a discover answer: its groups as sent, and its own `meta`
// or, without one, a single page of the requested number.
Result<GroupDiscoveryPage> discoveryPage(const QJsonObject &answer, int requestedPage)
{
    // An answer whose `data` cannot be read as an array gives a failure, and its text is passed on
    // for discoverGroups() to log.
    const Result<QJsonArray> data = dataArray(answer);
    if (!data)
        return Failure{data.error()};
    QJsonValue meta = answer.value(QStringLiteral("meta"));
    if (meta.isUndefined() || meta.isNull())
        meta = pageMeta(requestedPage, 1, data->size());
    return GroupDiscoveryPage{{QStringLiteral("data"), *data}, {QStringLiteral("meta"), meta}};
}

} // namespace

// Has the same two keys as an answered page, so a reader needs no special case. It says page 1 of
// 1 with a total of 0, whichever page was asked for.
GroupDiscoveryPage ChatService::emptyDiscoveryPage()
{
    return GroupDiscoveryPage{{QStringLiteral("data"), QJsonArray()}, {QStringLiteral("meta"), pageMeta(1, 1, 0)}};
}

QCoro::Task<QList<ConversationMap>> ChatService::fetchConversations()
{
    return fetchList(conversationsCall(), QStringLiteral(" conversations"));
}

QCoro::Task<QList<ChatMessageMap>> ChatService::fetchMessages(qint64 conversationId)
{
    return fetchList(messagesCall(conversationId), QStringLiteral(" messages"));
}

QCoro::Task<QList<GroupMap>> ChatService::fetchAvailableGroups()
{
    return fetchList(availableGroupsCall(), QStringLiteral(" available groups"));
}

// Makes the same call as fetchConversations(), but its Result lets the caller tell a failure from
// an empty list.
QCoro::Task<Result<QList<ConversationMap>>> ChatService::tryFetchConversations()
{
    return tryFetchList(conversationsCall(), QStringLiteral(" conversations"));
}

QCoro::Task<Result<QList<GroupMap>>> ChatService::tryFetchAvailableGroups()
{
    return tryFetchList(availableGroupsCall(), QStringLiteral(" available groups"));
}

// The text is taken by value because a coroutine can outlive the string of its caller. The result
// is the backend's stored copy of the message, or none when the exchange failed or the answer held
// no such object.
QCoro::Task<std::optional<ChatMessageMap>> ChatService::sendMessage(qint64 conversationId, QString message)
{
    // Kept in a local, since its error line is needed again after the wait.
    const Exchange call = sendCall(conversationId, message);
    const Result<QJsonObject> answer = co_await exchange(call);
    if (!answer)
        co_return std::nullopt;
    const QJsonValue data = answer->value(QString::fromUtf8("data"));
    // An accepted status is not enough: without an object under "data" there is no stored message
    // to hand back, so this counts as a failed send too.
    if (!data.isObject()) {
        logLine(call.errorLine + QString::fromUtf8("field \"data\" is %1, expected an object").arg(account::jsonTypeName(data)));
        co_return std::nullopt;
    }
    const QJsonObject stored = data.toObject();
    // A message without an id is still returned; only the log line then says "null".
    logLine(QString::fromUtf8("Message sent with ID: ") + idText(stored.value(QString::fromUtf8("id"))));
    co_return stored;
}

QCoro::Task<bool> ChatService::markMessageAsRead(qint64 messageId)
{
    return confirm(markReadCall(messageId));
}

QCoro::Task<bool> ChatService::joinGroup(qint64 groupId)
{
    return confirm(joinCall(groupId));
}

QCoro::Task<GroupDiscoveryPage> ChatService::discoverGroups(int page)
{
    const Exchange call = discoverCall(page);
    const Result<QJsonObject> answer = co_await exchange(call);
    // A failed exchange and an answer of the wrong shape give the caller the same empty page. The
    // second is logged below, as its shape is checked only here.
    if (!answer)
        co_return emptyDiscoveryPage();
    const Result<GroupDiscoveryPage> result = discoveryPage(*answer, page);
    if (!result) {
        logLine(call.errorLine + result.error());
        co_return emptyDiscoveryPage();
    }
    co_return *result;
}

} // namespace tavimo::community
