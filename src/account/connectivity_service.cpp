/*
 * Mirrors the platform's connection state in a flag and a signal. `init` runs one check, which
 * also picks the connectivity object, and then subscribes to that object. The first check and
 * later changes both pass through `updateConnectionStatus`.
 */
#include "account/connectivity_service.h"

#include "platform/logging.h"

namespace tavimo::account {

ConnectivityService &ConnectivityService::instance()
{
    static ConnectivityService *service = new ConnectivityService;
    return *service;
}

QCoro::Task<Status> ConnectivityService::init()
{
    const Status checked = co_await checkInitialConnectivity();
    if (!checked)
        co_return checked;
    // Drops the subscription of an earlier `init`, or each change would be handled twice.
    QObject::disconnect(m_subscription);
    m_subscription = connect(m_connectivity.get(), &Connectivity::connectivityChanged, this,
                             &ConnectivityService::updateConnectionStatus);
    m_following = true;
    co_return success();
}

QCoro::Task<Status> ConnectivityService::checkInitialConnectivity()
{
    m_connectivity = sharedConnectivity();
    // This copy keeps the object alive through the wait even if `reset` clears the member.
    const std::shared_ptr<Connectivity> checker = m_connectivity;
    const auto kinds = co_await checker->checkConnectivity();
    if (!kinds)
        co_return Failure{kinds.error()};
    updateConnectionStatus(*kinds);
    co_return success();
}

void ConnectivityService::updateConnectionStatus(const ConnectionKinds &kinds)
{
    // Set before the signal, so listeners that ask `isOnline` see the new state.
    m_isOnline = kindsAreOnline(kinds);
    emit statusChanged(kinds);
    logLine(QString::fromUtf8("📱 Connection: ") + (m_isOnline ? QString::fromUtf8("ONLINE") : QString::fromUtf8("OFFLINE")));
    logLine(QString::fromUtf8("   Types: ") + kinds.join(QString::fromUtf8(", ")));
}

void ConnectivityService::reset()
{
    QObject::disconnect(m_subscription);
    m_connectivity.reset();
    m_isOnline = false;
    m_following = false;
}

} // namespace tavimo::account
