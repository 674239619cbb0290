/*
 * Shows the available groups after checking the connection, and checks it again before each join.
 * Loading, offline, empty and filled states are held in two flags and the group list, from which
 * redraw picks one view to build. Loads and joins are coroutines that resume after the page may
 * have been closed, so they test a guarded pointer before using it. Unlike the chat's screen,
 * there is no paging and no second source.
 */
#include "community/discover_groups_page.h"

#include "community/blog_service.h"
#include "community/chat_format.h"
#include "community/chat_widgets.h"
#include "community/discover_groups_views.h"
#include "platform/logging.h"
#include "ui/app_theme.h"
#include "ui/navigator.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::community {
namespace {

const QColor kLightRed(0xFF, 0xEB, 0xEE);

QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DiscoverGroups::DiscoverGroups(QWidget *parent) : QWidget(parent)
{
    // The body layout belongs to the inner content widget, so redraw replaces only that part and
    // leaves the side column host around it untouched.
    const ScreenFrame frame = makeScreenFrame(this, QStringLiteral("discoverGroupsPage"), QStringLiteral("Discover Groups"));
    auto *content = new QWidget;
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    frame.column->addWidget(new ui::SideColumnHost(content, kPanelMinWindowWidth), 1);
    redraw();
    loadAvailableGroups();
}

QCoro::Task<> DiscoverGroups::loadAvailableGroups()
{
    QPointer<DiscoverGroups> self(this);
    // Both flags are set before the first await, so pressing "Try Again" swaps the offline view
    // for the spinner at once.
    m_isLoading = true;
    m_isOffline = false;
    redraw();
    // Checked separately because the fetch reports failures as an empty list; without this step a
    // lost connection would look like there being no groups.
    const bool connected = co_await connectedNow();
    // Uses only local values, so it may run before the check that the page still exists.
    logLine(QStringLiteral("[DiscoverGroups] isConnected before load: ") + trueOrFalse(connected));
    if (!self)
        co_return;
    if (!connected) {
        m_isOffline = true;
        m_isLoading = false;
        redraw();
        co_return;
    }
    // Every backend failure arrives as an empty list, shown as no groups.
    QList<GroupMap> groups = co_await ChatService::fetchAvailableGroups();
    logLine(QStringLiteral("[DiscoverGroups] Fetched %1 groups").arg(groups.size()));
    if (!self)
        co_return;
    // Replaced only once a fetch has finished. An offline result leaves the earlier groups in the
    // member, though redraw does not show them.
    m_groups = std::move(groups);
    m_isOffline = false;
    m_isLoading = false;
    redraw();
}

QCoro::Task<> DiscoverGroups::joinGroupFromList(qint64 groupId)
{
    QPointer<DiscoverGroups> self(this);
    const bool connected = co_await connectedNow();
    if (!self)
        co_return;
    // Being offline here only shows a message: m_isOffline stays unset, so the list remains and
    // the learner can press Join again.
    if (!connected) {
        ui::showSnackBar(this, QStringLiteral("No internet connection. Please try again."), ui::SnackBarHost::kDefaultMs,
                         ui::SnackBarHost::kFailureColor);
        co_return;
    }
    const bool joined = co_await ChatService::joinGroup(groupId);
    // A refused join is told as on the chat's own list; the list stays.
    if (self)
        finishJoin(this, joined);
}

// The order of the tests matters: while loading or offline the group list may be empty or out of
// date, so it is looked at only after both flags.
void DiscoverGroups::redraw()
{
    if (m_isLoading) {
        replaceView(m_body, spinnerView(QStringLiteral("groupsLoading")));
    } else if (m_isOffline) {
        QPushButton *retry = filledButton(QStringLiteral("Try Again"), ui::colors::kDeepPurple, QStringLiteral("refresh"));
        retry->setObjectName(QStringLiteral("tryAgainButton"));
        connect(retry, &QPushButton::clicked, this, [this] { loadAvailableGroups(); });
        replaceView(m_body, messageView(QStringLiteral("groupsOffline"), QStringLiteral("wifi_off"), ui::colors::kRed,
                                        QStringLiteral("No internet connection"),
                                        QStringLiteral("Please check your network and try again."), retry, kLightRed));
    } else if (m_groups.isEmpty()) {
        replaceView(m_body, noGroupsView());
    } else {
        replaceView(m_body, buildList());
    }
}

QWidget *DiscoverGroups::buildList()
{
    // The tile buttons keep the callback, so it holds a guarded pointer rather than a bare one to
    // the page.
    QPointer<DiscoverGroups> self(this);
    const ScrollingColumn list = buildGroupList(
        m_groups,
        [](const GroupMap &group) {
            // The shown name also feeds the avatar letter and colour. For the count, toInteger(0)
            // turns a missing or textual value into 0, so a group carrying just a members_count of
            // 9 counts as 0 here.
            const QString name = shownGroupName(group);
            // Only participants_count counts here, unlike the chat's own list.
            return GroupTile{name, groupInitialLetter(name), groupAvatarColor(name),
                             memberCountText(group.value(QStringLiteral("participants_count")).toInteger(0)), false,
                             integerId(group.value(QStringLiteral("id")))};
        },
        [self](qint64 id) {
            if (self)
                self->joinGroupFromList(id);
        });
    list.column->addStretch(1);
    return list.scroll;
}

} // namespace tavimo::community
