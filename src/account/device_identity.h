#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QSettings>
#include <QString>

#include <memory>

namespace tavimo::account {

// The per-user preference store: QSettings in the user's configuration
// folder, or the file a test put in its place.
std::unique_ptr<QSettings> openPreferences();
// Tests: keep preferences in this INI file; an empty path restores the default.
void setPreferencesFile(const QString &path);

// The device identifier under `device_id` in the protected key store: "DEV-"
// and a version 4 UUID, made and stored on first demand; a stored value is
// answered unchanged. It alone signs the device in, so it is kept beside the
// database key rather than in the preference file; an identifier that an
// earlier version left in the preference file is moved to the key store on
// first demand and removed from the file. Fails when the key store fails, or
// when the preference file cannot be read while the key store holds none.
QCoro::Task<Result<QString>> getDeviceId();

// The identifier as it may appear in a log: it works as the device's
// password, so only its last four characters are shown.
QString maskedDeviceId(const QString &deviceId);

} // namespace tavimo::account
