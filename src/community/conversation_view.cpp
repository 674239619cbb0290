// The conversation side of the chat screen: opening a conversation, its
// messages as bubbles, read marks and sending.

#include "community/blog_service.h"
#include "community/chat_format.h"
#include "community/chat_list_screen.h"
#include "community/blog_widgets.h"
#include "community/chat_widgets.h"

#include "database/app_database.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavimo::community {
namespace {

constexpr int kBubbleTextWidth = 480;
const QString kSenderName = QStringLiteral("sender_name");
const QString kSenderId = QStringLiteral("sender_id");
const QString kPendingKey = QStringLiteral("pendingKey");
const QString kIsSending = QStringLiteral("isSending");
const QString kIsFailed = QStringLiteral("isFailed");

bool isNameless(const ChatMessageMap &message)
{
    return textOrNone(message.value(kSenderName)).value_or(QString()).isEmpty();
}

// The name a loaded message is shown under, from the places the backend may
// put it; none when it gives none. Fails for a sender id of the wrong kind.
Result<std::optional<QString>> senderNameOf(const ChatMessageMap &message, qint64 currentUserId, const QString &currentUsername)
{
    const QJsonValue senderId = message.value(kSenderId);
    if (!senderId.isUndefined() && !senderId.isNull() && !integerId(senderId))
        return Failure{QStringLiteral("sender_id %1 is not an integer").arg(textOrNone(senderId).value_or(QString()))};
    if (integerId(senderId) == currentUserId)
        return std::optional<QString>(currentUsername);
    if (const auto name = textOrNone(message.value(kSenderName)); name && !name->isEmpty())
        return std::optional<QString>(*name);
    const QJsonValue sender = message.value(QStringLiteral("sender"));
    if (sender.isObject()) {
        const QJsonObject object = sender.toObject();
        if (const auto username = textOrNone(object.value(QStringLiteral("username"))))
            return std::optional<QString>(*username);
        return textOrNone(object.value(QStringLiteral("name")));
    }
    if (const auto username = textOrNone(message.value(QStringLiteral("username"))); username && !username->isEmpty())
        return std::optional<QString>(*username);
    return std::optional<QString>();
}

// Fills the names the messages lack from the local users, "Unknown" for
// a sender it does not know.
QCoro::Task<Status> resolveNamesLocally(QList<ChatMessageMap> &messages)
{
    QList<qint64> ids;
    for (const ChatMessageMap &message : messages) {
        const std::optional<qint64> id = integerId(message.value(kSenderId));
        if (isNameless(message) && id && !ids.contains(*id))
            ids << *id;
    }
    if (ids.isEmpty())
        co_return success();
    QStringList marks;
    QVariantList params;
    for (const qint64 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    const Result<db::Rows> rows = co_await db::AppDatabase::rawQuery(
        QStringLiteral("SELECT id, username FROM users WHERE id IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(")"), params);
    if (!rows)
        co_return Failure{rows.error()};
    QHash<qint64, QString> names;
    for (const db::Row &row : *rows) {
        const QVariant username = row.value(QStringLiteral("username"));
        names.insert(row.value(QStringLiteral("id")).toLongLong(), username.isNull() ? QStringLiteral("Unknown") : username.toString());
    }
    for (ChatMessageMap &message : messages) {
        if (isNameless(message))
            message.insert(kSenderName, names.value(integerId(message.value(kSenderId)).value_or(-1), QStringLiteral("Unknown")));
    }
    co_return success();
}

} // namespace

bool ChatScreen::isOwn(const ChatMessageMap &message) const
{
    return integerId(message.value(kSenderId)) == m_currentUserId;
}

QCoro::Task<> ChatScreen::selectConversation(qint64 conversationId)
{
    m_selectedConversationId = conversationId;
    m_showConversationList = false;
    redraw();
    co_await loadMessages(conversationId);
}

QCoro::Task<> ChatScreen::loadMessages(qint64 conversationId)
{
    QPointer<ChatScreen> self(this);
    m_isLoadingMessages = true;
    redraw();
    const QList<ChatMessageMap> fetched = co_await ChatService::fetchMessages(conversationId);
    if (!self)
        co_return;
    QList<ChatMessageMap> copies;
    QString failure;
    for (ChatMessageMap copy : fetched) {
        const Result<std::optional<QString>> name = senderNameOf(copy, m_currentUserId, m_currentUsername);
        if (!name) {
            failure = name.error();
            break;
        }
        copy.insert(kSenderName, name->has_value() ? QJsonValue(**name) : QJsonValue(QJsonValue::Null));
        copies << copy;
    }
    if (!failure.isEmpty()) {
        logLine(QStringLiteral("Error loading messages: ") + failure);
        m_isLoadingMessages = false;
        redraw();
        ui::showSnackBar(this, QStringLiteral("Failed to load messages. Please check your internet connection."),
                         ui::SnackBarHost::kDefaultMs, ui::SnackBarHost::kFailureColor);
        co_return;
    }
    const Status resolved = co_await resolveNamesLocally(copies);
    if (!self)
        co_return;
    if (!resolved) {
        logLine(QStringLiteral("Error resolving sender names locally: ") + resolved.error());
        for (ChatMessageMap &copy : copies) {
            if (isNameless(copy))
                copy.insert(kSenderName, QStringLiteral("Unknown"));
        }
    }
    m_messages = copies;
    m_isLoadingMessages = false;
    redraw();
    markMessagesAsRead(copies, conversationId);
}

QCoro::Task<> ChatScreen::markMessagesAsRead(QList<ChatMessageMap> loaded, qint64 conversationId)
{
    QPointer<ChatScreen> self(this);
    qint64 unmarked = 0;
    for (const ChatMessageMap &message : loaded) {
        if (isOwn(message) || message.value(QStringLiteral("is_read")) != QJsonValue(false))
            continue;
        const std::optional<qint64> id = integerId(message.value(QStringLiteral("id")));
        const bool marked = id && co_await ChatService::markMessageAsRead(*id);
        if (!self)
            co_return;
        if (!marked)
            ++unmarked;
    }
    // The count belongs to the conversation these messages came from, and
    // keeps the messages whose mark did not go through.
    for (const ConversationMap &conversation : std::as_const(m_conversations)) {
        if (integerId(conversation.value(QStringLiteral("id"))) == conversationId) {
            setUnreadCount(conversationId, qMin(unmarked, conversation.value(QStringLiteral("unread_count")).toInteger(0)));
            break;
        }
    }
    redraw();
}

QCoro::Task<> ChatScreen::sendChatMessage()
{
    if (m_messageInput->text().isEmpty() || !m_selectedConversationId)
        co_return;
    QPointer<ChatScreen> self(this);
    const bool connected = co_await connectedNow();
    if (!self)
        co_return;
    if (!connected) {
        ui::showSnackBar(this, QStringLiteral("You are offline. Please connect to the internet to send messages."),
                         ui::SnackBarHost::kDefaultMs, ui::colors::kOrange);
        co_return;
    }
    const QString text = m_messageInput->text();
    if (text.isEmpty() || !m_selectedConversationId)
        co_return;
    m_messageInput->clear();
    const qint64 conversationId = *m_selectedConversationId;
    const QString key = QString::number(m_nextPendingKey++);
    m_messages << ChatMessageMap{{kPendingKey, key},
                                 {kSenderId, m_currentUserId},
                                 {kSenderName, m_currentUsername},
                                 {QStringLiteral("message"), text},
                                 {QStringLiteral("type"), QStringLiteral("text")},
                                 {QStringLiteral("created_at"), nowIsoLocal()},
                                 {kIsSending, true}};
    redraw();

    const std::optional<ChatMessageMap> stored = co_await ChatService::sendMessage(conversationId, text);
    if (!self)
        co_return;
    const auto pending = std::find_if(m_messages.begin(), m_messages.end(),
                                      [&key](const ChatMessageMap &m) { return m.value(kPendingKey) == QJsonValue(key); });
    if (!stored) {
        if (pending != m_messages.end()) {
            pending->insert(kIsFailed, true);
            pending->insert(kIsSending, false);
            redraw();
        }
        ui::showSnackBar(this, QStringLiteral("Failed to send message. Please try again."), ui::SnackBarHost::kDefaultMs,
                         ui::SnackBarHost::kFailureColor);
        co_return;
    }
    // Once the learner has left the conversation its pending bubble is gone;
    // the stored message then shows when the conversation is opened again,
    // never in another one.
    if (pending == m_messages.end())
        co_return;
    m_messages.erase(pending);
    ChatMessageMap copy = *stored;
    copy.insert(kSenderName, m_currentUsername);
    m_messages << copy;
    // By instant, not by text: the backend writes times with a zone, a
    // pending message in local time without one. Unreadable times go first.
    std::stable_sort(m_messages.begin(), m_messages.end(), [](const ChatMessageMap &a, const ChatMessageMap &b) {
        return messageInstantMs(a.value(QStringLiteral("created_at"))).value_or(std::numeric_limits<qint64>::min())
            < messageInstantMs(b.value(QStringLiteral("created_at"))).value_or(std::numeric_limits<qint64>::min());
    });
    redraw();
}

QWidget *ChatScreen::buildConversationHeader()
{
    const ConversationMap conversation = openConversation();
    const QJsonValue nameValue = conversation.value(QStringLiteral("name"));
    const QString name = textOrNone(nameValue).value_or(QStringLiteral("Chat"));
    const bool online = anyoneOnline(conversation);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("conversationHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#conversationHeader { background: white; border-bottom: 1px solid %1; }")
                              .arg(ui::colors::kGrey300.name()));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(letterAvatar(nameInitial(name), chatAvatarColor(name), 40));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    ui::ElidedLabel *title = elidedLine(name, 16, QFont::Bold, ui::colors::kGrey900);
    title->setObjectName(QStringLiteral("conversationHeaderName"));
    column->addWidget(title);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    const QColor statusColor = online ? ui::colors::kGreen : ui::colors::kGrey500;
    auto *dot = new QLabel;
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(statusColor.name()));
    status->addWidget(dot);
    QLabel *word = plainLabel(online ? QStringLiteral("Online") : QStringLiteral("Offline"), 12, 500, statusColor);
    word->setObjectName(QStringLiteral("conversationStatus"));
    status->addWidget(word);
    status->addStretch(1);
    column->addLayout(status);
    row->addLayout(column, 1);
    return header;
}

