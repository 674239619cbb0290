/*
 * Builds the chat widget, whose conversation list and open conversation are two pages of one
 * stack, and runs the list side. Loads are coroutines that store their answer in members and then
 * call redraw(), which derives the app bar and the visible pane from those members, so state is
 * changed first and drawn after. The search narrows the full list into a second one through
 * lower-case texts kept beside it. A tile's click hands its id to selectConversation(), and
 * backToConversationList() returns to the list. The screen may be deleted during a wait, so a
 * coroutine checks its QPointer before it touches a member again.
 */
#include "community/chat_list_screen.h"

#include "account/auth_service.h"
#include "account/user_profile.h"
#include "community/blog_service.h"
#include "community/chat_format.h"
#include "community/blog_widgets.h"
#include "community/chat_widgets.h"
#include "community/discover_groups_chat_screen.h"
#include "platform/logging.h"
#include "ui/app_bar.h"
#include "ui/app_theme.h"
#include "ui/elided_label.h"
#include "ui/lazy_column.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace tavimo::community {
namespace {

const QColor &kDeepPurple = ui::colors::kDeepPurple;
// Tiles and bubbles are built a slice of this many milliseconds at a time,
// so that a keystroke or a send never holds the window for a frame.
constexpr int kBuildBudgetMs = 2;

// A missing or null value becomes an empty text, so callers can lower-case or show the result
// without a check of their own.
QString textOf(const QJsonValue &value)
{
    return textOrNone(value).value_or(QString());
}

// The fallback is used only when textOrNone() gives none. The tiles pass "Unknown", the header and
// the app bar "Chat".
QString conversationName(const ConversationMap &conversation, const QString &fallback)
{
    return textOrNone(conversation.value(QStringLiteral("name"))).value_or(fallback);
}

// A count that is missing, a text or a fraction reads as 0, so such a conversation gets no pill
// and adds nothing to the total. A negative count passes through as sent.
qint64 unreadOf(const ConversationMap &conversation)
{
    return conversation.value(QStringLiteral("unread_count")).toInteger(0);
}

// The label is made without a parent; the layout it is added to gives it one. The minimum width
// keeps a one-digit count from becoming a narrow strip, and longer counts widen the pill.
QLabel *unreadPill(qint64 count, const QString &background, const QString &objectName)
{
    auto *pill = new QLabel(QString::number(count));
    pill->setObjectName(objectName);
    pill->setAlignment(Qt::AlignCenter);
    pill->setMinimumWidth(22);
    pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 10px; padding: 2px 7px; "
                                       "font-size: 11px; font-weight: bold; }")
                            .arg(background));
    return pill;
}

// The chat's grey behind a lazily built list, without a style sheet that
// every tile and bubble would then be styled through.
// The list's view and the column in it take the screen's one grey through a
// style sheet, as every other surface of the screen does: a palette of their
// own loses to the window's sheet, and the space below the last tile or
// bubble showed a second grey.
void paintChatBackground(QScrollArea *scroll)
{
    // The rules below match by object name, so the scroll area and its column must have their
    // names before this call. The viewport gets its name here: "conversationList" gives
    // "conversationListView".
    scroll->viewport()->setObjectName(scroll->objectName() + QStringLiteral("View"));
    // A QWidget subclass does not paint the background of a style sheet by itself; with this
    // attribute Qt draws it.
    scroll->widget()->setAttribute(Qt::WA_StyledBackground);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#%1, QWidget#%2, QWidget#%3 { background: %4; }")
                              .arg(scroll->objectName(), scroll->viewport()->objectName(), scroll->widget()->objectName(),
                                   kChatBackground.name()));
}

} // namespace

