/*
 * Builds the dashboard and keeps it in step with the local user record and the chat service. The
 * constructor lays out the widgets, draws them once and starts the loads. The loading coroutines
 * write their results into fields such as m_username, m_groups and m_joinedGroups, then call
 * redraw(), which copies the fields into the widgets. Refresh runs the same two loads again and
 * reports how they went. After a wait, a coroutine asks stillShown() before it changes the screen,
 * which may have been closed in the meantime.
 */
#include "shell/home_screen.h"

#include "community/chat_list_screen.h"
#include "community/chat_service.h"
#include "database/app_database.h"
#include "practice/resume_exam_card.h"
#include "results/progress_summary_card.h"
#include "platform/logging.h"
#include "shell/history_notice_banner.h"
#include "shell/home_cards.h"
#include "shell/navigation_header.h"
#include "ui/material_icons.h"
#include "shell/shell_navigation.h"
#include "shell/shell_style.h"
#include "shell/side_menu.h"
#include "ui/navigator.h"
#include "ui/elided_label.h"
#include "ui/school_promo_panel.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace tavimo::shell {
namespace {

// A JSON number that is a whole number, as an integer.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    // Text is not converted: an id sent as "12" gives no integer here, while the number 12 does.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Rejects fractions such as 12.5 and sizes above 2 to the power of 53, beyond which a double
    // can no longer hold every whole number. The bound also keeps the cast below within the range
    // of qint64.
    if (std::floor(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// The key of a group's joined mark: its id in decimal.
QString markKey(const QJsonValue &id)
{
    // A numeric id 12 becomes "12", the same text that joinGroupFromHome() makes from its integer,
    // so both reach the same mark. An id that is already text is used unchanged.
    if (const auto number = integerOf(id))
        return QString::number(*number);
    return id.isString() ? id.toString() : id.toVariant().toString();
}

// Draws one frame of the Refresh button's spinner: three quarters of a circle, turned by 30
// degrees for each step. drawArc() counts in sixteenths of a degree, hence the factors of 16, and
// counts anticlockwise, so the minus sign makes it turn clockwise. Twelve steps make a full turn,
// which takes 960 ms at the timer's 80 ms. The pixmap is 28 pixels wide but counts as 14 because
// of its ratio of 2.
QPixmap spinnerFrame(int step)
{
    const qreal dpr = 2.0;
    QPixmap pixmap(int(14 * dpr), int(14 * dpr));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::colors::kGrey600, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(2, 2, 10, 10), -step * 30 * 16, 270 * 16);
    return pixmap;
}

} // namespace

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#homeScreen { background: %1; }").arg(shade::kPage.name()));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The header gets the same shared map that loadHomeUser() later writes the name into, not a
    // copy of it.
    m_header = new NavigationHeader(m_homeData);
    page->addWidget(m_header);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());

    auto *middle = new QVBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(buildWelcomeHeader());
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The cards reflow and wrap as the column narrows; in the narrowest
    // windows, where they cannot, they scroll sideways inside the column
    // rather than pushing the news panel out of the window.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(buildDashboardContent());
    middle->addWidget(m_scroll, 1);
    row->addLayout(middle, 1);

    row->addWidget(buildNewsPanel());
    page->addLayout(row, 1);

    connect(m_groupsCard, &GroupsCard::supportChatRequested, this, &HomeScreen::openSupportChat);
    connect(m_groupsCard, &GroupsCard::groupChatRequested, this, &HomeScreen::openGroupChat);
    // The returned task is dropped on purpose of the call's form: a QCoro task starts when called
    // and runs to its end without being awaited.
    connect(m_groupsCard, &GroupsCard::joinRequested, this, [this](qint64 id) { joinGroupFromHome(id); });

    // Has to come after the welcome header and the dashboard content are built, since it writes to
    // the label, button, spinner and groups card they create. The loads start last because they
    // call redraw() themselves, possibly before loadHomeData() returns.
    redraw();
    loadHomeData();
}

