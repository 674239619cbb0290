#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tavimo::community {

// The avatar colour of a name in the chat and its discover-groups list: one of
// eight, chosen by the sum of the name's UTF-16 code units, so a name has the
// same colour on every run and machine. An empty name gives deep purple.
QColor chatAvatarColor(const QString &name);

// The name's first UTF-16 code unit in upper case; "?" for an empty name.
QString nameInitial(const QString &name);

// The same for a group's avatar, with "G" for an empty name.
QString groupInitialLetter(const QString &name);

// The label of a message time: "" for none or an unreadable text; hour:minute
// under a day ago (or ahead), "Yesterday" for one whole day, day/month after
// that. The fields are read in the zone the text was written in.
QString formatMessageTime(const QJsonValue &time);

// The instant a time text stands for; none when it cannot be read.
std::optional<qint64> messageInstantMs(const QJsonValue &time);

// A backend value taken as text; none when it is missing or null.
std::optional<QString> textOrNone(const QJsonValue &value);

// Whether at least one of a conversation's participants is online.
bool anyoneOnline(const QJsonObject &conversation);

// A whole-number JSON id, or none (text, fraction, missing, null).
std::optional<qint64> integerId(const QJsonValue &id);

// The avatar colour of a group on the dashboard's card and the study-groups
// page: one of eight by a hash of the name that is the same in every run.
// The chat's own discover list colours by chatAvatarColor instead.
QColor groupAvatarColor(const QString &name);

// "1 member", else the count and " members".
QString memberCountText(qint64 count);

} // namespace tavimo::community
