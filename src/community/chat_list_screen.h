#pragma once

#include "community/chat_service.h"
#include "ui/focus_keeper.h"

#include <QCoroTask>
#include <QHash>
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

namespace tavimo::ui {
class AppBar;
class LazyColumn;
}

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
    // A message the learner sent from this screen, kept until the open
    // conversation shows its last state, so that no load and no Back loses
    // it: pending, then stored (the backend's copy) or failed.
    struct Send {
        qint64 conversationId;
        QString key;
        ChatMessageMap message;
        bool finished = false;
    };

    QCoro::Task<> loadCurrentChatUser();
    QCoro::Task<> checkChatConnection();
    void filterConversations();
    QCoro::Task<> loadMessages(qint64 conversationId);
    QCoro::Task<> markMessagesAsRead(QList<ChatMessageMap> loaded, qint64 conversationId);
    void setUnreadCount(qint64 conversationId, qint64 count);
    // Whether `conversationId` is open with its messages on screen.
    bool showsMessagesOf(qint64 conversationId) const;
    void finishSend(const QString &key, const std::optional<ChatMessageMap> &stored);
    void mergeSends(qint64 conversationId);
    // Sorts the messages by instant; answers the first place that changed.
    int sortMessages();
    qint64 instantOf(const ChatMessageMap &message) const;
    void readTimesAhead(quint64 load, int from);

    void redraw();
    void redrawAppBar();
    void redrawList();
    void redrawMessages();
    QWidget *buildConversationListView();
    QWidget *buildConversationTile(const ConversationMap &conversation);
    QWidget *buildConversationHeader();
    QWidget *buildMessagesView();
    QWidget *buildMessageBubble(const ChatMessageMap &message, bool isGroup);
    static QString bubbleStyleSheet();
    bool isOwn(const ChatMessageMap &message) const;
    ConversationMap openConversation() const;

    bool m_showConversationList = true;
    std::optional<qint64> m_selectedConversationId;
    qint64 m_currentUserId = 0;
    QString m_currentUsername;
    QList<ConversationMap> m_conversations;
    QList<ConversationMap> m_filteredConversations;
    // Name and last message of each conversation in lower case, for the search.
    QList<std::pair<QString, QString>> m_searchTexts;
    QList<ChatMessageMap> m_messages;
    bool m_isLoadingMessages = false;
    bool m_isLoadingConversations = true;
    bool m_isOffline = false;
    // Pending messages are told apart by a key of their own, never by an id
    // that a stored message could also carry.
    qint64 m_nextPendingKey = 1;
    QList<Send> m_sends;
    // Only the answer of the latest load of messages may show; opening
    // another conversation or going back makes older answers stale.
    quint64 m_messagesLoad = 0;
    // The tile that opened the conversation shown: Back gives it the keyboard.
    ui::FocusKeeper::Holder m_conversationOpener;
    mutable QHash<QString, qint64> m_instants;
    // The name and online state the conversation header was built for.
    std::pair<QString, bool> m_headerShows;

    ui::AppBar *m_appBar;
    QStackedWidget *m_panes;
    QLineEdit *m_searchField;
    QStackedWidget *m_listViews;
    QVBoxLayout *m_listHolder;
    ui::LazyColumn *m_tiles;
    QVBoxLayout *m_headerHolder;
    QStackedWidget *m_messageViews;
    QVBoxLayout *m_messagesHolder;
    QScrollArea *m_messagesScroll;
    ui::LazyColumn *m_bubbles;
    QLineEdit *m_messageInput;
    QToolButton *m_sendButton;
};

} // namespace tavimo::community
