#include "account/auth_service.h"

#include "database/app_database.h"
#include "account/device_identity.h"
#include "platform/clock.h"
#include "platform/logging.h"

namespace tavimo::account {
namespace {
QVariant textOr(const std::optional<QString> &value, const QString &fallback)
{
    return value ? *value : fallback;
}

QVariant integerOr(const std::optional<qint64> &value, qint64 fallback)
{
    return value ? *value : fallback;
}

// The 22 values in the order of the INSERT below (device_id after last_seen).
QVariantList insertValues(const LocalAccountFields &f, const QString &now)
{
    const QString empty = QString::fromUtf8("");
    QVariantList values;
    values << integerOr(f.id, 0) << textOr(f.uuid, empty) << textOr(f.name, f.username)
           << textOr(f.firstName, empty) << textOr(f.lastName, empty) << f.username << f.email
           << textOr(f.phone, empty) << integerOr(f.schoolId, 0) << integerOr(f.isActive, 1)
           << textOr(f.emailVerifiedAt, empty) << f.password << textOr(f.rememberToken, empty)
           << textOr(f.lastLoginIp, empty) << textOr(f.lastLoginAt, empty) << textOr(f.avatar, empty)
           << f.isOnline << f.lastSeen << f.deviceId << f.synced << now << now;
    return values;
}

const char *const kInsertUser =
    "INSERT INTO users (id, uuid, name, first_name, last_name, username, email, phone, school_id, is_active, "
    "email_verified_at, password, remember_token, last_login_ip, last_login_at, avatar, is_online, last_seen, "
    "device_id, synced, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
} // namespace

QCoro::Task<bool> AuthService::saveLocalAccount(LocalAccountFields fields)
{
    const QString now = nowIsoLocal();
    logLine(QString::fromUtf8("Saving local account - Username: ") + fields.username + QString::fromUtf8(", DeviceId: ")
            + maskedDeviceId(fields.deviceId));

    // Delete and insert commit together: a failed insert must not leave the
    // device without its account row.
    const QVariantList values = insertValues(fields, now);
    const QString deviceId = fields.deviceId;
    // A named std::function: g++ 12 destroys a temporary one that is built
    // inside the co_await expression twice.
    const std::function<Status(db::Connection &)> work = [values, deviceId](db::Connection &c) {
        QVariantList key;
        key << deviceId;
        Status done = c.execute(QString::fromUtf8("DELETE FROM users WHERE device_id = ?"), key);
        if (done)
            done = c.execute(QString::fromUtf8(kInsertUser), values);
        // Both statements stand where rawExecute would run them, and a failing
        // one is logged the way rawExecute logs it.
        if (!done)
            logLine(QString::fromUtf8("rawExecute error: ") + done.error());
        return done;
    };
    const Status saved = co_await db::AppDatabase::runInTransaction(work);
    if (!saved) {
        logLine(QString::fromUtf8("Save local account error: ") + saved.error());
        co_return false;
    }
    logLine(QString::fromUtf8("Local account saved for: ") + fields.username);
    co_return true;
}

QCoro::Task<std::optional<UserProfile>> AuthService::getCurrentUser()
{
    const auto rows = co_await db::AppDatabase::rawQuery(QString::fromUtf8("SELECT * FROM users WHERE synced = 1 LIMIT 1"));
    if (!rows) {
        logLine(QString::fromUtf8("Error getting current user: ") + rows.error());
        co_return std::nullopt;
    }
    if (rows->isEmpty())
        co_return std::nullopt;
    const db::Row &row = rows->first();
    logLine(QString::fromUtf8("📱 Found local user: ") + row.value(QString::fromUtf8("username")).toString());
    co_return profileFromRow(row);
}

} // namespace tavimo::account
