#pragma once

#include "community/chat_widgets.h"

#include <QColor>
#include <QList>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace tavimo::community {

// One group of a discover list as a white card: avatar letter, name, member
// text and a "Join" button in the group's colour. A group without a
// whole-number id cannot be joined: its button is disabled.
struct GroupTile {
    QString name;
    QString initial;
    QColor color;
    QString members;
    bool peopleIcon = false;
    std::optional<qint64> id;
};

// A group's name as its tile shows it: "Unnamed Group" when it has none.
QString shownGroupName(const QJsonObject &group);

QWidget *buildGroupTile(const GroupTile &tile, const std::function<void(qint64 groupId)> &onJoin);

// The groups as tiles, one under the other, in a scrolling column; the
// caller may add a footer below them. `look` says how each group shows.
ScrollingColumn buildGroupList(const QList<QJsonObject> &groups, const std::function<GroupTile(const QJsonObject &)> &look,
                               const std::function<void(qint64 groupId)> &onJoin);

// "No groups available", with `button` below when one is given.
QWidget *noGroupsView(QPushButton *button = nullptr);

// Tells the learner how a join went; a joined group closes the screen with
// true, so the screen below can reload.
void finishJoin(QWidget *screen, bool joined);

} // namespace tavimo::community
