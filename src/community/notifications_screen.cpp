/*
 * Shows the learner's notifications under an app bar whose buttons follow the state.
 * loadNotifications checks the connection, fetches the list and stores the outcome in m_state;
 * redraw then derives both the bar's buttons and the visible page from m_state alone. Clicking a
 * card or the mark-all button sends a request and, if it succeeds, loads everything again, so the
 * read flags on screen come from the backend and are not edited locally. Loads can overlap, and a
 * generation counter lets only the newest one write its result.
 */
#include "community/notifications_screen.h"

#include "account/connectivity.h"
#include "account/json_fields.h"
#include "community/blog_widgets.h"
#include "community/chat_widgets.h"
#include "ui/app_bar.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/elided_label.h"
#include "ui/focus_keeper.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/row_button.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::community {

namespace {

// Page numbers of m_views. They must keep the order in which the constructor adds the pages,
// because redraw passes them to setCurrentIndex: Loading is 0, List is 3, Empty is 4.
enum View { Loading, Offline, Error, List, Empty };

const QColor &kDeepPurple = ui::colors::kDeepPurple;
const QColor kDeepPurpleLight{0xED, 0xE7, 0xF6};
const QColor kLightOrange{0xFF, 0xF3, 0xE0};
const QColor kLightRed{0xFF, 0xEB, 0xEE};
const QColor kAmber{0xFF, 0xC1, 0x07};

struct TypeLook {
    QString icon;
    QColor color;
};

// toString() gives an empty string for a missing or non-string type, so that case falls through to
// the general bell, as does an unknown name. The match is case-sensitive: "Tip" gets the bell,
// "tip" the lightbulb.
TypeLook typeLook(const QJsonValue &type)
{
    const QString name = type.toString();
    if (name == QLatin1String("practice"))
        return {QStringLiteral("quiz"), ui::colors::kBlue};
    if (name == QLatin1String("achievement"))
        return {QStringLiteral("emoji_events"), kAmber};
    if (name == QLatin1String("update"))
        return {QStringLiteral("update"), ui::colors::kPurple500};
    if (name == QLatin1String("tip"))
        return {QStringLiteral("lightbulb"), ui::colors::kOrange};
    return {QStringLiteral("notifications"), kDeepPurple};
}

// Only the JSON type decides: a number or null gives the fallback, while an empty string counts as
// text and is kept.
QString textOr(const QJsonValue &value, const QString &fallback)
{
    return value.isString() ? value.toString() : fallback;
}

// Plain text format makes any markup in the text show as typed; left to itself, a QLabel would
// guess and might render it.
QLabel *plainLabel(const QString &text, const QString &style, const QString &objectName = {})
{
    auto *label = new ui::WrapLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    label->setObjectName(objectName);
    return label;
}

// Outside texts are cut to a length a card can show, and a card shows at
// most a few lines of each.
constexpr int kTitleCut = 300;
constexpr int kTitleLines = 3;
constexpr int kMessageCut = 2000;
constexpr int kMessageLines = 12;

// A title asks for the width of its text on one line, so that the unread
// dot follows a short title and a long one wraps at the card's edge.
class CardTitle : public ui::ElidedLabel {
public:
    using ElidedLabel::ElidedLabel;
    QSize sizeHint() const override
    {
        const int width = oneLineWidth();
        // The height is asked for this same width, so both halves of the hint describe one layout.
        return {width, heightForWidth(width)};
    }
};

QToolButton *actionButton(const QString &name, const QString &icon, const QString &tooltip)
{
    QToolButton *button = ui::AppBar::iconButton(icon, Qt::white, tooltip);
    button->setObjectName(name);
    return button;
}

} // namespace

// Counts explicit false flags only. With three notifications flagged true, false and not at all,
// the answer is 1, although two of their cards show bold.
int NotificationsScreenState::unreadCount() const
{
    return int(std::count_if(notifications.cbegin(), notifications.cend(), isUnread));
}

// One gives "You have 1 unread notification", three gives "You have 3 unread notifications". Zero
// would also go without the "s", but fillList shows the banner only above zero.
QString unreadBannerText(int count)
{
    return QStringLiteral("You have %1 unread notification%2").arg(count).arg(count < 2 ? QString() : QStringLiteral("s"));
}

