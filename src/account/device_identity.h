#pragma once

#include "platform/result.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace tavimo::account {

// The per-user preference store: QSettings in the user's configuration
// folder, or the file a test put in its place.
std::unique_ptr<QSettings> openPreferences();
// Tests: keep preferences in this INI file; an empty path restores the default.
void setPreferencesFile(const QString &path);

// The device identifier under `device_id`: "DEV-" and a version 4 UUID, made
// and stored on first demand; a stored value is answered unchanged. Fails
// when the preference store cannot be read or written.
Result<QString> getDeviceId();

// The identifier as it may appear in a log: it works as the device's
// password, so only its last four characters are shown.
QString maskedDeviceId(const QString &deviceId);

} // namespace tavimo::account
