/*
 * Reduces the platform's network state to a list of connection kinds, and that list to online or
 * offline. One shared object, made on demand or installed by a caller, answers the checks. In the
 * system object, platform signals and direct checks go through the same `currentKinds`, so both
 * give the same answer for the same state.
 */
#include "account/connectivity.h"

#include <QNetworkInformation>

namespace tavimo::account {
namespace {
// A function-local static, returned by reference so that reading, lazy creation and replacement
// work on the same pointer.
std::shared_ptr<Connectivity> &installed()
{
    static std::shared_ptr<Connectivity> c;
    return c;
}

QString mediumName(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("mobile");
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Bluetooth:
        return QStringLiteral("bluetooth");
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return QStringLiteral("other");
}
} // namespace

bool kindsAreOnline(const ConnectionKinds &kinds)
{
    return !kinds.contains(QStringLiteral("none"));
}

SystemConnectivity::SystemConnectivity()
{
    // Only one backend can be loaded per process. The network manager's
    // backend knows the medium; the others at least know reachability.
    m_loaded = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!m_loaded)
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    // Both signals rebuild the whole list, since the answer depends on reachability and medium
    // together.
    const auto report = [this] { emit connectivityChanged(currentKinds()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
}

// Reachability is judged before the medium: Disconnected with WiFi gives "none" and is offline,
// Site with WiFi gives "wifi" and is online.
ConnectionKinds SystemConnectivity::currentKinds() const
{
    const QNetworkInformation *info = m_loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return {QStringLiteral("other")};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {QStringLiteral("none")};
    case QNetworkInformation::Reachability::Unknown:
        return {QStringLiteral("other")};
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return {mediumName(info->transportMedium())};
}

QCoro::Task<Result<ConnectionKinds>> SystemConnectivity::checkConnectivity()
{
    co_return currentKinds();
}

std::shared_ptr<Connectivity> sharedConnectivity()
{
    // Also true after nullptr was installed, which is how the system object comes back.
    if (!installed())
        installed() = std::make_shared<SystemConnectivity>();
    return installed();
}

// The reference lasts only while the object is kept alive; code that waits should hold
// `sharedConnectivity` instead.
Connectivity &connectivity()
{
    return *sharedConnectivity();
}

void setConnectivity(std::shared_ptr<Connectivity> c)
{
    installed() = std::move(c);
}

QCoro::Task<Result<bool>> isConnected()
{
    // Held for the whole wait, so a replacement cannot pull it away mid-check.
    const std::shared_ptr<Connectivity> checker = sharedConnectivity();
    const auto kinds = co_await checker->checkConnectivity();
    if (!kinds)
        co_return Failure{kinds.error()};
    co_return kindsAreOnline(*kinds);
}

} // namespace tavimo::account