NotificationsScreen::NotificationsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationsScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The list
    // body is a plain QWidget and needs none.
    setAttribute(Qt::WA_StyledBackground);
    // The rules name their targets by object name, so the grey does not spread to the child
    // widgets.
    setStyleSheet(QStringLiteral("#notificationsScreen, #notificationList { background: %1; }").arg(ui::colors::kGrey100.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    m_views = new QStackedWidget;
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("loading"));
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ui::BusyIndicator(loading, 36, 3, ui::colors::kPrimary);
    spinner->setObjectName(QStringLiteral("notificationsSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The first page. The pages added below must follow the order of the View enum.
    m_views->addWidget(loading);
    m_views->addWidget(buildMessageView(QStringLiteral("offlineView"), QStringLiteral("wifi_off"), ui::colors::kOrange,
                                        QStringLiteral("You're Offline"),
                                        QStringLiteral("Connect to the internet to see notifications"),
                                        QStringLiteral("Retry")));
    // The body text stays empty here; redraw fills it in before the page is shown, which is why
    // this page is kept in a member.
    m_errorView = buildMessageView(QStringLiteral("errorView"), QStringLiteral("error_outline"), ui::colors::kRed,
                                   QStringLiteral("Something Went Wrong"), QString(), QStringLiteral("Try Again"));
    m_views->addWidget(m_errorView);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("notificationScroll"));
    // Gives the body the width of the view, so cards wrap their texts to it; otherwise the body
    // would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listBody = new QWidget;
    listBody->setObjectName(QStringLiteral("notificationList"));
    m_list = new QVBoxLayout(listBody);
    m_list->setSpacing(10);
    scroll->setWidget(listBody);
    m_views->addWidget(scroll);

    // The empty button text leaves out the retry button; reloading from this page goes through the
    // app bar.
    m_views->addWidget(buildMessageView(QStringLiteral("emptyView"), QStringLiteral("notifications_off"), kDeepPurple,
                                        QStringLiteral("No Notifications"),
                                        QStringLiteral("You're all caught up! Check back later for updates."), QString()));
    layout->addWidget(m_views, 1);

    // Needs the action row, the page stack, the error page and the list layout, so it can only
    // come after all of them are built. loadNotifications redraws again before its first wait.
    redraw();
    loadNotifications();
}

// Keeps only the bar's action row, which redraw empties and refills. The namespace in the call is
// needed because this member hides the free function of the same name.
QWidget *NotificationsScreen::buildAppBar()
{
    ui::AppBar *bar = community::buildAppBar(this, QStringLiteral("Notifications"), ui::colors::kPrimary, Qt::white);
    m_actions = bar->actionRow();
    m_actions->setSpacing(4);
    return bar;
}

// Child names are built from `name`: "errorView" gives "errorViewText" and "errorViewButton".
// redraw looks up "errorViewText" and uses the result without a null check, so the name passed in
// and the suffix must stay in step with it.
QWidget *NotificationsScreen::buildMessageView(const QString &name, const QString &icon, const QColor &tint,
                                               const QString &title, const QString &text, const QString &button)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    auto *outer = new QVBoxLayout(view);
    // Together with the equal stretch at the end this centres the content vertically at any window
    // height.
    outer->addStretch(1);
    auto *circle = new QLabel;
    circle->setFixedSize(96, 96);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(ui::materialPixmap(icon, tint, 48, 2.0));
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 48px;").arg(ui::rgba(tint, 0.12)));
    outer->addWidget(circle, 0, Qt::AlignHCenter);
    outer->addSpacing(16);
    QLabel *heading = plainLabel(title, QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name()));
    heading->setAlignment(Qt::AlignCenter);
    outer->addWidget(heading);
    QLabel *body = plainLabel(text, QStringLiteral("font-size: 14px; color: %1;").arg(ui::colors::kGrey600.name()),
                              name + QStringLiteral("Text"));
    body->setAlignment(Qt::AlignCenter);
    outer->addWidget(body);
    if (!button.isEmpty()) {
        outer->addSpacing(16);
        auto *retry = new QPushButton(button);
        retry->setObjectName(name + QStringLiteral("Button"));
        retry->setIcon(ui::materialIcon(QStringLiteral("refresh"), Qt::white, 20));
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
                                            "padding: 10px 24px; font-size: 14px; font-weight: 600; }")
                                 .arg(ui::colors::kPrimary.name()));
        // The message pages live as long as the screen, so the reload started here hides this
        // button but does not delete it.
        connect(retry, &QPushButton::clicked, this, [this] { loadNotifications(); });
        outer->addWidget(retry, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
    return view;
}

