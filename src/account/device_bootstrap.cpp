/*
 * Gives a device an account without asking the user for anything. `ensureDeviceAccount` decides
 * the path: an existing local user is kept and, when online, refreshed; otherwise it tries login,
 * then registration, then a purely local account, or goes straight to the local one when offline.
 * The login and the refresh share `requestDeviceLogin`, which stores a received token before it
 * fetches a profile with it. Each path that obtains or makes up an account turns it into
 * `LocalAccountFields` and hands them to `saveLocalAccount`.
 */
#include "account/auth_service.h"

#include "account/account_settings.h"
#include "account/device_identity.h"
#include "account/json_fields.h"
#include "platform/clock.h"
#include "platform/logging.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace tavimo::account {
namespace {
const QString kEmpty = QString::fromUtf8("");

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The device-login and re-login columns of the local row.
LocalAccountFields loginFields(const UserProfile &user, const QString &deviceId)
{
    // `username` and `email` are plain texts, so a missing one becomes empty. The optional fields
    // pass an absent value on as none, which leaves the choice of the column's default to
    // `saveLocalAccount`.
    LocalAccountFields f;
    f.username = profileText(user, text("username")).value_or(kEmpty);
    f.email = profileText(user, text("email")).value_or(kEmpty);
    f.deviceId = deviceId;
    f.id = profileInteger(user, text("id"));
    f.uuid = profileText(user, text("uuid"));
    f.name = profileText(user, text("name"));
    f.firstName = profileText(user, text("first_name"));
    f.lastName = profileText(user, text("last_name"));
    f.phone = profileText(user, text("phone"));
    f.schoolId = profileInteger(user, text("school_id"));
    f.isActive = profileInteger(user, text("is_active"));
    f.emailVerifiedAt = profileText(user, text("email_verified_at"));
    f.rememberToken = profileText(user, text("remember_token"));
    f.lastLoginIp = profileText(user, text("last_login_ip"));
    f.lastLoginAt = profileText(user, text("last_login_at"));
    f.avatar = profileText(user, text("avatar"));
    f.password = kEmpty;
    f.lastSeen = nowIsoLocal();
    f.isOnline = 1;
    f.synced = 1;
    return f;
}

// A registration answer without `user` carries the account in flat keys.
Result<UserProfile> userFromFlatKeys(const QJsonObject &body, const QString &deviceId, const QString &username,
                                     const QString &email, const QString &name)
{
    // One failed read gives up the whole profile, so no half-filled account is returned. A failure
    // and an absent value are kept apart: only the absent one gets a replacement, which differs by
    // group below.
    UserProfile user;
    const auto id = optionalInteger(body, text("user_id"));
    if (!id)
        return Failure{id.error()};
    user.insert(text("id"), id->has_value() ? QVariant(**id) : QVariant());
    for (const char *key : {"uuid", "first_name", "last_name", "phone"}) {
        const auto value = optionalText(body, text(key));
        if (!value)
            return Failure{value.error()};
        user.insert(text(key), value->value_or(kEmpty));
    }
    // Each pair is a key and its fallback: an answer without `is_active` gives 1, one without
    // `school_id` gives 0.
    for (const auto &[key, fallback] : {std::pair{"school_id", 0}, std::pair{"is_active", 1}}) {
        const auto value = optionalInteger(body, text(key));
        if (!value)
            return Failure{value.error()};
        user.insert(text(key), value->value_or(fallback));
    }
    for (const char *key : {"email_verified_at", "remember_token", "last_login_ip", "last_login_at"}) {
        const auto value = optionalText(body, text(key));
        if (!value)
            return Failure{value.error()};
        user.insert(text(key), value->has_value() ? QVariant(**value) : QVariant());
    }
    // From here on the values do not come from the answer: the flat form is not searched for a
    // username, email or name, and those sent with the registration are used.
    user.insert(text("username"), username);
    user.insert(text("email"), email);
    user.insert(text("name"), name);
    user.insert(text("avatar"), kEmpty);
    user.insert(text("device_id"), deviceId);
    user.insert(text("is_online"), 1);
    user.insert(text("last_seen"), nowIsoLocal());
    return user;
}

// Either part may be missing. Login needs at least one of them; registration also accepts neither
// and then reads the flat keys, without storing a token.
struct DeviceAuthResponse {
    std::optional<QString> access;
    std::optional<QJsonObject> user;
};

// `object` receives the whole decoded answer for callers that need further keys. It is written
// only after both parts were read, so a failure leaves it as it was.
Result<DeviceAuthResponse> decodeDeviceAuthResponse(const QByteArray &body, QJsonObject *object)
{
    auto decoded = decodeJsonObject(body);
    if (!decoded)
        return Failure{decoded.error()};
    const auto access = optionalText(*decoded, text("access"));
    if (!access)
        return Failure{access.error()};
    const auto user = optionalObject(*decoded, text("user"));
    if (!user)
        return Failure{user.error()};
    *object = *decoded;
    return DeviceAuthResponse{*access, *user};
}
} // namespace

