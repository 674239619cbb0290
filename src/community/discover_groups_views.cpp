/*
 * Builds the group cards, the list and the empty view shared by both discover screens, and ends
 * their join attempts. Each screen passes a function that turns a group's JSON into a tile and
 * another that receives the id when Join is pressed. The code here keeps no state: whatever a
 * button needs later is copied into its connection.
 */
#include "community/discover_groups_views.h"

#include "community/chat_format.h"
#include "community/chat_widgets.h"
#include "ui/app_theme.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavimo::community {

// Both screens derive the avatar letter and colour from this text, so the fallback name feeds
// those too.
QString shownGroupName(const QJsonObject &group)
{
    return textOrNone(group.value(QStringLiteral("name"))).value_or(QStringLiteral("Unnamed Group"));
}

// The card is created without a parent; the caller takes it over by adding it to a layout.
QWidget *buildGroupTile(const GroupTile &tile, const std::function<void(qint64)> &onJoin)
{
    auto *card = new QFrame;
    // The style sheet below selects by this name. QLabel is itself a QFrame, so a rule without the
    // name would also draw the border around the labels inside the card.
    card->setObjectName(QStringLiteral("groupTile"));
    card->setStyleSheet(QStringLiteral("QFrame#groupTile { background: white; border: 1px solid %1; border-radius: 12px; }")
                            .arg(ui::colors::kGrey300.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    QLabel *avatar = letterAvatar(tile.initial, tile.color, 48);
    avatar->setObjectName(QStringLiteral("groupTileAvatar"));
    row->addWidget(avatar);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    ui::ElidedLabel *name = elidedLine(tile.name, 15, QFont::Bold, ui::colors::kGrey900);
    name->setObjectName(QStringLiteral("groupTileName"));
    column->addWidget(name);
    auto *membersRow = new QHBoxLayout;
    membersRow->setSpacing(4);
    if (tile.peopleIcon) {
        auto *people = new QLabel;
        people->setPixmap(ui::materialPixmap(QStringLiteral("people"), ui::colors::kGrey600, 14));
        people->setStyleSheet(QStringLiteral("background: transparent;"));
        membersRow->addWidget(people);
    }
    QLabel *members = plainLabel(tile.members, 12, 400, ui::colors::kGrey600);
    members->setObjectName(QStringLiteral("groupTileMembers"));
    membersRow->addWidget(members);
    membersRow->addStretch(1);
    column->addLayout(membersRow);
    // The stretch factor gives the text column all the spare width, which keeps Join at the right
    // edge.
    row->addLayout(column, 1);

    QPushButton *join = filledButton(QStringLiteral("Join"), tile.color);
    join->setObjectName(QStringLiteral("joinButton"));
    if (tile.id) {
        const qint64 id = *tile.id;
        // The callback and id are captured by value because the tile and the function passed in
        // may be gone by the time of the click.
        QObject::connect(join, &QPushButton::clicked, join, [onJoin, id] { onJoin(id); });
    } else {
        join->setEnabled(false);
        join->setToolTip(QStringLiteral("This group cannot be joined"));
    }
    row->addWidget(join);
    return card;
}

// Calls look once per group, in list order. The column is returned without a closing stretch, so a
// screen can still add its own widgets below the tiles.
ScrollingColumn buildGroupList(const QList<QJsonObject> &groups, const std::function<GroupTile(const QJsonObject &)> &look,
                               const std::function<void(qint64)> &onJoin)
{
    const ScrollingColumn list = makeScrollingColumn(QStringLiteral("groupList"), QMargins(16, 16, 16, 16), 10);
    for (const QJsonObject &group : groups)
        list.column->addWidget(buildGroupTile(look(group), onJoin));
    return list;
}

// The chat's screen passes a Refresh button, while the study-groups page calls this without one.
QWidget *noGroupsView(QPushButton *button)
{
    return messageView(QStringLiteral("noGroups"), QStringLiteral("group_off"), ui::colors::kGrey400,
                       QStringLiteral("No groups available"), QStringLiteral("Check back later for new study groups"), button);
}

void finishJoin(QWidget *screen, bool joined)
{
    if (!joined) {
        ui::showSnackBar(screen, QStringLiteral("Failed to join group"), ui::SnackBarHost::kDefaultMs,
                         ui::SnackBarHost::kFailureColor);
        // A failed join leaves the screen open, so the learner can try again or choose another
        // group.
        return;
    }
    ui::showSnackBar(screen, QStringLiteral("Successfully joined group!"), ui::SnackBarHost::kDefaultMs,
                     ui::SnackBarHost::kSuccessColor);
    // The true handed to pop is the result telling the opener that a group was joined. Without a
    // navigator the screen just stays open. Callers should not use the screen afterwards, since
    // popping may end its life.
    if (ui::Navigator *navigator = ui::Navigator::of(screen))
        navigator->pop(true);
}

} // namespace tavimo::community
