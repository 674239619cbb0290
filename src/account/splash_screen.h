#pragma once

#include "account/auth_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QLabel;

namespace tavimo::account {

// The first screen: a logo page that runs the device account bootstrap until
// the device has an account, then leaves the home dashboard as the only
// screen. It has no buttons and no time limit; a failed attempt is retried
// after a pause, without end.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstWait{800};
    static constexpr std::chrono::milliseconds kRetryWait{3000};
    static constexpr const char *kLogoResource = ":/assets/images/logo.png";
    static constexpr const char *kHomeRoute = "/home";

    explicit SplashScreen(QWidget *parent = nullptr);

    QString statusText() const;
    int attempts() const { return m_attempts; }

    // Tests run the waits faster: every wait is multiplied by this factor.
    static void setTimeScale(double scale);

private:
    static QCoro::Task<void> initializeAccount(QPointer<SplashScreen> self);
    static QCoro::Task<void> backOffAndRetry(QPointer<SplashScreen> self);
    void setStatus(const QString &text);
    void showConnectionHint();
    void goHome();
    QWidget *buildLogo();
    QWidget *buildLogoFallback();

    AuthService m_auth;
    QLabel *m_status = nullptr;
    QWidget *m_hintRow = nullptr;
    int m_attempts = 0;
};

} // namespace tavimo::account
