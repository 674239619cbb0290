/*
 * Brings user data from two sources, a backend JSON object and a database row, into one kind of
 * map, and reads single values back out of it. The parser only checks types and then hands over
 * the whole object, so keys outside its lists stay in the map unchecked.
 */
#include "account/user_profile.h"

#include "account/json_fields.h"

namespace tavimo::account {
namespace {
const QStringList kTextKeys = {
    QStringLiteral("uuid"),           QStringLiteral("username"),          QStringLiteral("email"),
    QStringLiteral("name"),           QStringLiteral("first_name"),        QStringLiteral("last_name"),
    QStringLiteral("phone"),          QStringLiteral("email_verified_at"), QStringLiteral("remember_token"),
    QStringLiteral("last_login_ip"),  QStringLiteral("last_login_at"),     QStringLiteral("avatar"),
};
const QStringList kDeviceTextKeys = {QStringLiteral("device_id"), QStringLiteral("last_seen")};
const QStringList kIntegerKeys = {QStringLiteral("id"), QStringLiteral("school_id"), QStringLiteral("is_active")};
} // namespace

Result<UserProfile> parseUserProfile(const QJsonObject &object, ProfileKeys keys)
{
    QStringList textKeys = kTextKeys;
    // Extends the local copy, so the shared list stays the same for the next call.
    if (keys == ProfileKeys::AccountAndDevice)
        textKeys += kDeviceTextKeys;
    // The values read here are dropped; only a failure counts, and the first one ends the parse.
    for (const QString &key : textKeys) {
        if (const auto text = optionalText(object, key); !text)
            return Failure{text.error()};
    }
    for (const QString &key : kIntegerKeys) {
        if (const auto number = optionalInteger(object, key); !number)
            return Failure{number.error()};
    }
    return object.toVariantMap();
}

std::optional<QString> profileText(const UserProfile &profile, const QString &key)
{
    const QVariant value = profile.value(key);
    // A JSON null arrives as a valid QVariant holding nullptr, so isValid() alone would let it
    // through as an empty text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> profileInteger(const UserProfile &profile, const QString &key)
{
    const QVariant value = profile.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Text that is not a number comes out as 0, not as none.
    return value.toLongLong();
}

UserProfile profileFromRow(const db::Row &row)
{
    UserProfile profile;
    // Names and values are paired by position; of two columns with the same name, the later value
    // stays.
    for (int i = 0; i < row.size(); ++i)
        profile.insert(row.columns().at(i), row.values().at(i));
    return profile;
}

} // namespace tavimo::account