QWidget *HomeScreen::buildWelcomeHeader()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("welcomeHeader"));
    bar->setStyleSheet(QStringLiteral("QFrame#welcomeHeader { background: white; border-bottom: 1px solid %1; }")
                           .arg(ui::colors::kGrey300.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 14, 24, 14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The learner's name can be long and one word: the welcome wraps onto a
    // second line and ends there in an ellipsis, beside Refresh, whatever the
    // name and the column's width.
    m_welcome = new ui::ElidedLabel(QString(), 2);
    m_welcome->setObjectName(QStringLiteral("welcomeText"));
    QFont welcomeFont = m_welcome->font();
    welcomeFont.setPixelSize(18);
    welcomeFont.setWeight(QFont::DemiBold);
    m_welcome->setFont(welcomeFont);
    m_welcome->setTextColor(ui::colors::kGrey900);
    texts->addWidget(m_welcome);
    auto *sub = new ui::WrapLabel(QStringLiteral("Here is your study dashboard for today"));
    sub->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(ui::colors::kGrey600.name()));
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    m_refreshButton = new QPushButton;
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    m_refreshButton->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                                                  "border-radius: 8px; padding: 7px 14px; font-weight: 600; } "
                                                  "QPushButton:hover { background: %2; } "
                                                  "QPushButton:disabled { background: white; color: %3; border-color: %4; }")
                                       .arg(ui::colors::kDeepPurple.name(), shade::kDeepPurpleLight.name(), ui::colors::kGrey600.name(),
                                            ui::colors::kGrey300.name()));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshHome(); });
    // The button owns the timer and is the context of its connection, so the ticking ends with the
    // button.
    m_spinner = new QTimer(m_refreshButton);
    m_spinner->setInterval(80);
    // The step lives in the function object and is not reset when the timer stops: a later refresh
    // shows frame 0 first, then goes on from the old count.
    connect(m_spinner, &QTimer::timeout, m_refreshButton, [this, step = 0]() mutable {
        m_refreshButton->setIcon(QIcon(spinnerFrame(++step)));
    });
    row->addWidget(m_refreshButton, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *HomeScreen::buildDashboardContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setStyleSheet(QStringLiteral("QWidget#dashboardContent { background: %1; }").arg(shade::kPage.name()));
    // Sixteen at each side where the window leaves room; four in a narrow
    // one (the 1008-wide window of a 1024×768 screen), where the columns'
    // cards need every pixel: the two spacers give up their width before
    // any card gives up its own.
    auto *sides = new QHBoxLayout(content);
    sides->setContentsMargins(4, 24, 4, 24);
    sides->setSpacing(0);
    sides->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    auto *page = new QVBoxLayout;
    sides->addLayout(page, 1);
    sides->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    page->setSpacing(16);
    // Takes no height while hidden, since layouts pass over hidden widgets.
    page->addWidget(new HistoryNoticeBanner);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    page->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    left->setSpacing(16);
    left->addWidget(new CbtSimulatorCard);
    left->addWidget(new results::ProgressSummaryCard);
    m_groupsCard = new GroupsCard;
    left->addWidget(m_groupsCard);

    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(new practice::ResumeExamCard);
    right->addWidget(new StudyTipCard(m_homeData));
    right->addWidget(new ui::CompactSchoolPromoPanel(this));

    // The shorter column ends in empty space; no card grows to fill it.
    left->addStretch(1);
    right->addStretch(1);
    // The columns share the width 3 to 2 as far as their minimum widths allow: of 1016 pixels, 16
    // go to the gap, 600 to the left and 400 to the right.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    return content;
}

// Brings the widgets in line with the fields, whichever of them changed, so a coroutine only has
// to set its fields and call this. Calling it again without a change is allowed.
void HomeScreen::redraw()
{
    m_welcome->setText(QStringLiteral("Welcome back, ") + m_username);
    if (m_refreshing) {
        m_refreshButton->setText(QStringLiteral("Refreshing..."));
        m_refreshButton->setIcon(QIcon(spinnerFrame(0)));
        m_refreshButton->setIconSize(QSize(14, 14));
        m_refreshButton->setEnabled(false);
        // Starting a timer that already runs only restarts its interval, so the redraws that the
        // loads cause during a refresh do not add a second one.
        m_spinner->start();
    } else {
        m_spinner->stop();
        m_refreshButton->setText(QStringLiteral("Refresh"));
        m_refreshButton->setIcon(ui::materialIcon(QStringLiteral("refresh"), ui::colors::kDeepPurple, 16));
        m_refreshButton->setIconSize(QSize(16, 16));
        m_refreshButton->setEnabled(true);
    }
    m_groupsCard->setGroups(m_groups, m_joinedGroups, m_loadingGroups);
}

