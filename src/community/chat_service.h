#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace tavimo::community {

// Backend records travel as the JSON objects the backend sent; screens may
// add their own camelCase keys to their copies.
using ConversationMap = QJsonObject;
using ChatMessageMap = QJsonObject;
using GroupMap = QJsonObject;
// {"data": [groups of one page], "meta": {"current_page", "last_page", "total"}}
using GroupDiscoveryPage = QJsonObject;

// Conversations, messages and study groups on the backend. Stateless; every
// operation checks the connection, needs a stored token, waits at most
// 15 s and answers the `data` of a successful answer or a fixed failure
// value. The causes of a failure show only in the log.
class ChatService {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    static QCoro::Task<QList<ConversationMap>> fetchConversations();
    static QCoro::Task<QList<ChatMessageMap>> fetchMessages(qint64 conversationId);
    // The stored message, or none.
    static QCoro::Task<std::optional<ChatMessageMap>> sendMessage(qint64 conversationId, QString message);
    static QCoro::Task<bool> markMessageAsRead(qint64 messageId);
    static QCoro::Task<bool> joinGroup(qint64 groupId);
    static QCoro::Task<GroupDiscoveryPage> discoverGroups(int page);
    static QCoro::Task<QList<GroupMap>> fetchAvailableGroups();
    // The same two lists, or on a failure a short reason a learner can read,
    // for a caller that must tell a failed load from an empty one (the
    // dashboard's Refresh).
    static QCoro::Task<Result<QList<ConversationMap>>> tryFetchConversations();
    static QCoro::Task<Result<QList<GroupMap>>> tryFetchAvailableGroups();

    // Page 1 of 1 with nothing on it: what discoverGroups answers on failure.
    static GroupDiscoveryPage emptyDiscoveryPage();
};

} // namespace tavimo::community