// The order in which panes are added matters: the list must be page 0 and the conversation page 1
// of m_panes, because redraw() picks them by number. Every member widget has to exist before the
// redraw() near the end, which reads the search field, the holders and the lists.
ChatScreen::ChatScreen(QWidget *parent) : QWidget(parent)
{
    const ScreenFrame frame = makeScreenFrame(this, QStringLiteral("chatScreen"), QStringLiteral("Chats"), false);
    ui::AppBar *bar = frame.bar;
    QVBoxLayout *outer = frame.column;
    m_appBar = bar;
    connect(bar, &ui::AppBar::backClicked, this, [this] {
        // Back goes one step at a time: from an open conversation to the list, and only from the
        // list out of the screen.
        if (!m_showConversationList) {
            backToConversationList();
        } else {
            closeScreen(this);
        }
    });

    m_panes = new QStackedWidget;
    outer->addWidget(m_panes, 1);

    auto *listPane = new QWidget;
    auto *listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(16, 16, 16, 0);
    listColumn->setSpacing(12);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("chatSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search conversations..."));
    m_searchField->addAction(ui::materialIcon(QStringLiteral("search"), ui::colors::kGrey600, 20), QLineEdit::LeadingPosition);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 12px; "
                                                "padding: 10px 8px; font-size: 14px; }"
                                                "QLineEdit:focus { border-color: %2; }")
                                     .arg(ui::colors::kGrey300.name(), kDeepPurple.name()));
    listColumn->addWidget(m_searchField);
    // The tiles of a list of any length are built as they come into view;
    // the other states of the list replace one another in the holder.
    m_listViews = new QStackedWidget;
    auto *listState = new QWidget;
    m_listHolder = new QVBoxLayout(listState);
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    m_listViews->addWidget(listState);
    QScrollArea *tileScroll = makeScrollingColumn(QStringLiteral("conversationList"), QMargins(), 0).scroll;
    m_tiles = new ui::LazyColumn(tileScroll);
    m_tiles->setObjectName(QStringLiteral("conversationListContent"));
    m_tiles->setSideMargin(0);
    paintChatBackground(tileScroll);
    m_tiles->setSpacing(8);
    m_tiles->setBuildBudget(kBuildBudgetMs);
    m_listViews->addWidget(tileScroll);
    listColumn->addWidget(m_listViews, 1);
    m_panes->addWidget(listPane);

    auto *conversationPane = new QWidget;
    auto *conversationColumn = new QVBoxLayout(conversationPane);
    conversationColumn->setContentsMargins(0, 0, 0, 0);
    conversationColumn->setSpacing(0);
    m_headerHolder = new QVBoxLayout;
    conversationColumn->addLayout(m_headerHolder);
    m_messageViews = new QStackedWidget;
    auto *messagesState = new QWidget;
    m_messagesHolder = new QVBoxLayout(messagesState);
    m_messagesHolder->setContentsMargins(0, 0, 0, 0);
    m_messageViews->addWidget(messagesState);
    // A gutter above the first bubble; the bubbles scroll under it.
    auto *messagesFrame = new QWidget;
    messagesFrame->setObjectName(QStringLiteral("messageListFrame"));
    messagesFrame->setAttribute(Qt::WA_StyledBackground);
    // The frame is painted in the list's own grey, since its top margin of 12 pixels is not
    // covered by the scroll area.
    messagesFrame->setStyleSheet(QStringLiteral("QWidget#messageListFrame { background: %1; }").arg(kChatBackground.name()));
    auto *messagesFrameLayout = new QVBoxLayout(messagesFrame);
    messagesFrameLayout->setContentsMargins(0, 12, 0, 0);
    m_messagesScroll = makeScrollingColumn(QStringLiteral("messageList"), QMargins(), 0).scroll;
    m_bubbles = new ui::LazyColumn(m_messagesScroll);
    m_bubbles->setObjectName(QStringLiteral("messageListContent"));
    // The bubbles' rules are set once on the column that holds them. paintChatBackground() sets
    // its sheet on the scroll area, a different widget, so neither call overwrites the other.
    m_bubbles->setStyleSheet(bubbleStyleSheet());
    m_bubbles->setSideMargin(16);
    paintChatBackground(m_messagesScroll);
    m_bubbles->setSpacing(10);
    m_bubbles->setBuildBudget(kBuildBudgetMs);
    m_bubbles->setItemsHoldControls(false);
    messagesFrameLayout->addWidget(m_messagesScroll);
    m_messageViews->addWidget(messagesFrame);
    conversationColumn->addWidget(m_messageViews, 1);
    auto *inputRow = new QFrame;
    inputRow->setObjectName(QStringLiteral("messageInputRow"));
    inputRow->setStyleSheet(QStringLiteral("QFrame#messageInputRow { background: white; border-top: 1px solid %1; }")
                                .arg(ui::colors::kGrey300.name()));
    auto *inputLayout = new QHBoxLayout(inputRow);
    inputLayout->setContentsMargins(16, 10, 16, 10);
    inputLayout->setSpacing(10);
    m_messageInput = new QLineEdit;
    m_messageInput->setObjectName(QStringLiteral("messageInput"));
    m_messageInput->setPlaceholderText(QStringLiteral("Type a message..."));
    m_messageInput->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 22px; "
                                                 "padding: 11px 18px; font-size: 14px; }")
                                      .arg(ui::colors::kGrey100.name()));
    connect(m_messageInput, &QLineEdit::returnPressed, this, [this] { sendChatMessage(); });
    inputLayout->addWidget(m_messageInput, 1);
    m_sendButton = new QToolButton;
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setIcon(ui::materialIcon(QStringLiteral("send"), Qt::white, 20));
    m_sendButton->setIconSize(QSize(20, 20));
    // The radius of 22 in the style sheet is half of this side of 44, which makes the button a
    // circle; the two have to change together.
    m_sendButton->setFixedSize(44, 44);
    m_sendButton->setCursor(Qt::PointingHandCursor);
    m_sendButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 22px; }"
                                               "QToolButton:disabled { background: %2; }")
                                    .arg(kDeepPurple.name(), ui::colors::kGrey400.name()));
    connect(m_sendButton, &QToolButton::clicked, this, [this] { sendChatMessage(); });
    inputLayout->addWidget(m_sendButton);
    conversationColumn->addWidget(inputRow);
    m_panes->addWidget(conversationPane);

    // The first redraw shows the spinner, because m_isLoadingConversations starts as true. The
    // three loads then run side by side without being awaited, and their answers may come in any
    // order, so none of them may rely on what another one stores.
    redraw();
    loadCurrentChatUser();
    checkChatConnection();
    loadConversations();
    connect(m_searchField, &QLineEdit::textChanged, this, &ChatScreen::filterConversations);
}

