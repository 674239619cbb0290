/*
 * Fills a widget with joinable groups from two backend sources. A load asks for the available
 * groups first and turns to the paged discover answer only when that list is empty; further pages
 * are then appended on request. The coroutines write their results to the member flags and the
 * group list, then call redraw, which builds the whole view anew from that state. Because the
 * screen may be closed during a request, each coroutine checks a guarded pointer after its await
 * before touching a member.
 */
#include "community/discover_groups_chat_screen.h"

#include "account/json_fields.h"
#include "community/chat_format.h"
#include "community/chat_widgets.h"
#include "community/discover_groups_views.h"
#include "platform/logging.h"
#include "ui/app_theme.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::community {
namespace {

const QString kRule = QString(120, QLatin1Char('='));
const QString kWarning = QStringLiteral("\u26A0\uFE0F ");

// QJsonDocument takes an object or an array as its root, so those two become compact JSON, while
// plain values go through QVariant: true gives "true", and null gives an empty text.
QString jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// QJsonObject returns its keys sorted, so an answer holding meta and data is logged as "(data,
// meta)" whatever order the backend sent.
QString keysText(const QJsonObject &object)
{
    return QStringLiteral("(") + object.keys().join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The last page a discover answer names: 1 when it names none.
Result<qint64> lastPageOf(const GroupDiscoveryPage &page)
{
    const QJsonValue meta = page.value(QStringLiteral("meta"));
    if (!meta.isObject())
        return Failure{QStringLiteral("meta is %1, expected an object").arg(account::jsonTypeName(meta))};
    const QJsonValue last = meta.toObject().value(QStringLiteral("last_page"));
    // A missing or null last_page means a single page, whereas a value of another type is a
    // failure, so a malformed answer is not mistaken for the end of the list.
    if (last.isUndefined() || last.isNull())
        return qint64(1);
    if (!account::isJsonInteger(last))
        return Failure{QStringLiteral("last_page is %1, expected an integer").arg(account::jsonTypeName(last))};
    return last.toInteger();
}

// The groups of a discover page; items that are not objects, and empty
// ones, are left out. None when the page holds no list.
std::optional<QList<GroupMap>> pageGroups(const GroupDiscoveryPage &page, bool logItems)
{
    if (!page.contains(QStringLiteral("data"))) {
        if (logItems) {
            logLine(QStringLiteral("❌ result does not contain 'data' key"));
            logLine(QStringLiteral("📥 Available keys: ") + keysText(page));
        }
        return std::nullopt;
    }
    const QJsonValue data = page.value(QStringLiteral("data"));
    if (logItems) {
        logLine(QStringLiteral("📥 data field: ") + jsonText(data));
        logLine(QStringLiteral("📥 data type: ") + account::jsonTypeName(data));
    }
    if (!data.isArray()) {
        if (logItems)
            logLine(QStringLiteral("❌ data is not a List: ") + account::jsonTypeName(data));
        return std::nullopt;
    }
    const QJsonArray items = data.toArray();
    if (logItems)
        logLine(QStringLiteral("✅ data is a List with %1 items").arg(items.size()));
    // An empty result still counts as a readable page, unlike the nullopt returned above. For
    // example, [5, {}, {"id": 7}] yields one group: the number and the empty object are dropped.
    QList<GroupMap> groups;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue item = items.at(i);
        if (logItems) {
            logLine(QStringLiteral("   Item %1: ").arg(i) + jsonText(item));
            logLine(QStringLiteral("   Item %1 type: ").arg(i) + account::jsonTypeName(item));
            if (item.isObject())
                logLine(QStringLiteral("   Item %1 keys: ").arg(i) + keysText(item.toObject()));
        }
        if (!item.isObject()) {
            if (logItems)
                logLine(kWarning + QStringLiteral("Item is not a Map: ") + account::jsonTypeName(item));
            continue;
        }
        if (!item.toObject().isEmpty())
            groups << item.toObject();
    }
    return groups;
}

} // namespace

// The first key present decides, even when its value is unusable and a later key would hold a
// count. A group with a two-element participants array and a members_count of 9 therefore gives 2.
// Without any of the keys the result is 0.
qint64 groupMemberCount(const GroupMap &group)
{
    for (const char *key : {"participants_count", "participants", "members_count", "member_count"}) {
        const QString name = QString::fromLatin1(key);
        if (!group.contains(name))
            continue;
        const QJsonValue value = group.value(name);
        // This key holds the members themselves rather than a number, so its array length is the
        // count.
        if (name == QLatin1String("participants"))
            return value.isArray() ? value.toArray().size() : 0;
        return account::isJsonInteger(value) ? value.toInteger() : 0;
    }
    return 0;
}