namespace {
// Worded to fit into the message in refreshHome(), which puts "Could not refresh home: " before it
// and a full stop after it; hence the small first letter and no stop here.
const Failure kUserUnreadable{QString::fromUtf8("your account could not be read on this device")};
} // namespace

// Tells a coroutine whether it may still change the screen after a wait. A deleted screen gives
// false through its cleared QPointer. One for which no navigator is found counts as shown;
// otherwise it has to be among the navigator's screens.
bool HomeScreen::stillShown(const QPointer<HomeScreen> &screen)
{
    if (!screen)
        return false;
    // A screen the navigator has let go lingers until its deferred deletion.
    const ui::Navigator *navigator = ui::Navigator::of(screen);
    return !navigator || navigator->indexOf(screen.data()) >= 0;
}

QCoro::Task<void> HomeScreen::loadHomeData()
{
    // Both loads are started before either is awaited, so the query does not hold up the chat
    // service. Their statuses are dropped: unlike Refresh, the first load shows no message when it
    // fails.
    QCoro::Task<Status> user = loadHomeUser();
    QCoro::Task<Status> groups = loadHomeGroups();
    co_await user;
    co_await groups;
}

QCoro::Task<Status> HomeScreen::loadHomeUser()
{
    QPointer<HomeScreen> self(this);
    const Result<db::Rows> rows = co_await db::AppDatabase::rawQuery(QString::fromUtf8("SELECT * FROM users LIMIT 1"));
    if (!rows.ok()) {
        logLine(QString::fromUtf8("Error loading user: ") + rows.error());
        co_return kUserUnreadable;
    }
    // No user row is not an error: the name shown so far stays, and the load counts as a success.
    if (rows->isEmpty() || !stillShown(self))
        co_return success();
    const QVariant name = rows->first().value(QString::fromUtf8("username"));
    // A null name passes and becomes "User" below. Any other value that is not text, such as a
    // number, fails the load instead of being turned into a name.
    if (!name.isNull() && name.typeId() != QMetaType::QString) {
        logLine(QString::fromUtf8("Error loading user: username is not text"));
        co_return kUserUnreadable;
    }
    m_username = name.isNull() ? QString::fromUtf8("User") : name.toString();
    // Written into the existing map, since the header and the study tip card hold that same
    // object; a new map would leave them with the old one.
    m_homeData->insert(QString::fromUtf8("username"), m_username);
    redraw();
    co_return success();
}

