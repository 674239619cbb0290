#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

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

} // namespace tavimo::community
