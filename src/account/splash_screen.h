#pragma once

#include "account/auth_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;

namespace tavimo::account {

// The first screen: a logo page that runs the device account bootstrap until
// the device has an account and the store takes writes, then leaves the
// home dashboard as the only screen. It has no buttons and no time limit; a
// failed attempt is retried after a growing pause, without end. Its hint
// names the cause of the failures where the user can act on it (a locked or
// missing keyring, a folder or file that cannot be written, a full disk),
// else the connection.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstWait{800};
    // The pause after the first failed attempt; it doubles with every further
    // failure, up to kMaxRetryWait, so that a cause that lasts (a locked
    // keyring, a read-only folder) is not hammered every few seconds.
    static constexpr std::chrono::milliseconds kRetryWait{3000};
    static constexpr std::chrono::milliseconds kMaxRetryWait{60000};
    static std::chrono::milliseconds retryWait(int failures);

    static constexpr const char *kConnectionHint = "Please check your connection";
    static constexpr const char *kKeyringLockedHint = "Your keyring is locked: unlock it to continue";
    static constexpr const char *kKeyringUnavailableHint = "No keyring service is available to keep your data safe";
    static constexpr const char *kFolderNotWritableHint = "The data folder is not writable: ";
    static constexpr const char *kDiskFullHint = "The disk holding the data folder is full: ";
    static constexpr const char *kLogoResource = ":/assets/images/logo.png";
    static constexpr const char *kHomeRoute = "/home";

    explicit SplashScreen(QWidget *parent = nullptr);

    QString statusText() const;
    QString hintText() const;
    int attempts() const { return m_attempts; }

    // Tests run the waits faster: every wait is multiplied by this factor.
    static void setTimeScale(double scale);

private:
    static QCoro::Task<void> initializeAccount(QPointer<SplashScreen> self);
    static QCoro::Task<void> backOffAndRetry(QPointer<SplashScreen> self);
    void setStatus(const QString &text);
    void showHint(const QString &text);
    void goHome();
    QWidget *buildLogo();
    QWidget *buildLogoFallback();

    AuthService m_auth;
    QLabel *m_status = nullptr;
    QWidget *m_hintRow = nullptr;
    QLabel *m_hint = nullptr;
    int m_attempts = 0;
    int m_failures = 0;
    bool m_deviceIdFailed = false;
    // Why the store refused the latest attempt's trial write, if it did.
    std::optional<Failure> m_writeFailure;
    FailureCause m_deviceIdCause = FailureCause::Unspecified;
};

} // namespace tavimo::account