// The word is drawn anew at each call, so the same device can get different names. Callers
// generate once and build the email and display name from that value.
QString AuthService::generateUsername(const QString &deviceId)
{
    static const QStringList words = {text("student"), text("learner"), text("scholar"), text("genius"),
                                      text("brain"),   text("smart"),   text("bright"),  text("star")};
    // The dashes go first so that they do not count towards the eight characters: "12AB-34CD-56EF"
    // becomes "12ab34cd56ef" and then "34cd56ef", giving for instance "star34cd56ef". A shorter id
    // is used whole.
    QString suffix = QString(deviceId).remove(QLatin1Char('-')).toLower();
    if (suffix.size() > 8)
        suffix = suffix.right(8);
    return words.at(QRandomGenerator::global()->bounded(int(words.size()))) + suffix;
}

QString AuthService::generateEmail(const QString &username)
{
    return username + QLatin1Char('@') + accountEmailDomain();
}

QString AuthService::generateDisplayName(const QString &username)
{
    // Takes the ASCII letters up to the first other character: "star34cd56ef" gives "star" and
    // then "Star User". A name that starts with a digit, or an empty one, has no match and gets
    // the fixed text.
    static const QRegularExpression leadingLetters(text("^([a-zA-Z]+)"));
    const auto match = leadingLetters.match(username);
    if (!match.hasMatch())
        return text("Quillora User");
    const QString word = match.captured(1);
    return word.left(1).toUpper() + word.mid(1) + text(" User");
}

// Has three outcomes that callers must tell apart: a Failure for a transport, decoding or storage
// error; an answer with another status than 200 and no user; and status 200, where the user may
// still be none because `fetchUser` gave none.
QCoro::Task<Result<AuthService::LoginAnswer>> AuthService::requestDeviceLogin(QString deviceId, bool logStatus)
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpointUrl(baseUrl, text("/v1/auth/device-login"));
    request.headers.insert(text("Content-Type"), text("application/json"));
    QList<std::pair<QString, QJsonValue>> body;
    body << std::pair<QString, QJsonValue>(text("device_id"), deviceId);
    request.body = jsonObjectText(body);
    // The device id is all this request authenticates with, so the body itself is the credential.
    request.bodyCarriesCredentials = true;
    request.timeout = kDeviceLoginTimeout;

    const HttpResponse response = co_await sendHttp(request);
    if (!response.answered())
        co_return Failure{response.error};
    if (logStatus)
        logLine(text("Device login response: ") + QString::number(response.status));
    // A refusal by status is an answer, not a Failure. Its body is not decoded, and a token stored
    // earlier stays untouched.
    if (response.status != 200)
        co_return LoginAnswer{response.status, std::nullopt};

    QJsonObject object;
    const auto decoded = decodeDeviceAuthResponse(response.body, &object);
    if (!decoded)
        co_return Failure{decoded.error()};
    if (!decoded->user && !decoded->access)
        co_return Failure{text("the answer carries neither user nor access")};
    std::optional<UserProfile> user;
    // The profile is parsed before the token is stored, so a malformed one ends the login without
    // replacing the stored token.
    if (decoded->user) {
        auto parsed = parseUserProfile(*decoded->user);
        if (!parsed)
            co_return Failure{parsed.error()};
        user = std::move(parsed).value();
    }
    if (decoded->access) {
        const Status stored = co_await saveAccessToken(*decoded->access);
        if (!stored)
            co_return Failure{stored.error()};
    }
    // Having no user here means that `access` holds a value, as an answer with neither was turned
    // away above, so it can be dereferenced.
    if (!user)
        user = co_await fetchUser(*decoded->access);
    co_return LoginAnswer{response.status, user};
}

QCoro::Task<ServiceResult> AuthService::deviceLogin(QString deviceId)
{
    logLine(text("Attempting device login for: ") + maskedDeviceId(deviceId));
    ServiceResult failed;
    failed.status = outcome::kFailed;

    const auto answer = co_await requestDeviceLogin(deviceId, true);
    if (!answer) {
        logLine(text("Device login error: ") + answer.error());
        failed.error = answer.error();
        co_return failed;
    }
    if (answer->status != 200 || !answer->user)
        co_return failed;
    const UserProfile user = *answer->user;
    // The login counts only once the row is stored. By then a token from the answer is already in
    // the key store, and it stays there if this fails.
    if (!co_await saveLocalAccount(loginFields(user, deviceId)))
        co_return failed;
    logLine(text("Device login successful for: ") + profileText(user, text("username")).value_or(kEmpty));
    ServiceResult result;
    result.status = outcome::kOnline;
    result.user = user;
    co_return result;
}