QWidget *ChatScreen::buildMessagesView()
{
    if (m_isLoadingMessages) {
        m_messagesScroll = nullptr;
        return spinnerView(QStringLiteral("messagesLoading"));
    }
    if (m_messages.isEmpty()) {
        m_messagesScroll = nullptr;
        return messageView(QStringLiteral("noMessages"), QStringLiteral("chat_bubble_outline"), ui::colors::kGrey400,
                           QStringLiteral("No messages yet"), QStringLiteral("Start the conversation"));
    }
    // A redraw keeps the place the learner scrolled to.
    const int scrolled = m_messagesScroll ? m_messagesScroll->verticalScrollBar()->value() : 0;
    const bool isGroup = openConversation().value(QStringLiteral("is_group")) == QJsonValue(true);
    const ScrollingColumn list = makeScrollingColumn(QStringLiteral("messageList"), QMargins(16, 16, 16, 16), 10);
    for (const ChatMessageMap &message : std::as_const(m_messages))
        list.column->addWidget(buildMessageBubble(message, isGroup));
    list.column->addStretch(1);
    QScrollArea *scroll = list.scroll;
    m_messagesScroll = scroll;
    // Applied once the new list has its height.
    QMetaObject::invokeMethod(scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); }, Qt::QueuedConnection);
    return scroll;
}