qint64 ChatScreen::totalUnreadCount() const
{
    // The backend's counts are added as far as a count can go, never over.
    qint64 total = 0;
    // The sign of the count that overflowed tells at which end the total ran out. With the total
    // at the largest qint64, a further 5 overflows and the total is set back to that largest
    // value; a negative count that overflows sets it to the smallest. The sum qAddOverflow()
    // leaves behind is of no use then and is overwritten.
    for (const ConversationMap &conversation : m_conversations) {
        if (qAddOverflow(total, unreadOf(conversation), &total))
            total = unreadOf(conversation) > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return total;
}

QCoro::Task<> ChatScreen::loadCurrentChatUser()
{
    // When no user comes back, the id stays 0, the name stays empty and nothing is drawn again.
    QPointer<ChatScreen> self(this);
    const std::optional<account::UserProfile> user = co_await account::AuthService::getCurrentUser();
    if (!self || !user)
        co_return;
    // A profile without a usable id gives 0, and one without a username gives "User", so both
    // members have a value after this.
    m_currentUserId = account::profileInteger(*user, QStringLiteral("id")).value_or(0);
    m_currentUsername = account::profileText(*user, QStringLiteral("username")).value_or(QStringLiteral("User"));
    redraw();
}

QCoro::Task<> ChatScreen::checkChatConnection()
{
    // The offline state decides what an empty list says and whether the send button is enabled.
    // Tiles that are already loaded stay on screen.
    QPointer<ChatScreen> self(this);
    const bool connected = co_await connectedNow();
    if (!self)
        co_return;
    m_isOffline = !connected;
    redraw();
}

QCoro::Task<> ChatScreen::loadConversations()
{
    QPointer<ChatScreen> self(this);
    // The flag is set and drawn before the wait, so a reload also shows the spinner in place of
    // the tiles. The old conversations stay in their members until the answer is in.
    m_isLoadingConversations = true;
    redraw();
    // The service answers every failure with an empty list; nothing here throws.
    QList<ConversationMap> loaded = co_await ChatService::fetchConversations();
    if (!self)
        co_return;
    // Entry i of m_searchTexts belongs to conversation i, and filterConversations() reads both
    // lists by the same index. They are therefore replaced together, with no co_await in between,
    // so that no keystroke can meet texts of one load and conversations of another.
    m_searchTexts.clear();
    m_searchTexts.reserve(loaded.size());
    for (const ConversationMap &conversation : std::as_const(loaded))
        m_searchTexts << std::pair{textOf(conversation.value(QStringLiteral("name"))).toLower(),
                                   textOf(conversation.value(QStringLiteral("last_message"))).toLower()};
    // The copy has to come before the move on the next line, which may leave `loaded` empty. QList
    // shares its data until one side changes, so the copy costs little.
    m_conversations = loaded;
    m_filteredConversations = std::move(loaded);
    m_isLoadingConversations = false;
    redraw();
}

// Keeps the conversations whose name or last message contains the typed text, in any letter case
// and in their loaded order. "Ann" finds the name "Joanna" as well as the last message "Planning
// done". An empty field brings the whole list back.
void ChatScreen::filterConversations()
{
    const QString query = m_searchField->text().toLower();
    if (query.isEmpty()) {
        m_filteredConversations = m_conversations;
    } else {
        m_filteredConversations.clear();
        // The lower-case texts are made once per load, not per keystroke.
        for (qsizetype i = 0; i < m_conversations.size(); ++i) {
            if (m_searchTexts.at(i).first.contains(query) || m_searchTexts.at(i).second.contains(query))
                m_filteredConversations << m_conversations.at(i);
        }
    }
    // Only the list changes: the app bar's total counts hidden ones too.
    redrawList();
}

QCoro::Task<> ChatScreen::retryConnection()
{
    QPointer<ChatScreen> self(this);
    // The check has to finish first, since m_isOffline holds its answer only then. While still
    // offline no conversations are asked for, and the redraw inside the check is all that happens.
    co_await checkChatConnection();
    if (self && !m_isOffline)
        co_await loadConversations();
}

void ChatScreen::openDiscoverGroups()
{
    // Without a navigator around this screen there is nothing to push onto, and the tap does
    // nothing.
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator)
        return;
    QPointer<ChatScreen> self(this);
    // The callback holds the QPointer and not `this`, because it may run after the chat screen is
    // gone. A result equal to true loads the conversations again; with another result the list
    // stays as it is.
    navigator->push(new ChatDiscoverGroupsScreen, [self](const QVariant &result) {
        if (self && result == QVariant(true))
            self->loadConversations();
    });
}

