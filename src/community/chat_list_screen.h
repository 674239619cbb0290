#pragma once

#include "community/chat_service.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavimo::community {

// The learner's chat: the backend's conversations and, in the same screen,
// the messages of the one that is open. One pane shows at a time. The list
// side lives in chat_list_screen.cpp, the conversation side in
// conversation_view.cpp.
class ChatScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatScreen(QWidget *parent = nullptr);

    bool showConversationList() const { return m_showConversationList; }
    std::optional<qint64> selectedConversationId() const { return m_selectedConversationId; }
    qint64 currentUserId() const { return m_currentUserId; }
    QString currentUsername() const { return m_currentUsername; }
    const QList<ConversationMap> &conversations() const { return m_conversations; }
    const QList<ConversationMap> &filteredConversations() const { return m_filteredConversations; }
    const QList<ChatMessageMap> &messages() const { return m_messages; }
    bool isLoadingConversations() const { return m_isLoadingConversations; }
    bool isLoadingMessages() const { return m_isLoadingMessages; }
    bool isOffline() const { return m_isOffline; }
    // Over every conversation, those hidden by the search as well.
    qint64 totalUnreadCount() const;

    QCoro::Task<> loadConversations();
    QCoro::Task<> retryConnection();
    void openDiscoverGroups();
    void backToConversationList();
    // A tile's tap; a conversation id that is not a whole number opens nothing.
    QCoro::Task<> selectConversation(qint64 conversationId);
    QCoro::Task<> sendChatMessage();

private:
    QCoro::Task<> loadCurrentChatUser();
    QCoro::Task<> checkChatConnection();
    void filterConversations();
    QCoro::Task<> loadMessages(qint64 conversationId);
    QCoro::Task<> markMessagesAsRead(QList<ChatMessageMap> loaded, qint64 conversationId);
    void setUnreadCount(qint64 conversationId, qint64 count);

    void redraw();
    void redrawAppBar();
    QWidget *buildConversationListView();
    QWidget *buildConversationTile(const ConversationMap &conversation);
    QWidget *buildConversationHeader();
    QWidget *buildMessagesView();
    QWidget *buildMessageBubble(const ChatMessageMap &message, bool isGroup);
    bool isOwn(const ChatMessageMap &message) const;
    ConversationMap openConversation() const;

    bool m_showConversationList = true;
    std::optional<qint64> m_selectedConversationId;
    qint64 m_currentUserId = 0;
    QString m_currentUsername;
    QList<ConversationMap> m_conversations;
    QList<ConversationMap> m_filteredConversations;
    QList<ChatMessageMap> m_messages;
    bool m_isLoadingConversations = true;
    bool m_isLoadingMessages = false;
    bool m_isOffline = false;
    // Pending messages are told apart by a key of their own, never by an id
    // that a stored message could also carry.
    qint64 m_nextPendingKey = 1;

    QLabel *m_title;
    QToolButton *m_back;
    QWidget *m_actions;
    QStackedWidget *m_panes;
    QLineEdit *m_searchField;
    QVBoxLayout *m_listHolder;
    QVBoxLayout *m_headerHolder;
    QVBoxLayout *m_messagesHolder;
    QPointer<QScrollArea> m_messagesScroll;
    QLineEdit *m_messageInput;
    QToolButton *m_sendButton;
};

} // namespace tavimo::community
