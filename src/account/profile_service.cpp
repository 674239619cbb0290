/*
 * Sends a profile change to the backend and, after a 200 answer, replaces this device's account
 * row with the merged result. An update passes through the online check, the access token and the
 * stored row before any request for it is sent, and each of these can end it early. The new row
 * mixes the backend's answer, the caller's arguments and the old row, because saving deletes the
 * old row and inserts a whole new one.
 */
#include "account/auth_service.h"

#include "account/device_identity.h"
#include "account/json_fields.h"
#include "platform/clock.h"
#include "platform/logging.h"

namespace tavimo::account {
namespace {
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Presence decides, not content: an empty string or a 0 in the first optional still wins over the
// second.
template <typename T>
std::optional<T> firstOf(const std::optional<T> &a, const std::optional<T> &b)
{
    return a ? a : b;
}

// The message of a 422 answer: the first message of the first field, in the
// order the account page's form shows them.
Result<QString> validationMessage(const QJsonObject &body)
{
    const QString fallback = text("Validation failed");
    const auto errors = optionalObject(body, text("errors"));
    if (!errors)
        return Failure{errors.error()};
    // Success with fallback text and failure differ here: a body without "errors" is still a
    // usable answer, while "errors" of another type is a failure.
    if (!*errors)
        return fallback;
    // Only these five keys are looked at. If the backend complains about some other field alone,
    // the fallback text is returned.
    for (const char *key : {"username", "email", "first_name", "last_name", "phone"}) {
        const auto messages = optionalArray(**errors, text(key));
        if (!messages)
            return Failure{messages.error()};
        if (!*messages)
            continue;
        // The whole array is checked before its first entry is used, so ["Taken", 5] is a failure
        // and does not yield "Taken".
        for (const QJsonValue &message : **messages) {
            if (!message.isString())
                return Failure{QString::fromUtf8("validation messages of \"%1\" are not all strings").arg(text(key))};
        }
        // A present but empty array ends the search; later fields are not consulted.
        if ((*messages)->isEmpty())
            return fallback;
        return (*messages)->first().toString();
    }
    return fallback;
}

// The profile-update columns: the arguments, then the backend's map, then
// the row it replaces.
LocalAccountFields profileUpdateFields(const UserProfile &user, const UserProfile &row, const QString &username,
                                       const QString &email, const std::optional<QString> &name,
                                       const QString &ownDeviceId)
{
    const QString empty = QString::fromUtf8("");
    LocalAccountFields f;
    f.username = username;
    f.email = email;
    // The backend's name comes first, then the name argument, then the username. The username is
    // wrapped because firstOf needs two optionals of the same type.
    f.name = firstOf(profileText(user, text("name")), firstOf(name, std::optional<QString>(username)));
    f.id = profileInteger(user, text("id"));
    f.uuid = profileText(user, text("uuid"));
    f.firstName = profileText(user, text("first_name"));
    f.lastName = profileText(user, text("last_name"));
    f.phone = profileText(user, text("phone"));
    // From here to the last login time the old row fills what the answer omits. Without that, the
    // insert would write its defaults: with no school_id in the answer, a stored 12 would turn
    // into 0.
    f.schoolId = firstOf(profileInteger(user, text("school_id")), profileInteger(row, text("school_id")));
    f.isActive = firstOf(profileInteger(user, text("is_active")), profileInteger(row, text("is_active")));
    f.emailVerifiedAt = firstOf(profileText(user, text("email_verified_at")), profileText(row, text("email_verified_at")));
    f.rememberToken = firstOf(profileText(user, text("remember_token")), profileText(row, text("remember_token")));
    f.lastLoginIp = firstOf(profileText(user, text("last_login_ip")), profileText(row, text("last_login_ip")));
    f.lastLoginAt = firstOf(profileText(user, text("last_login_at")), profileText(row, text("last_login_at")));
    // Taken from the old row alone, whatever the answer holds; the delete before the insert would
    // otherwise lose it.
    f.password = profileText(row, text("password")).value_or(empty);
    // The row is keyed by this device's own identifier: any other key would
    // leave the device's row in place beside a second one.
    f.deviceId = ownDeviceId;
    f.avatar = profileText(user, text("avatar")).value_or(empty);
    f.lastSeen = profileText(user, text("last_seen")).value_or(nowIsoLocal());
    f.isOnline = 1;
    // getCurrentUser selects rows with synced = 1, so this mark keeps the new row findable, also
    // for the next update.
    f.synced = 1;
    return f;
}
} // namespace

// Each way to fail ends in none, so the caller cannot tell a missing connection from a refused
// token or an unreadable profile. Only the log keeps the cause, and a status other than 200 is not
// logged here.
QCoro::Task<std::optional<UserProfile>> AuthService::fetchUser(QString token)
{
    HttpRequest request;
    request.url = endpointUrl(baseUrl, text("/v1/auth/user/"));
    request.headers.insert(text("Authorization"), text("Bearer ") + token);
    request.timeout = kFetchUserTimeout;
    const HttpResponse response = co_await sendHttp(request);
    if (!response.answered()) {
        logLine(text("Fetch user error: ") + response.error);
        co_return std::nullopt;
    }
    if (response.status != 200)
        co_return std::nullopt;
    const auto object = decodeJsonObject(response.body);
    if (!object) {
        logLine(text("Fetch user error: ") + object.error());
        co_return std::nullopt;
    }
    auto user = parseUserProfile(*object);
    if (!user) {
        logLine(text("Fetch user error: ") + user.error());
        co_return std::nullopt;
    }
    co_return std::move(user).value();
}

// A Failure is returned only when the online check or the token lookup itself breaks. All later
// outcomes, bad ones included, are a ServiceResult with success set and, when it is false, an
// error text for the user. The arguments are taken by value because the coroutine still needs them
// after its suspensions.
QCoro::Task<Result<ServiceResult>> AuthService::updateProfile(QString username, QString email,
                                                             std::optional<QString> name)
{
    logLine(text("Attempting to update user profile for: ") + username);
    // An empty name counts as not given: the request then has no "name" key, and the stored name
    // comes from the answer or the username.
    if (name && name->isEmpty())
        name.reset();

    const auto online = co_await isOnline();
    if (!online)
        co_return Failure{online.error()};
    // Shared by the failing exits below, which only add their error text. The offline exit builds
    // its own result because its status differs.
    ServiceResult failed;
    failed.success = false;
    failed.status = outcome::kFailed;
    if (!*online) {
        ServiceResult offline;
        offline.success = false;
        offline.status = outcome::kOffline;
        offline.error = text("You are offline. Please connect to the internet to update your profile.");
        co_return offline;
    }
    const auto token = co_await getAccessToken();
    if (!token)
        co_return Failure{token.error()};
    // The lookup worked but holds no token, which means nobody is logged in; a broken lookup has
    // already returned above.
    if (!*token) {
        failed.error = text("You must be logged in to update your profile.");
        co_return failed;
    }
    // A device account made offline exists on this device alone: the backend
    // has nothing to update and the rewrite would have no row to replace.
    const std::optional<UserProfile> current = co_await getCurrentUser();
    if (!current) {
        failed.error = text("Your account is not set up online yet. Connect this device to the internet and "
                            "restart the app once, then update your profile.");
        co_return failed;
    }

    QList<std::pair<QString, QJsonValue>> fields;
    fields << std::pair<QString, QJsonValue>(text("username"), username)
           << std::pair<QString, QJsonValue>(text("email"), email);
    if (name)
        fields << std::pair<QString, QJsonValue>(text("name"), *name);
    const QByteArray body = jsonObjectText(fields);
    logLine(text("Update request body: ") + QString::fromUtf8(body));
    logLine(text("Update URL: ") + baseUrl + text("/v1/auth/user"));

    HttpRequest request;
    request.method = "PUT";
    request.url = endpointUrl(baseUrl, text("/v1/auth/user"));
    request.headers.insert(text("Content-Type"), text("application/json"));
    request.headers.insert(text("Authorization"), text("Bearer ") + **token);
    request.body = body;
    request.timeout = kUpdateProfileTimeout;
    const HttpResponse response = co_await sendHttp(request);

    // Stays empty as long as nothing went wrong. A text set here skips the remaining steps and
    // reaches the shared exit at the end, while refusals with their own message return directly.
    QString error;
    if (!response.answered()) {
        error = response.error;
    } else {
        logLine(text("Update response status: ") + QString::number(response.status));
        // The body carries personal data and the account's remember token:
        // its size is enough to follow what happened.
        logLine(text("Update response body length: ") + QString::number(response.body.size()));
        if (response.status == 200) {
            const auto object = decodeJsonObject(response.body);
            if (!object) {
                error = object.error();
            } else {
                // A "user" of the wrong type is an error, but a missing or null one is accepted
                // and the profile is fetched separately.
                const auto userObject = optionalObject(*object, text("user"));
                std::optional<UserProfile> user;
                if (!userObject) {
                    error = userObject.error();
                } else if (*userObject) {
                    auto parsed = parseUserProfile(**userObject, ProfileKeys::AccountAndDevice);
                    if (!parsed)
                        error = parsed.error();
                    else
                        user = std::move(parsed).value();
                } else {
                    // The update has already been accepted at this point; this second request only
                    // obtains the profile to store.
                    user = co_await fetchUser(**token);
                }
                // Reached without an error text only when fetchUser gave none, since a parse
                // problem fills error instead.
                if (error.isEmpty() && !user) {
                    failed.error = text("Update failed. Please try again.");
                    co_return failed;
                }
                const auto ownDeviceId = co_await getDeviceId();
                // An earlier error is kept, so the first cause is the one reported.
                if (error.isEmpty() && !ownDeviceId)
                    error = ownDeviceId.error();
                // With error still empty, the profile and the device identifier are both present,
                // which makes the dereferences below valid.
                if (error.isEmpty()) {
                    const LocalAccountFields fields =
                        profileUpdateFields(*user, *current, username, email, name, *ownDeviceId);
                    if (!co_await saveLocalAccount(fields)) {
                        // The transaction kept the old row; saying "saved" would
                        // leave the page showing values the device does not hold.
                        failed.error = text("Your profile was updated online, but this device could not store it. "
                                            "Please try again.");
                        co_return failed;
                    }
                    logLine(text("Profile updated successfully"));
                    ServiceResult saved;
                    saved.success = true;
                    saved.status = outcome::kSuccess;
                    saved.message = text("Profile updated successfully!");
                    // The caller gets the profile as the backend sent it, without the values that
                    // were filled in from the old row.
                    saved.user = *user;
                    co_return saved;
                }
            }
        } else if (response.status == 422) {
            const auto object = decodeJsonObject(response.body);
            // Both branches must have the same type, so the decoding failure is wrapped in a
            // Result<QString>. An unreadable 422 body then takes the same path as unusable
            // validation messages.
            const auto message = object ? validationMessage(*object) : Result<QString>(Failure{object.error()});
            if (!message) {
                error = message.error();
            } else {
                failed.error = *message;
                co_return failed;
            }
        } else {
            failed.error = text("Update failed. Please try again.");
            co_return failed;
        }
    }
    // Transport failures, undecodable answers and a failed device identifier lookup all end here,
    // with the detail both logged and shown.
    logLine(text("Update profile error: ") + error);
    failed.error = text("Network error: ") + error;
    co_return failed;
}

} // namespace tavimo::account