// Reports through `success` instead of `status`: `ensureDeviceAccount` asks only whether the
// refresh worked and keeps its own user either way.
QCoro::Task<ServiceResult> AuthService::syncUser(QString deviceId)
{
    logLine(text("Syncing user for device: ") + maskedDeviceId(deviceId));
    ServiceResult result;
    result.success = false;
    const auto answer = co_await requestDeviceLogin(deviceId, false);
    if (!answer) {
        logLine(text("Sync error: ") + answer.error());
        co_return result;
    }
    if (answer->status != 200 || !answer->user)
        co_return result;
    const UserProfile user = *answer->user;
    // The refreshed row is a bonus: the account is known to the backend
    // whether or not the local copy could be rewritten.
    co_await saveLocalAccount(loginFields(user, deviceId));
    logLine(text("User synced: ") + profileText(user, text("username")).value_or(kEmpty));
    result.success = true;
    co_return result;
}

QCoro::Task<ServiceResult> AuthService::registerDevice(QString deviceId)
{
    logLine(text("Registering device: ") + maskedDeviceId(deviceId));
    // Generated once and used for the request, the flat-key profile and the local row, so that all
    // three agree.
    const QString username = generateUsername(deviceId);
    const QString email = generateEmail(username);
    const QString name = generateDisplayName(username);
    logLine(text("Generated account - Username: ") + username + text(", Email: ") + email);

    ServiceResult failed;
    failed.status = outcome::kFailed;
    // The text for failures that bring none of their own: an unexpected status or a row that could
    // not be saved.
    failed.error = text("Registration failed");

    HttpRequest request;
    request.method = "POST";
    request.url = endpointUrl(baseUrl, text("/v1/auth/device-register"));
    request.headers.insert(text("Content-Type"), text("application/json"));
    QList<std::pair<QString, QJsonValue>> body;
    body << std::pair<QString, QJsonValue>(text("device_id"), deviceId)
         << std::pair<QString, QJsonValue>(text("username"), username)
         << std::pair<QString, QJsonValue>(text("email"), email) << std::pair<QString, QJsonValue>(text("name"), name);
    request.body = jsonObjectText(body);
    request.bodyCarriesCredentials = true;
    request.timeout = kDeviceRegisterTimeout;

    const HttpResponse response = co_await sendHttp(request);
    QString error;
    std::optional<UserProfile> user;
    if (!response.answered()) {
        error = response.error;
    } else {
        logLine(text("Device register response: ") + QString::number(response.status));
        if (response.status != 200 && response.status != 201)
            co_return failed;
        QJsonObject object;
        const auto decoded = decodeDeviceAuthResponse(response.body, &object);
        if (!decoded) {
            error = decoded.error();
        } else {
            auto parsed = decoded->user ? parseUserProfile(*decoded->user)
                                        : userFromFlatKeys(object, deviceId, username, email, name);
            if (!parsed) {
                error = parsed.error();
            } else {
                user = std::move(parsed).value();
                // A registration without a token goes on; a token that came but could not be
                // stored fails it, before any local row is written.
                if (decoded->access) {
                    if (const Status stored = co_await saveAccessToken(*decoded->access); !stored)
                        error = stored.error();
                }
            }
        }
    }
    // An empty `error` is what lets the code go on to dereference `user`, so a failing path above
    // must leave a text in it or return.
    if (!error.isEmpty()) {
        logLine(text("Device registration error: ") + error);
        failed.error = error;
        co_return failed;
    }

    // Unlike `loginFields`, the row takes username, email and name from what was sent, while the
    // returned user is the parsed profile.
    LocalAccountFields f;
    f.username = username;
    f.email = email;
    f.name = name;
    f.deviceId = deviceId;
    f.id = profileInteger(*user, text("id"));
    f.uuid = profileText(*user, text("uuid"));
    f.firstName = profileText(*user, text("first_name"));
    f.lastName = profileText(*user, text("last_name"));
    f.phone = profileText(*user, text("phone"));
    f.schoolId = profileInteger(*user, text("school_id"));
    f.isActive = profileInteger(*user, text("is_active"));
    f.emailVerifiedAt = profileText(*user, text("email_verified_at"));
    f.rememberToken = profileText(*user, text("remember_token"));
    f.lastLoginIp = profileText(*user, text("last_login_ip"));
    f.lastLoginAt = profileText(*user, text("last_login_at"));
    f.avatar = kEmpty;
    f.password = kEmpty;
    f.lastSeen = nowIsoLocal();
    f.isOnline = 1;
    f.synced = 1;
    if (!co_await saveLocalAccount(f))
        co_return failed;
    logLine(text("Device registered: ") + username);
    ServiceResult result;
    result.status = outcome::kAccountCreated;
    result.user = user;
    co_return result;
}

