#pragma once

#include "account/connectivity.h"

#include <QObject>

#include <memory>

namespace tavimo::account {

// Follows the platform's connection changes for the life of the process,
// keeps an online flag, re-broadcasts every reported list and logs it.
// Nothing decides online or offline by it: the backend calls ask the
// platform afresh (`AuthService.isOnline`, `isConnected`).
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    static ConnectivityService &instance();

    // Checks once, then follows every change. Fails, without following
    // anything, when the first check fails.
    QCoro::Task<Status> init();
    QCoro::Task<Status> checkInitialConnectivity();
    void updateConnectionStatus(const ConnectionKinds &kinds);

    bool isOnline() const { return m_isOnline; }
    bool isFollowing() const { return m_following; }

    // Tests: forget the flag and the subscription.
    void reset();

signals:
    // The re-broadcast of each list; a list nobody listens to is dropped.
    void statusChanged(const tavimo::account::ConnectionKinds &kinds);

private:
    ConnectivityService() = default;

    std::shared_ptr<Connectivity> m_connectivity;
    QMetaObject::Connection m_subscription;
    bool m_isOnline = false;
    bool m_following = false;
};

} // namespace tavimo::account