ChatDiscoverGroupsScreen::ChatDiscoverGroupsScreen(QWidget *parent) : QWidget(parent)
{
    // The body layout must exist before redraw, which puts its view there. The load then runs on
    // its own up to its first await, and the constructor returns without waiting for the answer.
    const ScreenFrame frame = makeScreenFrame(this, QStringLiteral("chatDiscoverGroupsScreen"), QStringLiteral("Discover Groups"));
    m_body = new QVBoxLayout;
    frame.column->addLayout(m_body, 1);
    redraw();
    loadGroups();
}

void ChatDiscoverGroupsScreen::appendNewGroups(const QList<GroupMap> &incoming)
{
    QSet<qint64> listed;
    for (const GroupMap &group : std::as_const(m_groups)) {
        if (const auto id = integerId(group.value(QStringLiteral("id"))))
            listed.insert(*id);
    }
    for (const GroupMap &group : incoming) {
        const auto id = integerId(group.value(QStringLiteral("id")));
        // A group without a whole-number id cannot be compared, so it is added every time. With 1
        // and 2 listed, incoming ids 2, 3, 3 add a single 3, and the copy already listed is the
        // one kept.
        if (id && listed.contains(*id))
            continue;
        // Recording the id at once also catches duplicates within the incoming list itself.
        if (id)
            listed.insert(*id);
        m_groups << group;
    }
}

QCoro::Task<> ChatDiscoverGroupsScreen::loadGroups()
{
    // Becomes null when the widget is destroyed, which can happen while either request below is
    // pending; members must not be read after an await until this has been checked.
    QPointer<ChatDiscoverGroupsScreen> self(this);
    m_isLoading = true;
    // A reload starts the discover list over from its first page.
    m_currentPage = 1;
    redraw();
    logLine(kRule);
    logLine(QStringLiteral("🔍 DISCOVER GROUPS SCREEN - LOADING GROUPS"));
    logLine(kRule);
    logLine(QStringLiteral("📡 STEP 1: Calling ChatService.fetchAvailableGroups()..."));

    const QList<GroupMap> available = co_await ChatService::fetchAvailableGroups();
    if (!self)
        co_return;
    QJsonArray availableJson;
    for (const GroupMap &group : available)
        availableJson << group;
    logLine(QStringLiteral("📥 STEP 1 RESPONSE: ") + jsonText(availableJson));
    logLine(QStringLiteral("📥 Type: list of groups"));
    logLine(QStringLiteral("📥 Length: %1").arg(available.size()));
    if (!available.isEmpty()) {
        logLine(QStringLiteral("✅ STEP 1 SUCCESS: Found %1 groups from available").arg(available.size()));
        for (qsizetype i = 0; i < available.size(); ++i) {
            logLine(QStringLiteral("   Group %1: ").arg(i) + jsonText(available.at(i)));
            logLine(QStringLiteral("   Group %1 keys: ").arg(i) + keysText(available.at(i)));
        }
        // Cleared before appending, since appendNewGroups skips ids already listed and a reload
        // would otherwise keep the old entries instead of the fresh ones.
        m_groups.clear();
        appendNewGroups(available);
        // These groups come whole: there is no further page to ask for.
        m_hasMore = false;
        // Must be reset before redraw, which shows the spinner as long as the flag is set.
        m_isLoading = false;
        redraw();
        logLine(kRule);
        co_return;
    }

    logLine(kWarning + QStringLiteral("STEP 1: No groups from fetchAvailableGroups"));
    logLine(QStringLiteral("📡 STEP 2: Calling ChatService.discoverGroups(page: %1)...").arg(m_currentPage));
    const GroupDiscoveryPage page = co_await ChatService::discoverGroups(m_currentPage);
    if (!self)
        co_return;
    logLine(QStringLiteral("📥 STEP 2 RESPONSE: ") + jsonText(page));
    logLine(QStringLiteral("📥 Type: discover page"));
    logLine(QStringLiteral("📥 Keys: ") + keysText(page));
    // The old groups go even when the page turns out to be unreadable, so redraw then falls
    // through to the empty view with its Refresh button.
    m_groups.clear();
    if (const std::optional<QList<GroupMap>> groups = pageGroups(page, true)) {
        const Result<qint64> lastPage = lastPageOf(page);
        if (lastPage) {
            appendNewGroups(*groups);
            // On page 1 with last_page 3 this is true and "Load More" appears; an answer without
            // last_page counts as 1, and 1 < 1 hides the button.
            m_hasMore = m_currentPage < *lastPage;
            logLine(QStringLiteral("✅ Loaded %1 groups from discover").arg(m_groups.size()));
        } else {
            logLine(QStringLiteral("❌ Error converting list: ") + lastPage.error());
        }
    }
    m_isLoading = false;
    redraw();
    logLine(kRule);
}