// Builds a card from raw JSON, where any field may be missing or of another type. Two tests of the
// flag are used on purpose of the three states: isRead sets border, weight and title colour,
// isUnread sets the dot. A card without the flag is therefore bold with a thick border but has no
// dot.
QWidget *NotificationsScreen::buildNotificationCard(const NotificationMap &notification)
{
    const bool read = isRead(notification);
    const TypeLook look = typeLook(notification.value(QStringLiteral("type")));
    auto *card = new ui::RowButton;
    card->setObjectName(QStringLiteral("notificationCard"));
    // As tall as its texts need at the card's width, never cut to a guess.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    card->setProperty("unread", !read);
    // The first arg() fills %1 with the number, the second fills %2 and %3 together. A card not
    // marked read gets "border: 2px solid" in deep purple, a read one 1px in grey.
    card->setStyleSheet(QStringLiteral("QPushButton { background: white; border: %1px solid %2; border-radius: 12px; }"
                                       "QPushButton:pressed { background: %3; }")
                            .arg(read ? 1 : 2)
                            .arg(!read ? kDeepPurple.name() : ui::colors::kGrey300.name(), kDeepPurpleLight.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto *circle = new QLabel;
    circle->setObjectName(QStringLiteral("notificationIcon"));
    circle->setProperty("icon", look.icon);
    circle->setFixedSize(44, 44);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(ui::materialPixmap(look.icon, look.color, 24, 2.0));
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(ui::rgba(look.color, 0.1)));
    row->addWidget(circle, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new CardTitle(ui::cutToLength(textOr(notification.value(QStringLiteral("title")), QStringLiteral("Notification")),
                                        kTitleCut),
                                kTitleLines);
    title->setObjectName(QStringLiteral("notificationTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(read ? QFont::Medium : QFont::Bold);
    title->setFont(titleFont);
    title->setTextColor(read ? ui::colors::kGrey600 : ui::colors::kGrey900);
    titleRow->addWidget(title);
    if (isUnread(notification)) {
        auto *dot = new QLabel;
        dot->setObjectName(QStringLiteral("unreadDot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(kDeepPurple.name()));
        // Beside the title's first line, however many lines it wraps to.
        auto *dotColumn = new QVBoxLayout;
        // Centres the 8 pixel dot on the first line: with a line spacing of 20 the top margin is
        // (20 - 8) / 2 = 6. The font must already have its final size and weight here.
        dotColumn->setContentsMargins(0, (QFontMetrics(titleFont).lineSpacing() - 8) / 2, 0, 0);
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        titleRow->addLayout(dotColumn);
    }
    // Takes up the width left over, so a short title keeps its one-line width and the dot stays
    // next to it.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    ui::ElidedLabel *message = elidedLine(ui::cutToLength(textOr(notification.value(QStringLiteral("message")), QString()), kMessageCut),
                                          14, QFont::Normal, ui::colors::kGrey600, kMessageLines);
    message->setObjectName(QStringLiteral("notificationMessage"));
    texts->addWidget(message);
    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(4);
    auto *clock = new QLabel;
    clock->setPixmap(ui::materialPixmap(QStringLiteral("access_time"), ui::colors::kGrey500, 14, 2.0));
    timeRow->addWidget(clock);
    // "created_at" wins over "time", and "Just now" stands in when neither is a string. The text
    // is shown as received, without being parsed as a date.
    const QString time = textOr(notification.value(QStringLiteral("created_at")),
                                textOr(notification.value(QStringLiteral("time")), QStringLiteral("Just now")));
    ui::ElidedLabel *timeText = elidedLine(ui::cutToLength(time, kTitleCut), 12, QFont::Normal, ui::colors::kGrey500);
    timeText->setObjectName(QStringLiteral("notificationTime"));
    timeRow->addWidget(timeText, 1);
    texts->addLayout(timeRow);
    row->addLayout(texts, 1);
    // Lets presses on the icon and texts reach the card, making it one button. The loop must run
    // after the layouts are joined, since the labels become children of the card only then; one
    // added later would not be covered.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A notification without a whole-number id cannot be named in a request.
    const QJsonValue id = notification.value(QStringLiteral("id"));
    if (account::isJsonInteger(id)) {
        const qint64 value = id.toInteger();
        card->setCursor(Qt::PointingHandCursor);
        // Captures the number, not the notification, so nothing refers to m_state after a reload
        // replaces it. Cards already read keep the same click and send the request too.
        connect(card, &QPushButton::clicked, this, [this, value] { markReadAndReload(value); });
    } else {
        // Without a click to offer, the card is also left out of the keyboard's tab order.
        card->setFocusPolicy(Qt::NoFocus);
    }
    return card;
}

// Changes nothing in m_state, so it can be called after any change to it. Loading comes before
// offline, offline before error, and the list shows only when none of them is set; during a reload
// the old notifications are still in m_state but the loading page covers them.
void NotificationsScreen::redraw()
{
    // App-bar actions follow the state: a spinner while loading, else the
    // actions that make sense for what is shown.
    // The buttons go later: the click that led here may come from one.
    ui::FocusKeeper::keepFocusThroughRebuild(m_actions->parentWidget());
    clearLayout(m_actions);
    // Marking and clearing are offered only over a list that loaded, while refresh is there
    // whenever no load runs. Three notifications with one unread give three buttons; once all are
    // read, two remain.
    const bool usable = !m_state.isOffline && !m_state.hasError;
    if (m_state.isLoading) {
        auto *spinner = new ui::BusyIndicator(nullptr, 20, 2, Qt::white);
        spinner->setObjectName(QStringLiteral("appBarSpinner"));
        m_actions->addWidget(spinner);
    } else {
        if (m_state.unreadCount() > 0 && usable) {
            QToolButton *all = actionButton(QStringLiteral("markAllRead"), QStringLiteral("mark_email_read"),
                                            QStringLiteral("Mark all as read"));
            connect(all, &QToolButton::clicked, this, [this] { markAllReadAndReload(); });
            m_actions->addWidget(all);
        }
        if (!m_state.notifications.isEmpty() && usable) {
            QToolButton *clear = actionButton(QStringLiteral("clearAll"), QStringLiteral("cleaning_services"),
                                              QStringLiteral("Clear all"));
            connect(clear, &QToolButton::clicked, this, [this] { clearAll(); });
            m_actions->addWidget(clear);
        }
        QToolButton *refresh = actionButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"));
        connect(refresh, &QToolButton::clicked, this, [this] { loadNotifications(); });
        m_actions->addWidget(refresh);
    }

    // A card pressed reloads the list: the keyboard comes back to the same
    // card once the new list is shown.
    ui::FocusKeeper::keepFocusThroughRebuild(m_views);
    if (m_state.isLoading) {
        m_views->setCurrentIndex(Loading);
    } else if (m_state.isOffline) {
        m_views->setCurrentIndex(Offline);
    } else if (m_state.hasError) {
        // An error without a message of its own gets the general sentence, so the page never shows
        // a blank body.
        m_errorView->findChild<QLabel *>(QStringLiteral("errorViewText"))
            ->setText(m_state.errorMessage.isEmpty() ? QStringLiteral("Failed to load notifications. Please try again.")
                                                     : m_state.errorMessage);
        m_views->setCurrentIndex(Error);
    } else if (!m_state.notifications.isEmpty()) {
        // Filled before the page is switched, so the old cards do not flash up. Until this call
        // they stay in the hidden page, since no other place clears the list.
        fillList();
        m_views->setCurrentIndex(List);
    } else {
        m_views->setCurrentIndex(Empty);
    }
}

// Rebuilds the whole list from m_state: the banner when something is unread, then a card for each
// notification in the order received.
void NotificationsScreen::fillList()
{
    clearLayout(m_list);
    if (const int unread = m_state.unreadCount(); unread > 0) {
        auto *banner = new QFrame;
        banner->setObjectName(QStringLiteral("unreadBanner"));
        banner->setStyleSheet(QStringLiteral("#unreadBanner { background: %1; border-radius: 12px; }").arg(kDeepPurpleLight.name()));
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto *count = new QLabel(QString::number(unread));
        count->setObjectName(QStringLiteral("unreadCount"));
        count->setAlignment(Qt::AlignCenter);
        count->setFixedSize(32, 32);
        count->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 16px; font-weight: bold;").arg(kDeepPurple.name()));
        row->addWidget(count);
        row->addWidget(plainLabel(unreadBannerText(unread),
                                  QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(kDeepPurple.name()),
                                  QStringLiteral("unreadBannerText")),
                       1);
        m_list->addWidget(banner);
    }
    for (const NotificationMap &notification : std::as_const(m_state.notifications))
        m_list->addWidget(buildNotificationCard(notification));
    // Takes the spare height below a short list, so its cards stay at the top at their own height.
    m_list->addStretch(1);
    updateListMargins();
}

// Measures the window, not this screen. Above 900 pixels each side gets 15 percent: 1200 gives
// 180. At 900 or less the margin is a flat 16.
void NotificationsScreen::updateListMargins()
{
    const int width = window() ? window()->width() : this->width();
    const int side = width > 900 ? int(width * 0.15) : 16;
    m_list->setContentsMargins(side, 16, side, 16);
}

void NotificationsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The side margins depend on the width, so a resize must set them again even though the cards
    // stay the same.
    updateListMargins();
}

// Marks the state as loading, waits for the connection check and then for the list, and replaces
// the state as a whole. Only the connection check can lead to the error page: fetchNotifications
// answers an empty list when it fails, which leads to the empty page.
QCoro::Task<void> NotificationsScreen::loadNotifications()
{
    QPointer<NotificationsScreen> self(this);
    // Each load takes a new number. If load 4 is still waiting when load 5 starts, load 4 finds 5
    // in the counter, differs from it and ends without touching the state, whichever answer comes
    // first.
    const quint64 generation = ++m_loadGeneration;
    m_state.isLoading = true;
    m_state.hasError = false;
    redraw();

    const Result<bool> online = co_await account::isConnected();
    // The pointer is tested first because the counter is a member: once the screen is gone it must
    // not be read. The same test follows the second wait.
    if (!self || generation != m_loadGeneration)
        co_return;
    // Two different questions: `!online` means the check itself failed and carries an error,
    // `!*online` means it worked and found no connection.
    if (!online) {
        // The values go by position and three of them are bools, so reordering the fields of the
        // state would change the meaning here without a compile error.
        m_state = {{}, false, false, true, online.error()};
    } else if (!*online) {
        m_state = {{}, false, true, false, QString()};
    } else {
        QList<NotificationMap> notifications = co_await NotificationService::fetchNotifications();
        if (!self || generation != m_loadGeneration)
            co_return;
        m_state = {std::move(notifications), false, false, false, QString()};
    }
    redraw();
}

// When the request fails nothing is reloaded and the card stays as it was. The pointer is tested
// because the screen may be closed while the request runs.
QCoro::Task<void> NotificationsScreen::markReadAndReload(qint64 id)
{
    QPointer<NotificationsScreen> self(this);
    const bool marked = co_await NotificationService::markNotificationAsRead(id);
    if (self && marked)
        loadNotifications();
}

// One request covers all notifications, so the list is loaded once afterwards, not once per card.
QCoro::Task<void> NotificationsScreen::markAllReadAndReload()
{
    QPointer<NotificationsScreen> self(this);
    const bool marked = co_await NotificationService::markAllNotificationsAsRead();
    if (self && marked)
        loadNotifications();
}

QCoro::Task<void> NotificationsScreen::clearAll()
{
    // Nothing is deleted anywhere: the list is simply read again.
    return loadNotifications();
}

} // namespace tavimo::community