void ChatScreen::backToConversationList()
{
    // m_selectedConversationId keeps its value here, so that id alone does not tell whether a
    // conversation is on screen; this flag does.
    m_showConversationList = true;
    m_messages.clear();
    // A load still on its way belongs to the conversation just left.
    ++m_messagesLoad;
    m_isLoadingMessages = false;
    // redraw() leaves the messages alone while the list shows, so the emptied list of bubbles
    // needs this call of its own.
    redrawMessages();
    redraw();
    // The keyboard goes back to the tile that opened the conversation (built
    // anew with the list), not left on Back, where a second Enter would
    // leave the chats.
    const QWidget *focused = QApplication::focusWidget();
    // The keyboard is moved only if it is inside this screen, so that a focus elsewhere in the
    // window is not taken away. The exchange leaves an empty holder behind, and an opener is used
    // for one Back only.
    if (focused && isAncestorOf(focused))
        ui::FocusKeeper::giveKeyboardBack(std::exchange(m_conversationOpener, {}));
}

// The two lists hold their own copies of a conversation, so a count changed in one does not show
// in the other and both are searched. The filtered list may lack the conversation, which is no
// error. Nothing is drawn here: the new count shows with the next redraw.
void ChatScreen::setUnreadCount(qint64 conversationId, qint64 count)
{
    for (QList<ConversationMap> *list : {&m_conversations, &m_filteredConversations}) {
        for (ConversationMap &conversation : *list) {
            // An id that is not a whole number gives none, which equals no number, so such a
            // conversation is passed over.
            if (integerId(conversation.value(QStringLiteral("id"))) == conversationId) {
                conversation.insert(QStringLiteral("unread_count"), count);
                // Leaves the inner loop only; the second list is still searched.
                break;
            }
        }
    }
}

ConversationMap ChatScreen::openConversation() const
{
    // Looks through the full list and not the filtered one, so that the search cannot hide the
    // open conversation from its own header.
    for (const ConversationMap &conversation : m_conversations) {
        if (m_selectedConversationId && integerId(conversation.value(QStringLiteral("id"))) == *m_selectedConversationId)
            return conversation;
    }
    return ConversationMap{{QStringLiteral("name"), QStringLiteral("Chat")}};
}