QWidget *ChatScreen::buildMessageBubble(const ChatMessageMap &message, bool isGroup)
{
    const bool own = isOwn(message);
    const QString sender = textOrNone(message.value(kSenderName)).value_or(QStringLiteral("Unknown"));
    const QColor senderColor = chatAvatarColor(sender);

    auto *line = new QWidget;
    line->setObjectName(own ? QStringLiteral("ownMessage") : QStringLiteral("otherMessage"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (own)
        row->addStretch(1);
    else
        row->addWidget(letterAvatar(nameInitial(sender), senderColor, 32), 0, Qt::AlignBottom);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    if (!own && isGroup) {
        QLabel *name = plainLabel(sender, 12, 600, senderColor);
        name->setObjectName(QStringLiteral("messageSender"));
        column->addWidget(name);
    }
    auto *bubble = new QFrame;
    bubble->setObjectName(QStringLiteral("messageBubble"));
    bubble->setMaximumWidth(kBubbleTextWidth + 30);
    bubble->setStyleSheet(QStringLiteral("QFrame#messageBubble { background: %1; border: 1px solid %2; border-top-left-radius: 16px; "
                                         "border-top-right-radius: 16px; border-bottom-left-radius: %3px; "
                                         "border-bottom-right-radius: %4px; }")
                              .arg(own ? ui::colors::kDeepPurple.name() : QStringLiteral("white"),
                                   own ? ui::colors::kDeepPurple.name() : ui::colors::kGrey300.name())
                              .arg(own ? 16 : 4)
                              .arg(own ? 4 : 16));
    auto *inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(14, 10, 14, 8);
    inside->setSpacing(4);
    QLabel *body = plainLabel(textOrNone(message.value(QStringLiteral("message"))).value_or(QString()), 14, 400,
                              own ? QColor(Qt::white) : ui::colors::kGrey900);
    body->setObjectName(QStringLiteral("messageText"));
    body->setWordWrap(true);
    // A wrapping label asks for little width; a short message keeps its own
    // line and a long one fills the bubble's width before it wraps.
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(14);
    const QRect natural = QFontMetrics(bodyFont).boundingRect(QRect(0, 0, kBubbleTextWidth, 100000), Qt::TextWordWrap, body->text());
    body->setMinimumWidth(qMin(natural.width() + 2, kBubbleTextWidth));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inside->addWidget(body);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(4);
    meta->addStretch(1);
    QColor timeColor = own ? QColor(Qt::white) : ui::colors::kGrey600;
    if (own)
        timeColor.setAlphaF(0.7);
    QLabel *time = plainLabel(formatMessageTime(message.value(QStringLiteral("created_at"))), 11, 400, timeColor);
    time->setObjectName(QStringLiteral("messageTime"));
    meta->addWidget(time);
    if (own) {
        QWidget *mark;
        if (message.value(kIsSending) == QJsonValue(true)) {
            mark = new ui::BusyIndicator(nullptr, 12, 1.5, timeColor);
            mark->setObjectName(QStringLiteral("sendingMark"));
        } else if (message.value(kIsFailed) == QJsonValue(true)) {
            mark = iconLabel(QStringLiteral("error"), ui::colors::kRed, 14);
            mark->setObjectName(QStringLiteral("failedMark"));
        } else {
            mark = iconLabel(QStringLiteral("done_all"), timeColor, 14);
            mark->setObjectName(QStringLiteral("sentMark"));
        }
        meta->addWidget(mark);
    }
    inside->addLayout(meta);
    column->addWidget(bubble);
    row->addLayout(column);
    if (!own)
        row->addStretch(1);
    return line;
}

} // namespace tavimo::community
