#pragma once

#include "platform/result.h"
#include "database/row.h"

#include <QJsonObject>
#include <QVariantMap>

#include <optional>

namespace tavimo::account {

// The user map: as the backend sends it (its keys unchanged, integers as
// qint64, null as a null value) or as the local `users` row holds it (all
// 22 columns).
using UserProfile = QVariantMap;

enum class ProfileKeys {
    // The keys of the login, registration and user answers.
    Account,
    // The profile update also reads `device_id` and `last_seen`.
    AccountAndDevice,
};

// Takes a backend user object; a key the system reads that holds another
// type than it expects fails the whole map, naming the key.
Result<UserProfile> parseUserProfile(const QJsonObject &object, ProfileKeys keys = ProfileKeys::Account);

// A text or integer of the map; missing and null both answer none.
std::optional<QString> profileText(const UserProfile &profile, const QString &key);
std::optional<qint64> profileInteger(const UserProfile &profile, const QString &key);

UserProfile profileFromRow(const db::Row &row);

} // namespace tavimo::account
