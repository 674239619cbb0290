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
#include "ui/lazy_column.h"
#include "ui/material_icons.h"
#include "ui/plain_text.h"
#include "ui/snack_bar.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace tavimo::community {
namespace {

constexpr int kBubbleTextWidth = 480;
const QString kSenderName = QStringLiteral("sender_name");
const QString kSenderId = QStringLiteral("sender_id");
const QString kPendingKey = QStringLiteral("pendingKey");
const QString kIsSending = QStringLiteral("isSending");
const QString kIsFailed = QStringLiteral("isFailed");

// A text longer than anyone reads in a bubble is cut, so that a huge one
// cannot hold up the window while it is laid out.
constexpr qsizetype kShownMessageLength = 10000;
constexpr qsizetype kMeasuredLength = 600;

// The height a bubble is taken to have until it is built: a line or two.
// Reading each text's length to guess better would cost a copy of it.
constexpr int kBubbleEstimate = 72;

bool isNameless(const ChatMessageMap &message)
{
    return textOrNone(message.value(kSenderName)).value_or(QString()).isEmpty();
}

// The name a loaded message is shown under, from the places the backend may
// put it; none when it gives none. Fails for a sender id of the wrong kind.
// `inPlace` tells that the name is the message's own `sender_name` text.
Result<std::optional<QString>> senderNameOf(const ChatMessageMap &message, qint64 currentUserId, const QString &currentUsername,
                                            bool *inPlace = nullptr)
{
    const QJsonValue senderId = message.value(kSenderId);
    const std::optional<qint64> id = integerId(senderId);
    if (!senderId.isUndefined() && !senderId.isNull() && !id)
        return Failure{QStringLiteral("sender_id %1 is not an integer").arg(textOrNone(senderId).value_or(QString()))};
    if (id == currentUserId)
        return std::optional<QString>(currentUsername);
    const QJsonValue senderName = message.value(kSenderName);
    if (const auto name = textOrNone(senderName); name && !name->isEmpty()) {
        if (inPlace)
            *inPlace = senderName.isString();
        return std::optional<QString>(*name);
    }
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

// Loaded messages with the names they are shown under, or the first failure.
struct PreparedMessages {
    QList<ChatMessageMap> messages;
    QString failure;
    bool anyNameless = false;
};

// The messages `from` to `to` of a load, each a copy that carries its
// sender's name; it stops at the first message whose sender it cannot read.
PreparedMessages prepareMessages(const QList<ChatMessageMap> &fetched, qsizetype from, qsizetype to, qint64 currentUserId,
                                 const QString &currentUsername)
{
    PreparedMessages prepared;
    prepared.messages.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        ChatMessageMap copy = fetched.at(i);
        bool inPlace = false;
        const Result<std::optional<QString>> name = senderNameOf(copy, currentUserId, currentUsername, &inPlace);
        if (!name) {
            prepared.failure = name.error();
            break;
        }
        prepared.anyNameless = prepared.anyNameless || !name->has_value() || (*name)->isEmpty();
        // A name already in place is not written again: each write copies
        // the whole message.
        if (!inPlace) {
            const QJsonValue senderName = name->has_value() ? QJsonValue(**name) : QJsonValue(QJsonValue::Null);
            if (copy.value(kSenderName) != senderName)
                copy.insert(kSenderName, senderName);
        }
        prepared.messages << copy;
    }
    return prepared;
}

// Prepares a load's messages in slices on the pool's threads, so that a long
// conversation reaches its first bubble sooner and the window keeps answering
// meanwhile; the slices join in order, and the first failure in order wins.
QCoro::Task<PreparedMessages> prepareAll(QList<ChatMessageMap> fetched, qint64 currentUserId, QString currentUsername)
{
    // One slice for each of the pool's threads: a second round of slices
    // would wait for the first.
    const qsizetype threads = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    const qsizetype slice = qMax<qsizetype>(500, (fetched.size() + threads - 1) / threads);
    QList<QFuture<PreparedMessages>> slices;
    for (qsizetype from = 0; from < fetched.size(); from += slice)
        slices << QtConcurrent::run(prepareMessages, fetched, from, qMin(from + slice, fetched.size()), currentUserId,
                                    currentUsername);
    PreparedMessages all;
    all.messages.reserve(fetched.size());
    for (QFuture<PreparedMessages> &slice : slices) {
        const PreparedMessages part = co_await slice;
        if (!all.failure.isEmpty())
            continue;
        all.messages << part.messages;
        all.failure = part.failure;
        all.anyNameless = all.anyNameless || part.anyNameless;
    }
    co_return all;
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
    if (m_showConversationList)
        m_conversationOpener = ui::FocusKeeper::keyboardHolder(window());
    m_selectedConversationId = conversationId;
    m_showConversationList = false;
    m_messages.clear();
    // A conversation opens at its top. The load draws the screen in its
    // loading state at once: drawing it here first would build it twice.
    m_messagesScroll->verticalScrollBar()->setValue(0);
    co_await loadMessages(conversationId);
}

bool ChatScreen::showsMessagesOf(qint64 conversationId) const
{
    return !m_showConversationList && !m_isLoadingMessages && m_selectedConversationId == conversationId;
}

QCoro::Task<> ChatScreen::loadMessages(qint64 conversationId)
{
    QPointer<ChatScreen> self(this);
    const quint64 load = ++m_messagesLoad;
    // An answer that is no longer the latest load of the open conversation
    // changes nothing on screen.
    const auto stale = [&] { return !self || load != m_messagesLoad; };
    m_isLoadingMessages = true;
    redraw();
    const QList<ChatMessageMap> fetched = co_await ChatService::fetchMessages(conversationId);
    if (stale())
        co_return;
    PreparedMessages prepared = co_await prepareAll(fetched, m_currentUserId, m_currentUsername);
    if (stale())
        co_return;
    QList<ChatMessageMap> &copies = prepared.messages;
    if (!prepared.failure.isEmpty()) {
        logLine(QStringLiteral("Error loading messages: ") + prepared.failure);
        m_isLoadingMessages = false;
        // The messages keep what they had; the sends of the load's time
        // come back in their latest state.
        m_messages.removeIf([](const ChatMessageMap &m) { return m.contains(kPendingKey); });
        mergeSends(conversationId);
        redraw();
        ui::showSnackBar(this, QStringLiteral("Failed to load messages. Please check your internet connection."),
                         ui::SnackBarHost::kDefaultMs, ui::SnackBarHost::kFailureColor);
        co_return;
    }
    // Most answers name every sender: the local look-up, a pass over every
    // message, is then left out of the way to the first bubble.
    const Status resolved = prepared.anyNameless ? co_await resolveNamesLocally(copies) : success();
    if (stale())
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
    mergeSends(conversationId);
    redraw();
    // Both wait for the next turn of the event loop, out of the way of the
    // first bubbles; nothing waits for them.
    QTimer::singleShot(0, this, [this, load] {
        if (load == m_messagesLoad)
            readTimesAhead(load, 0);
    });
    QTimer::singleShot(0, this, [this, copies, conversationId] { markMessagesAsRead(copies, conversationId); });
}

void ChatScreen::mergeSends(qint64 conversationId)
{
    // What the learner sent here stays, whatever the load brought: still
    // pending, failed, or stored and not yet in the answer.
    const auto sentHere = [conversationId](const Send &send) { return send.conversationId == conversationId; };
    if (std::none_of(m_sends.cbegin(), m_sends.cend(), sentHere))
        return;
    QSet<qint64> loadedIds;
    for (const ChatMessageMap &message : std::as_const(m_messages)) {
        if (const std::optional<qint64> id = integerId(message.value(QStringLiteral("id"))))
            loadedIds.insert(*id);
    }
    bool stored = false;
    for (const Send &send : std::as_const(m_sends)) {
        if (send.conversationId != conversationId)
            continue;
        const std::optional<qint64> id = integerId(send.message.value(QStringLiteral("id")));
        const bool isStored = send.finished && send.message.value(kIsFailed) != QJsonValue(true);
        if (isStored && id && loadedIds.contains(*id))
            continue;
        m_messages << send.message;
        stored = stored || isStored;
    }
    // Shown now: only the pending ones still wait for their answer.
    m_sends.removeIf([conversationId](const Send &send) { return send.conversationId == conversationId && send.finished; });
    if (stored)
        sortMessages();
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
    // Counts show only on the list side and in its app bar; the bubbles of
    // an open conversation stay as they are.
    redrawAppBar();
    if (m_showConversationList)
        redrawList();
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
    if (text.isEmpty() || !m_selectedConversationId || m_showConversationList)
        co_return;
    m_messageInput->clear();
    const qint64 conversationId = *m_selectedConversationId;
    const QString key = QString::number(m_nextPendingKey++);
    const ChatMessageMap pending{{kPendingKey, key},
                                 {kSenderId, m_currentUserId},
                                 {kSenderName, m_currentUsername},
                                 {QStringLiteral("message"), text},
                                 {QStringLiteral("type"), QStringLiteral("text")},
                                 {QStringLiteral("created_at"), nowIsoLocal()},
                                 {kIsSending, true}};
    m_sends << Send{conversationId, key, pending};
    m_messages << pending;
    if (m_messages.size() == 1 || m_isLoadingMessages) {
        redrawMessages();
    } else {
        m_bubbles->setCount(int(m_messages.size()));
    }

    const std::optional<ChatMessageMap> stored = co_await ChatService::sendMessage(conversationId, text);
    if (!self)
        co_return;
    finishSend(key, stored);
    if (!stored)
        ui::showSnackBar(this, QStringLiteral("Failed to send message. Please try again."), ui::SnackBarHost::kDefaultMs,
                         ui::SnackBarHost::kFailureColor);
}

void ChatScreen::finishSend(const QString &key, const std::optional<ChatMessageMap> &stored)
{
    const auto send = std::find_if(m_sends.begin(), m_sends.end(), [&key](const Send &s) { return s.key == key; });
    if (send == m_sends.end())
        return;
    if (stored) {
        send->message = *stored;
        send->message.insert(kSenderName, m_currentUsername);
    } else {
        send->message.insert(kIsFailed, true);
        send->message.insert(kIsSending, false);
    }
    send->finished = true;
    // Not on screen now (another conversation, the list, a load on its
    // way): the state waits for the next time its conversation shows.
    if (!showsMessagesOf(send->conversationId))
        return;
    const ChatMessageMap outcome = send->message;
    m_sends.erase(send);
    // From the end, where a pending message usually stands.
    const auto found = std::find_if(m_messages.rbegin(), m_messages.rend(),
                                    [&key](const ChatMessageMap &m) { return m.value(kPendingKey) == QJsonValue(key); });
    if (found == m_messages.rend())
        return;
    const auto pending = std::prev(found.base());
    const int index = int(pending - m_messages.begin());
    if (!stored) {
        *pending = outcome;
        m_bubbles->rebuildItem(index);
        return;
    }
    m_messages.erase(pending);
    m_messages << outcome;
    const int last = int(m_messages.size()) - 1;
    // Usually only the end changed: the stored message where its pending
    // one stood. Anything else is laid out anew.
    if (sortMessages() >= last && index == last) {
        m_bubbles->rebuildItem(last);
    } else {
        redrawMessages();
    }
}

qint64 ChatScreen::instantOf(const ChatMessageMap &message) const
{
    const QJsonValue time = message.value(QStringLiteral("created_at"));
    const QString text = time.isString() ? time.toString() : QString();
    const auto cached = m_instants.constFind(text);
    if (cached != m_instants.constEnd())
        return *cached;
    // Unreadable times go first.
    const qint64 instant = messageInstantMs(time).value_or(std::numeric_limits<qint64>::min());
    m_instants.insert(text, instant);
    return instant;
}

int ChatScreen::sortMessages()
{
    // By instant, not by text: the backend writes times with a zone, a
    // pending message in local time without one. Each time text is read once.
    QList<std::pair<qint64, int>> order;
    order.reserve(m_messages.size());
    for (int i = 0; i < m_messages.size(); ++i)
        order << std::pair{instantOf(m_messages.at(i)), i};
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    int firstMoved = 0;
    while (firstMoved < order.size() && order.at(firstMoved).second == firstMoved)
        ++firstMoved;
    if (firstMoved == order.size())
        return firstMoved;
    QList<ChatMessageMap> sorted;
    sorted.reserve(m_messages.size());
    for (const auto &[instant, index] : std::as_const(order))
        sorted << m_messages.at(index);
    m_messages = std::move(sorted);
    return firstMoved;
}

void ChatScreen::readTimesAhead(quint64 load, int from)
{
    // The instants a send sorts by, read a slice at a time while the
    // window is idle, so that the first stored message sorts at once.
    const int end = int(qMin<qsizetype>(from + 500, m_messages.size()));
    for (int i = from; i < end; ++i)
        instantOf(m_messages.at(i));
    if (end < m_messages.size()) {
        QTimer::singleShot(0, this, [this, load, end] {
            if (load == m_messagesLoad)
                readTimesAhead(load, end);
        });
    }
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

void ChatScreen::redrawMessages()
{
    // Only the bubbles in view are built; a redraw keeps the place the
    // learner scrolled to.
    const bool isGroup = openConversation().value(QStringLiteral("is_group")) == QJsonValue(true);
    showStateOrItems(
        m_messageViews, m_messagesHolder, m_bubbles, buildMessagesView(), int(m_messages.size()),
        [this, isGroup](int index) {
            return index < m_messages.size() ? buildMessageBubble(m_messages.at(index), isGroup) : new QWidget;
        },
        kBubbleEstimate);
}

QWidget *ChatScreen::buildMessagesView()
{
    if (m_isLoadingMessages)
        return spinnerView(QStringLiteral("messagesLoading"));
    if (m_messages.isEmpty())
        return messageView(QStringLiteral("noMessages"), QStringLiteral("chat_bubble_outline"), ui::colors::kGrey400,
                           QStringLiteral("No messages yet"), QStringLiteral("Start the conversation"));
    return nullptr;
}

QString ChatScreen::bubbleStyleSheet()
{
    // One sheet for every bubble of the list, read once: a sheet of each
    // bubble's own is parsed again for every bubble built.
    return QStringLiteral("QFrame#messageBubble { background: white; border: 1px solid %1; border-top-left-radius: 16px; "
                          "border-top-right-radius: 16px; border-bottom-left-radius: 4px; border-bottom-right-radius: 16px; }"
                          "QFrame#messageBubble[own=\"true\"] { background: %2; border-color: %2; "
                          "border-bottom-left-radius: 16px; border-bottom-right-radius: 4px; }")
        .arg(ui::colors::kGrey300.name(), ui::colors::kDeepPurple.name());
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
    // Its look comes from the list's one style sheet (bubbleStyleSheet).
    bubble->setProperty("own", own);
    auto *inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(14, 10, 14, 8);
    inside->setSpacing(4);
    QLabel *body = plainLabel(ui::cutToLength(textOrNone(message.value(QStringLiteral("message"))).value_or(QString()),
                                              kShownMessageLength),
                              14, 400, own ? QColor(Qt::white) : ui::colors::kGrey900);
    body->setObjectName(QStringLiteral("messageText"));
    body->setWordWrap(true);
    // A wrapping label asks for little width; a short message keeps its own
    // line and a long one fills the bubble's width before it wraps.
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(14);
    // A text of many lines fills the width anyway: only its start is measured.
    const QRect natural =
        QFontMetrics(bodyFont).boundingRect(QRect(0, 0, kBubbleTextWidth, 100000), Qt::TextWordWrap, body->text().left(kMeasuredLength));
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