QCoro::Task<> ChatDiscoverGroupsScreen::loadMoreGroups()
{
    // The second flag keeps two presses from running at once, which would advance the page counter
    // twice and mix up the step back taken on failure.
    if (!m_hasMore || m_isLoadingMore)
        co_return;
    QPointer<ChatDiscoverGroupsScreen> self(this);
    m_isLoadingMore = true;
    redraw();
    // The counter moves ahead before the request: from page 1 of 3 a press asks for page 2 and
    // keeps the button, and the next asks for page 3, where 3 < 3 ends the list.
    const int page = ++m_currentPage;
    logLine(QStringLiteral("📡 Loading more groups - page %1").arg(page));
    const GroupDiscoveryPage result = co_await ChatService::discoverGroups(page);
    if (!self)
        co_return;
    logLine(QStringLiteral("📥 More groups response: ") + jsonText(result));
    const std::optional<QList<GroupMap>> groups = pageGroups(result, false);
    // The page number is read only when the answer holds a list. The stand-by failure text is not
    // logged here, because the error line below is written only when there were groups.
    const Result<qint64> lastPage = groups ? lastPageOf(result) : Result<qint64>(Failure{QStringLiteral("no list of groups")});
    if (groups && lastPage) {
        const qsizetype before = m_groups.size();
        appendNewGroups(*groups);
        m_hasMore = m_currentPage < *lastPage;
        // Counts what was really added: a page of 15 groups with 2 already listed logs 13.
        logLine(QStringLiteral("✅ Added %1 more groups").arg(m_groups.size() - before));
    } else {
        if (groups)
            logLine(QStringLiteral("❌ Error loading more groups: ") + lastPage.error());
        // The page was not shown: the next press asks for it again.
        --m_currentPage;
    }
    m_isLoadingMore = false;
    redraw();
}

QCoro::Task<> ChatDiscoverGroupsScreen::joinGroupAndReturn(qint64 groupId)
{
    QPointer<ChatDiscoverGroupsScreen> self(this);
    logLine(QStringLiteral("📡 Joining group: %1").arg(groupId));
    const bool joined = co_await ChatService::joinGroup(groupId);
    // Last use of the screen in this coroutine, as a successful join pops it from the navigator.
    if (self)
        finishJoin(this, joined);
}

void ChatDiscoverGroupsScreen::redraw()
{
    // Loading is tested first, so a reload hides the groups still held from before. Loading a
    // further page uses its own flag and leaves the list in view.
    if (m_isLoading) {
        replaceView(m_body, spinnerView(QStringLiteral("groupsLoading")));
    } else if (!m_groups.isEmpty()) {
        replaceView(m_body, buildList());
    } else {
        QPushButton *refresh = filledButton(QStringLiteral("Refresh"), ui::colors::kDeepPurple, QStringLiteral("refresh"));
        refresh->setObjectName(QStringLiteral("refreshButton"));
        connect(refresh, &QPushButton::clicked, this, [this] { loadGroups(); });
        replaceView(m_body, noGroupsView(refresh));
    }
}

// Reads the scroll position of the previous list before the new one takes its place in m_scroll;
// with no previous list alive it starts at the top.
QWidget *ChatDiscoverGroupsScreen::buildList()
{
    // The list stays where the learner scrolled to, "Load More" included.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // The join callback is stored in the tile buttons, whose connections are bound to the button
    // and not to this screen, so it needs its own check that the screen still exists.
    QPointer<ChatDiscoverGroupsScreen> self(this);
    const ScrollingColumn list = buildGroupList(
        m_groups,
        [](const GroupMap &group) {
            const QString name = shownGroupName(group);
            // The chat colours groups by the sum of the name's code units.
            return GroupTile{name, groupInitialLetter(name), chatAvatarColor(name), memberCountText(groupMemberCount(group)),
                             true, integerId(group.value(QStringLiteral("id")))};
        },
        [self](qint64 id) {
            if (self)
                self->joinGroupAndReturn(id);
        });
    QVBoxLayout *column = list.column;
    QScrollArea *scroll = list.scroll;
    // The end of the list shows one of three things: a spinner while a page is on its way, the
    // button while pages remain, or nothing after the last page.
    if (m_hasMore) {
        if (m_isLoadingMore) {
            column->addWidget(spinnerView(QStringLiteral("loadingMore"), 20));
        } else {
            QPushButton *more = filledButton(QStringLiteral("Load More"), ui::colors::kDeepPurple);
            more->setObjectName(QStringLiteral("loadMoreButton"));
            connect(more, &QPushButton::clicked, this, [this] { loadMoreGroups(); });
            column->addWidget(more, 0, Qt::AlignHCenter);
        }
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    column->addStretch(1);
    // A guarded pointer, so it turns null by itself once this list is destroyed. The queued call
    // below is bound to the scroll area and is dropped if that goes first.
    m_scroll = scroll;
    // Applied once the new list has its height.
    QMetaObject::invokeMethod(scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); }, Qt::QueuedConnection);
    return scroll;
}

} // namespace tavimo::community