QCoro::Task<ServiceResult> AuthService::createOfflineAccount(QString deviceId)
{
    logLine(text("📱 Creating offline account for device: ") + maskedDeviceId(deviceId));
    const QString username = generateUsername(deviceId);
    const QString email = generateEmail(username);
    logLine(text("Generated account - Username: ") + username + text(", Email: ") + email);

    // No backend has assigned an `id` or `uuid` yet, so these and the personal columns stay none
    // and get their defaults.
    LocalAccountFields f;
    f.username = username;
    f.email = email;
    f.name = generateDisplayName(username);
    f.deviceId = deviceId;
    f.avatar = kEmpty;
    f.password = kEmpty;
    f.isActive = 1;
    f.isOnline = 0;
    f.synced = 0;
    f.lastSeen = nowIsoLocal();
    ServiceResult result;
    if (!co_await saveLocalAccount(f)) {
        result.success = false;
        result.error = text("Failed to save local account");
        co_return result;
    }
    const std::optional<UserProfile> current = co_await getCurrentUser();
    logLine(text("Offline account created: ") + username);
    result.success = true;
    result.status = outcome::kOfflineAccountCreated;
    result.user = current;
    co_return result;
}

QCoro::Task<Result<ServiceResult>> AuthService::ensureDeviceAccount(QString deviceId)
{
    logLine(text("Creating/syncing account for device: ") + maskedDeviceId(deviceId));
    const std::optional<UserProfile> current = co_await getCurrentUser();

    if (current) {
        logLine(text("Local user already exists: ") + profileText(*current, text("username")).value_or(kEmpty));
        // A check that fails is passed on as a Failure even though a local user exists; it is not
        // taken for being offline.
        const auto online = co_await isOnline();
        if (!online)
            co_return Failure{online.error()};
        ServiceResult result;
        result.user = current;
        // The starting status; only a successful refresh turns it into synced. A failed refresh is
        // no error here, as the local user is still returned.
        result.status = outcome::kExists;
        if (*online) {
            const ServiceResult synced = co_await syncUser(deviceId);
            if (synced.succeeded())
                result.status = outcome::kSynced;
        }
        co_return result;
    }

    const auto online = co_await isOnline();
    if (!online)
        co_return Failure{online.error()};

    ServiceResult result;
    if (!*online) {
        logLine(text("📱 Offline mode - creating local account"));
        const ServiceResult offline = co_await createOfflineAccount(deviceId);
        if (offline.succeeded()) {
            result.status = outcome::kOfflineAccountCreated;
            result.user = offline.user;
        } else {
            result.status = outcome::kFailed;
            result.error = offline.error;
        }
        co_return result;
    }

    logLine(text("Online mode - attempting device login..."));
    const ServiceResult login = co_await deviceLogin(deviceId);
    // Any login result but online leads on to registration: a refused device, a network error or a
    // row that could not be saved.
    if (login.status == outcome::kOnline) {
        logLine(text("Device login successful"));
        result.status = outcome::kAccountReady;
        result.user = login.user;
        co_return result;
    }

    logLine(text("Device not found, registering new device..."));
    const ServiceResult registration = co_await registerDevice(deviceId);
    if (registration.status == outcome::kAccountCreated) {
        logLine(text("Device registered successfully"));
        result.status = outcome::kAccountReady;
        result.user = registration.user;
        co_return result;
    }

    logLine(text("Online registration failed, creating offline account as fallback"));
    // This draws a new username, independent of the one that the registration tried.
    const ServiceResult offline = co_await createOfflineAccount(deviceId);
    if (offline.succeeded()) {
        logLine(text("Offline account created. Will sync when online."));
        result.status = outcome::kOfflineAccountCreated;
        result.user = offline.user;
        co_return result;
    }
    logLine(text("Both device login and registration failed"));
    result.status = outcome::kFailed;
    // Reports why the registration failed, not why the local save did.
    result.error = registration.error;
    co_return result;
}

} // namespace tavimo::account
