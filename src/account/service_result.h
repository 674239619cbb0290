#pragma once

#include "account/user_profile.h"

#include <QString>

#include <optional>

namespace tavimo::account {

// What the account operations answer. Each key is present only where the
// operation says so; `status` is empty when absent.
struct ServiceResult {
    std::optional<bool> success;
    // "online", "account_created", "offline_account_created", "account_ready",
    // "synced", "exists", "success", "offline" or "failed".
    QString status;
    std::optional<QString> message;
    std::optional<QString> error;
    // The account concerned; none where the operation found none.
    std::optional<UserProfile> user;

    bool succeeded() const { return success.value_or(false); }
};

namespace outcome {
inline const QString kOnline = QStringLiteral("online");
inline const QString kAccountCreated = QStringLiteral("account_created");
inline const QString kOfflineAccountCreated = QStringLiteral("offline_account_created");
inline const QString kAccountReady = QStringLiteral("account_ready");
inline const QString kSynced = QStringLiteral("synced");
inline const QString kExists = QStringLiteral("exists");
inline const QString kSuccess = QStringLiteral("success");
inline const QString kOffline = QStringLiteral("offline");
inline const QString kFailed = QStringLiteral("failed");
} // namespace outcome

} // namespace tavimo::account
