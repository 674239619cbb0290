#pragma once

#include "account/api_config.h"
#include "account/http_client.h"
#include "platform/result.h"
#include "account/service_result.h"
#include "account/user_profile.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace tavimo::account {

// One value per column of the device's `users` row. Values left as none are
// stored as the column's default: `id` 0, `school_id` 0, `is_active` 1,
// `name` the username, the other texts an empty text.
struct LocalAccountFields {
    QString username;
    QString email;
    QString deviceId;
    std::optional<qint64> id;
    std::optional<qint64> schoolId;
    std::optional<qint64> isActive;
    std::optional<QString> uuid;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> emailVerifiedAt;
    std::optional<QString> rememberToken;
    std::optional<QString> lastLoginIp;
    std::optional<QString> lastLoginAt;
    std::optional<QString> avatar;
    QString password;
    QString lastSeen;
    int isOnline = 0;
    int synced = 0;
};

// The device-bound account against the backend and its mirror in the local
// `users` table. A plain object holding only the base URL: make a fresh one
// on `apiBaseUrl()` whenever one is needed.
class AuthService {
public:
    static constexpr const char *kAccessTokenKey = "access";
    // Real tokens are a few hundred characters; a longer one would be stored
    // in the keyring and sent with every request.
    static constexpr qsizetype kMaxAccessTokenLength = 8192;
    static constexpr std::chrono::milliseconds kDeviceLoginTimeout{15000};
    static constexpr std::chrono::milliseconds kDeviceRegisterTimeout{30000};
    static constexpr std::chrono::milliseconds kFetchUserTimeout{10000};
    static constexpr std::chrono::milliseconds kUpdateProfileTimeout{15000};

    explicit AuthService(QString baseUrl = apiBaseUrl()) : baseUrl(std::move(baseUrl)) {}

    QString baseUrl;

    // The token under `access` in the protected key store; none when absent.
    // A failing store is a failure, never "no token".
    static QCoro::Task<Result<std::optional<QString>>> getAccessToken();
    // Refuses, without storing it, a token longer than kMaxAccessTokenLength.
    static QCoro::Task<Status> saveAccessToken(QString token);
    static QCoro::Task<Result<bool>> isOnline();

    // Replaces the device's row, in one transaction: true when it was stored.
    static QCoro::Task<bool> saveLocalAccount(LocalAccountFields fields);
    // The first synced row, or none (also when the query fails).
    static QCoro::Task<std::optional<UserProfile>> getCurrentUser();

    // Keeps, refreshes, logs in, registers or creates offline the device's
    // account. Fails only when the online check fails.
    QCoro::Task<Result<ServiceResult>> ensureDeviceAccount(QString deviceId);
    QCoro::Task<ServiceResult> deviceLogin(QString deviceId);
    QCoro::Task<ServiceResult> registerDevice(QString deviceId);
    QCoro::Task<ServiceResult> createOfflineAccount(QString deviceId);
    QCoro::Task<ServiceResult> syncUser(QString deviceId);

    static QString generateUsername(const QString &deviceId);
    static QString generateEmail(const QString &username);
    static QString generateDisplayName(const QString &username);

    // The signed-in user, or none for any other status or a failure.
    QCoro::Task<std::optional<UserProfile>> fetchUser(QString token);
    // Fails only when the online check or the token read fails.
    QCoro::Task<Result<ServiceResult>> updateProfile(QString username, QString email,
                                                     std::optional<QString> name = std::nullopt);

private:
    struct LoginAnswer {
        int status = 0;
        std::optional<UserProfile> user;
    };
    // The device-login exchange that the login and the re-login share: the
    // request, the token and, when the answer lacks it, the user fetch.
    QCoro::Task<Result<LoginAnswer>> requestDeviceLogin(QString deviceId, bool logStatus);
};

} // namespace tavimo::account