QCoro::Task<Status> HomeScreen::loadHomeGroups()
{
    QPointer<HomeScreen> self(this);
    if (!stillShown(self))
        co_return success();
    // Set before the first wait, so the groups card shows its loading state while the service is
    // asked. Both ways out that leave the screen shown have to clear it again.
    m_loadingGroups = true;
    redraw();

    // A failed call reads as an empty list, as the service gives it; the
    // failure itself only decides what Refresh reports.
    const Result<QList<GroupMap>> groups = co_await community::ChatService::tryFetchAvailableGroups();
    // Asked only after the groups have answered, and also when that call failed.
    const Result<QList<community::ConversationMap>> conversations =
        co_await community::ChatService::tryFetchConversations();
    // A failed groups call therefore empties the card's list, and a failed conversations call
    // leaves the listed groups unmarked.
    const QList<GroupMap> groupItems = groups ? *groups : QList<GroupMap>();
    const QList<community::ConversationMap> conversationItems =
        conversations ? *conversations : QList<community::ConversationMap>();

    QSet<qint64> joinedIds;
    bool support = false;
    QString failure;
    for (const QJsonObject &conversation : conversationItems) {
        // Only a JSON true counts as a group; 1 or "true" does not. Ids of other conversations are
        // not checked.
        if (conversation.value(QString::fromUtf8("is_group")) == QJsonValue(true)) {
            const auto id = integerOf(conversation.value(QString::fromUtf8("id")));
            if (!id) {
                failure = QString::fromUtf8("conversation id is not an integer");
                // One group conversation without a whole-number id gives up the entire load, not
                // just that entry.
                break;
            }
            joinedIds.insert(*id);
        }
        // The support chat is known by its exact name, capitals included, whether or not it is a
        // group.
        if (conversation.value(QString::fromUtf8("name")) == QJsonValue(QString::fromUtf8("Support Team")))
            support = true;
    }
    if (!failure.isEmpty()) {
        logLine(QString::fromUtf8("Error loading groups: ") + failure);
        if (stillShown(self)) {
            // Only the loading state ends here; the groups and marks from the last good load stay
            // on the card.
            m_loadingGroups = false;
            redraw();
        }
        co_return Failure{QString::fromUtf8("the server's list of conversations could not be read")};
    }

    JoinedMarks marks;
    for (const QJsonObject &group : groupItems) {
        const QJsonValue id = group.value(QString::fromUtf8("id"));
        const auto number = integerOf(id);
        // With joined ids 12 and 15, group 12 gets "12" set to true and group 13 gets "13" set to
        // false. A group whose id is the text "12" has the key "12" as well but is marked false,
        // because only numeric ids are compared.
        marks.insert(markKey(id), number && joinedIds.contains(*number));
    }
    if (support)
        marks.insert(QString::fromUtf8("support"), true);

    // The lists and the loading flag change together before one redraw, so the card never gets new
    // groups with old marks.
    if (stillShown(self)) {
        m_groups = groupItems;
        m_joinedGroups = marks;
        m_loadingGroups = false;
        redraw();
    }
    // The results are already on screen by now; the status only tells refreshHome() what to
    // report. A groups failure comes before a conversations failure.
    if (!groups)
        co_return groups.failure();
    if (!conversations)
        co_return conversations.failure();
    co_return success();
}

QCoro::Task<void> HomeScreen::refreshHome()
{
    // One refresh at a time: a second call while the first is waiting does nothing.
    if (m_refreshing)
        co_return;
    QPointer<HomeScreen> self(this);
    m_refreshing = true;
    redraw();

    QCoro::Task<Status> user = loadHomeUser();
    QCoro::Task<Status> groups = loadHomeGroups();
    // Both loads have to finish before the button is freed. If both fail, the message names only
    // the user's failure, as that one is looked at first.
    const Status userLoad = co_await user;
    const Status groupsLoad = co_await groups;
    if (!stillShown(self))
        co_return;
    // Cleared only here, so the redraws inside the two loads keep the button disabled and reading
    // "Refreshing...".
    m_refreshing = false;
    redraw();
    // Only a refresh whose loads all succeeded is reported as done; a failed
    // one says what failed, since blaming the connection misleads an offline
    // account whose connection is fine.
    if (userLoad && groupsLoad)
        ui::showSnackBar(this, QString::fromUtf8("Home refreshed"), 2000, ui::SnackBarHost::kSuccessColor);
    else
        ui::showSnackBar(this,
                         QString::fromUtf8("Could not refresh home: ") + (userLoad ? groupsLoad : userLoad).error()
                             + QLatin1Char('.'),
                         ui::SnackBarHost::kDefaultMs, ui::SnackBarHost::kFailureColor);
}

QCoro::Task<void> HomeScreen::joinGroupFromHome(qint64 groupId)
{
    QPointer<HomeScreen> self(this);
    const bool joined = co_await community::ChatService::joinGroup(groupId);
    // A refused or failed join changes nothing on the card and shows no message from here.
    if (!joined || !stillShown(self))
        co_return;
    // Marks the group at once without asking the service for its lists again; the next successful
    // load rebuilds the marks from the conversations.
    m_joinedGroups.insert(QString::number(groupId), true);
    redraw();
    ui::showSnackBar(this, QString::fromUtf8("Successfully joined group!"), ui::SnackBarHost::kDefaultMs, ui::SnackBarHost::kSuccessColor);
}

// Opens the chat screen as a whole: no conversation is passed to it, here or in openGroupChat().
void HomeScreen::openSupportChat()
{
    pushPage(this, QStringLiteral("Chat"), [] { return new community::ChatScreen; });
}

void HomeScreen::openGroupChat()
{
    pushPage(this, QStringLiteral("Chat"), [] { return new community::ChatScreen; });
}

} // namespace tavimo::shell
