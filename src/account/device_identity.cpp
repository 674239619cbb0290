#include "account/device_identity.h"

#include "platform/key_store.h"
#include "platform/logging.h"

#include <QCoroSignal>
#include <QObject>
#include <QUuid>

namespace tavimo::account {
namespace {
QString &preferencesFile()
{
    static QString path;
    return path;
}

const QString kDeviceIdKey = QStringLiteral("device_id");

// Lets one look-up at a time make or move the identifier: two at once on a
// fresh installation would each make one, and the device would end with
// two accounts.
class DeviceIdTurn final : public QObject {
    Q_OBJECT
public:
    bool taken = false;
signals:
    void released();
};

DeviceIdTurn &turn()
{
    static DeviceIdTurn t;
    return t;
}

Failure keyStoreFailure(const QString &what, const QString &error, KeyStoreTrouble trouble)
{
    return Failure{what + error, 0, failureCause(trouble)};
}

// The identifier as earlier versions kept it, in the preference file; none
// when it is not there. Fails when the file cannot be read, because a
// device that has an identifier there must never be given a second one.
Result<std::optional<QString>> identifierInPreferences()
{
    const auto preferences = openPreferences();
    if (preferences->status() != QSettings::NoError)
        return Failure{QString::fromUtf8("cannot read the preference store ") + preferences->fileName()};
    const QVariant stored = preferences->value(kDeviceIdKey);
    if (!stored.isValid())
        return std::optional<QString>();
    return std::optional<QString>(stored.toString());
}

// Drops the copy left in the preference file once the key store holds the
// identifier. A failure leaves it there for the next start to remove.
void removeFromPreferences()
{
    const auto preferences = openPreferences();
    if (preferences->status() != QSettings::NoError || !preferences->contains(kDeviceIdKey))
        return;
    preferences->remove(kDeviceIdKey);
    preferences->sync();
    if (preferences->status() != QSettings::NoError)
        logLine(QString::fromUtf8("Could not remove the device id from the preference store ") + preferences->fileName());
}

QCoro::Task<Result<QString>> readOrMakeDeviceId()
{
    const KeyStoreRead read = co_await keyStore().read(kDeviceIdKey);
    if (read.failed())
        co_return keyStoreFailure(QString::fromUtf8("could not read the device id from the key store: "), read.error,
                                  read.trouble);
    if (read.found()) {
        removeFromPreferences();
        co_return read.value;
    }

    const auto earlier = identifierInPreferences();
    if (!earlier)
        co_return earlier.failure();
    const QString deviceId = earlier->has_value()
                                 ? **earlier
                                 : QStringLiteral("DEV-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const KeyStoreWrite written = co_await keyStore().write(kDeviceIdKey, deviceId);
    if (!written.ok)
        co_return keyStoreFailure(QString::fromUtf8("could not store the device id in the key store: "), written.error,
                                  written.trouble);
    if (earlier->has_value()) {
        logLine(QString::fromUtf8("Device id moved from the preference store to the key store"));
        removeFromPreferences();
    }
    co_return deviceId;
}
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

QCoro::Task<Result<QString>> getDeviceId()
{
    DeviceIdTurn &gate = turn();
    while (gate.taken)
        co_await qCoro(&gate, &DeviceIdTurn::released);
    gate.taken = true;
    const Result<QString> deviceId = co_await readOrMakeDeviceId();
    gate.taken = false;
    emit gate.released();
    co_return deviceId;
}

QString maskedDeviceId(const QString &deviceId)
{
    // A short text would be shown nearly whole by its last four characters.
    if (deviceId.size() <= 8)
        return QString::fromUtf8("…");
    return QString::fromUtf8("…") + deviceId.right(4);
}

} // namespace tavimo::account

#include "device_identity.moc"
