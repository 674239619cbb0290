#include "account/device_identity.h"

#include <QUuid>

namespace tavimo::account {
namespace {
QString &preferencesFile()
{
    static QString path;
    return path;
}

const QString kDeviceIdKey = QStringLiteral("device_id");
} // namespace

std::unique_ptr<QSettings> openPreferences()
{
    if (!preferencesFile().isEmpty())
        return std::make_unique<QSettings>(preferencesFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

void setPreferencesFile(const QString &path)
{
    preferencesFile() = path;
}

Result<QString> getDeviceId()
{
    const auto preferences = openPreferences();
    if (preferences->status() != QSettings::NoError)
        return Failure{QString::fromUtf8("cannot read the preference store ") + preferences->fileName()};
    const QVariant stored = preferences->value(kDeviceIdKey);
    if (stored.isValid())
        return stored.toString();

    const QString deviceId = QStringLiteral("DEV-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    preferences->setValue(kDeviceIdKey, deviceId);
    preferences->sync();
    if (preferences->status() != QSettings::NoError)
        return Failure{QString::fromUtf8("cannot write the preference store ") + preferences->fileName()};
    return deviceId;
}

QString maskedDeviceId(const QString &deviceId)
{
    // A short text would be shown nearly whole by its last four characters.
    if (deviceId.size() <= 8)
        return QString::fromUtf8("…");
    return QString::fromUtf8("…") + deviceId.right(4);
}

} // namespace tavimo::account