// Draws the app bar and the visible pane from the members as they stand. The hidden pane is left
// as it was, so whoever flips m_showConversationList has to call this afterwards.
void ChatScreen::redraw()
{
    redrawAppBar();
    m_panes->setCurrentIndex(m_showConversationList ? 0 : 1);
    if (m_showConversationList) {
        redrawList();
    } else {
        // The header is built again only when what it shows changed: the
        // end of a long load redraws only the messages.
        const ConversationMap conversation = openConversation();
        const QString name = conversationName(conversation, QStringLiteral("Chat"));
        const bool online = anyoneOnline(conversation);
        // The count is asked as well because m_headerShows starts as an empty name and offline. A
        // conversation with just those values would compare equal and never get its first header.
        if (m_headerHolder->count() == 0 || m_headerShows != std::pair{name, online}) {
            m_headerShows = {name, online};
            replaceView(m_headerHolder, buildConversationHeader());
        }
        redrawMessages();
        m_sendButton->setEnabled(!m_isOffline);
    }
}

void ChatScreen::redrawList()
{
    // buildConversationListView() gives a widget when a state such as loading or "no matches" has
    // to show, and null when there are tiles.
    showStateOrItems(
        m_listViews, m_listHolder, m_tiles, buildConversationListView(), int(m_filteredConversations.size()),
        [this](int index) {
            // The builder runs whenever a tile is needed, which can be later than this call, and
            // reads the list as it is then. An index past its end gets an empty widget instead of
            // an invalid access.
            return index < m_filteredConversations.size() ? buildConversationTile(m_filteredConversations.at(index)) : new QWidget;
        },
        76);
}

void ChatScreen::redrawAppBar()
{
    m_appBar->setTitle(m_showConversationList ? QStringLiteral("Chats")
                                              : conversationName(openConversation(), QStringLiteral("Chat")));
    QHBoxLayout *row = m_appBar->actionRow();
    // The actions are made anew on each call, so nothing may keep a pointer to one of these
    // buttons or to the unread pill across a redraw.
    clearLayout(row);
    if (!m_showConversationList) {
        // The menu of a conversation offers nothing yet.
        QToolButton *more = ui::AppBar::iconButton(QStringLiteral("more_vert"), Qt::white, QString());
        more->setObjectName(QStringLiteral("conversationMoreButton"));
        row->addWidget(more);
        return;
    }
    const qint64 unread = totalUnreadCount();
    if (unread > 0) {
        auto *pill = new QFrame;
        pill->setObjectName(QStringLiteral("totalUnreadPill"));
        // The style sheet's radius of 14 is half of this height, which rounds the ends fully.
        pill->setFixedHeight(28);
        pill->setStyleSheet(QStringLiteral("QFrame#totalUnreadPill { background: rgba(255,255,255,0.2); border-radius: 14px; }"));
        auto *content = new QHBoxLayout(pill);
        content->setContentsMargins(10, 4, 12, 4);
        content->setSpacing(6);
        auto *icon = new QLabel;
        icon->setPixmap(ui::materialPixmap(QStringLiteral("mark_chat_unread"), Qt::white, 16));
        content->addWidget(icon);
        QLabel *count = plainLabel(QString::number(unread), 13, 700, Qt::white);
        count->setObjectName(QStringLiteral("totalUnreadCount"));
        content->addWidget(count);
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
    QToolButton *discover = ui::AppBar::iconButton(QStringLiteral("group_add"), Qt::white, QStringLiteral("Discover Groups"));
    discover->setObjectName(QStringLiteral("discoverGroupsAction"));
    connect(discover, &QToolButton::clicked, this, &ChatScreen::openDiscoverGroups);
    row->addWidget(discover);
}

// The order of the checks decides what shows. Loading comes first, as an empty list means nothing
// before the answer is in. Tiles come before the offline notice, so three loaded conversations
// stay visible without a connection. An empty result while offline shows the notice even when a
// search is typed.
QWidget *ChatScreen::buildConversationListView()
{
    if (m_isLoadingConversations)
        return spinnerView(QStringLiteral("conversationsLoading"));
    if (!m_filteredConversations.isEmpty())
        return nullptr;
    if (m_isOffline) {
        QPushButton *retry = filledButton(QStringLiteral("Retry"), kDeepPurple, QStringLiteral("refresh"));
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, [this] { retryConnection(); });
        return messageView(QStringLiteral("chatOffline"), QStringLiteral("wifi_off"), ui::colors::kGrey400,
                           QStringLiteral("You're offline"), QStringLiteral("Connect to the internet to see your chats"), retry);
    }
    // Both of the remaining states offer this button, so it is made before they part. It has no
    // parent yet and is handed to messageView() on either path.
    QPushButton *discover = filledButton(QStringLiteral("Discover Groups"), kDeepPurple, QStringLiteral("group_add"));
    discover->setObjectName(QStringLiteral("discoverGroupsButton"));
    connect(discover, &QPushButton::clicked, this, &ChatScreen::openDiscoverGroups);
    if (!m_searchField->text().isEmpty())
        return messageView(QStringLiteral("noMatches"), QStringLiteral("chat_bubble_outline"), ui::colors::kGrey400,
                           QStringLiteral("No matches found"), QStringLiteral("Try a different search term"), discover);
    return messageView(QStringLiteral("noConversations"), QStringLiteral("chat_bubble_outline"), ui::colors::kGrey400,
                       QStringLiteral("No conversations yet"), QStringLiteral("Start a conversation or join a group"), discover);
}

