#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tavimo::account {

// Connection kinds as the connectivity check names them: "wifi", "ethernet",
// "mobile", "vpn", "bluetooth", "satellite", "other" and "none".
using ConnectionKinds = QStringList;

// Online when the list does not hold the kind "none" (an empty list is online).
bool kindsAreOnline(const ConnectionKinds &kinds);

// The platform's connectivity: a check answered afresh at every call, and a
// signal for every change the platform reports.
class Connectivity : public QObject {
    Q_OBJECT
public:
    virtual QCoro::Task<Result<ConnectionKinds>> checkConnectivity() = 0;

signals:
    void connectivityChanged(const tavimo::account::ConnectionKinds &kinds);
};

// QNetworkInformation. When no backend of it can be loaded (no network
// manager on the machine) the check answers "other": unknown counts as
// online and the backend call itself decides.
class SystemConnectivity final : public Connectivity {
    Q_OBJECT
public:
    SystemConnectivity();
    QCoro::Task<Result<ConnectionKinds>> checkConnectivity() override;
    ConnectionKinds currentKinds() const;

private:
    bool m_loaded = false;
};

// The process's one connectivity object, made on first use.
Connectivity &connectivity();
std::shared_ptr<Connectivity> sharedConnectivity();
// Installs the process-wide connectivity; nullptr restores the system one.
void setConnectivity(std::shared_ptr<Connectivity> connectivity);

// The online check of the community and study-material screens: the same
// rule as `AuthService.isOnline`.
QCoro::Task<Result<bool>> isConnected();

} // namespace tavimo::account