QWidget *ChatScreen::buildConversationTile(const ConversationMap &conversation)
{
    const QString name = conversationName(conversation, QStringLiteral("Unknown"));
    const qint64 unread = unreadOf(conversation);
    auto *tile = new CardButton;
    tile->setObjectName(QStringLiteral("conversationTile"));
    tile->setProperty("conversationName", name);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 14);
    row->setSpacing(12);

    // A box of fixed size without a layout lets the dot lie over the avatar, since a layout would
    // put the two side by side.
    auto *avatarBox = new QWidget;
    avatarBox->setFixedSize(48, 48);
    QLabel *avatar = letterAvatar(nameInitial(name), chatAvatarColor(name), 48);
    avatar->setParent(avatarBox);
    if (anyoneOnline(conversation)) {
        auto *dot = new QLabel(avatarBox);
        dot->setObjectName(QStringLiteral("onlineDot"));
        // The dot ends at 34 + 14 = 48, the edge of the box, and so sits in the lower right
        // corner. It is made after the avatar joined the box, because later children are drawn on
        // top.
        dot->setGeometry(34, 34, 14, 14);
        dot->setStyleSheet(QStringLiteral("background: %1; border: 2px solid white; border-radius: 7px;").arg(ui::colors::kGreen.name()));
    }
    row->addWidget(avatarBox);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *top = new QHBoxLayout;
    // Bold starts at one unread message, the same bound as for the pill below, so the two appear
    // together.
    ui::ElidedLabel *title = elidedLine(name, 15, unread >= 1 ? QFont::Bold : QFont::Medium, ui::colors::kGrey900);
    title->setObjectName(QStringLiteral("conversationName"));
    top->addWidget(title, 1);
    QLabel *time = plainLabel(formatMessageTime(conversation.value(QStringLiteral("last_message_time"))), 12, 400,
                              ui::colors::kGrey600);
    time->setObjectName(QStringLiteral("conversationTime"));
    top->addWidget(time);
    text->addLayout(top);
    auto *bottom = new QHBoxLayout;
    ui::ElidedLabel *preview =
        elidedLine(textOf(conversation.value(QStringLiteral("last_message"))), 13, QFont::Normal, ui::colors::kGrey600);
    preview->setObjectName(QStringLiteral("conversationLastMessage"));
    bottom->addWidget(preview, 1);
    if (unread > 0)
        bottom->addWidget(unreadPill(unread, kDeepPurple.name(), QStringLiteral("unreadPill")));
    text->addLayout(bottom);
    row->addLayout(text, 1);

    makeOneTapTarget(tile);
    // A tile whose id is not a whole number has no messages to ask for.
    const std::optional<qint64> id = integerId(conversation.value(QStringLiteral("id")));
    // The click carries the id and not the row, because after a search or a reload the same row
    // can belong to another conversation.
    if (id)
        connect(tile, &QAbstractButton::clicked, this, [this, id] { selectConversation(*id); });
    return tile;
}

} // namespace tavimo::community
