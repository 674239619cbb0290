#include "account/splash_screen.h"

#include "account/device_identity.h"
#include "database/app_database.h"
#include "platform/logging.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/navigator.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cmath>

namespace tavimo::account {
namespace {
double timeScale = 1.0;

std::chrono::milliseconds scaled(std::chrono::milliseconds wait)
{
    return std::chrono::milliseconds(std::llround(double(wait.count()) * timeScale));
}

const QColor kPaleTint = ui::colors::kPurple100;
const QColor kDarkPurple = ui::colors::kPurple700;
const QColor kLightPurple = ui::colors::kPurple500;
const QColor kStatusText = ui::colors::kPurple900;

// The disc with a school icon (a mortarboard) that stands in for a missing logo.
class LogoFallback : public QWidget {
public:
    explicit LogoFallback(QWidget *parent) : QWidget(parent) { setFixedSize(180, 180); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaleTint);
        p.drawEllipse(rect());

        // The icon is drawn on a 24-unit grid and scaled to 100 pixels.
        QPainterPath cap;
        cap.moveTo(12, 3);
        cap.lineTo(1, 9);
        cap.lineTo(12, 15);
        cap.lineTo(21, 10.09);
        cap.lineTo(21, 17);
        cap.lineTo(23, 17);
        cap.lineTo(23, 9);
        cap.closeSubpath();
        cap.moveTo(5, 13.18);
        cap.lineTo(5, 17.18);
        cap.lineTo(12, 21);
        cap.lineTo(19, 17.18);
        cap.lineTo(19, 13.18);
        cap.lineTo(12, 17);
        cap.closeSubpath();
        const qreal size = 100;
        p.translate((width() - size) / 2, (height() - size) / 2);
        p.scale(size / 24, size / 24);
        p.setBrush(kDarkPurple);
        p.drawPath(cap);
    }
};
// Whether a file can be created in `folder` (made first when missing): the
// only sure test, since permissions, read-only mounts and a file standing in
// the folder's place all show only then.
bool isWritableFolder(const QString &folder)
{
    QDir().mkpath(folder);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    return probe.open();
}

QString notWritableHint(const QString &folder)
{
    return QString::fromLatin1(SplashScreen::kFolderNotWritableHint) + QDir::toNativeSeparators(folder);
}

// What the hint says after a failed attempt: a cause the user can act on
// where one is known, else the connection. `writeFailure` is the store's
// refusal of the trial write, when that is what failed.
QString failureHint(bool deviceIdFailed, FailureCause deviceIdCause, const std::optional<Failure> &writeFailure)
{
    FailureCause cause = deviceIdCause;
    if (const auto failure = db::AppDatabase::lastOpeningFailure(); failure && cause == FailureCause::Unspecified)
        cause = failure->cause;
    else if (writeFailure && cause == FailureCause::Unspecified)
        cause = writeFailure->cause;
    if (cause == FailureCause::KeyStoreLocked)
        return QString::fromLatin1(SplashScreen::kKeyringLockedHint);
    if (cause == FailureCause::KeyStoreUnavailable)
        return QString::fromLatin1(SplashScreen::kKeyringUnavailableHint);
    if (deviceIdFailed) {
        const QString preferences = QFileInfo(openPreferences()->fileName()).absolutePath();
        if (!isWritableFolder(preferences))
            return notWritableHint(preferences);
    }
    const QString file = db::AppDatabase::getDatabasePath();
    const QString data = QFileInfo(file).absolutePath();
    if (cause == FailureCause::DiskFull)
        return QString::fromLatin1(SplashScreen::kDiskFullHint) + QDir::toNativeSeparators(data);
    if (!isWritableFolder(data))
        return notWritableHint(data);
    // The folder takes new files, so the file itself refuses writes.
    if (cause == FailureCause::DataNotWritable)
        return notWritableHint(file);
    return QString::fromLatin1(SplashScreen::kConnectionHint);
}
} // namespace

std::chrono::milliseconds SplashScreen::retryWait(int failures)
{
    auto wait = kRetryWait;
    for (int i = 1; i < failures && wait < kMaxRetryWait; ++i)
        wait *= 2;
    return std::min(wait, kMaxRetryWait);
}

void SplashScreen::setTimeScale(double scale)
{
    timeScale = scale > 0 ? scale : 1.0;
}

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent), m_auth(apiBaseUrl())
{
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    auto *indicator = new ui::BusyIndicator(this, 36, 3, ui::colors::kPrimary);
    indicator->setObjectName(QStringLiteral("splashProgress"));

    m_status = new QLabel(QStringLiteral("Connecting..."), this);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 16px; "
                                           "padding: 8px 24px; font-size: 14px; font-weight: 500; }")
                                .arg(kPaleTint.name(), kStatusText.name()));

    m_hintRow = new QWidget(this);
    auto *hintLayout = new QVBoxLayout(m_hintRow);
    hintLayout->setContentsMargins(0, 16, 0, 0);
    m_hint = new QLabel(QString::fromLatin1(kConnectionHint), m_hintRow);
    m_hint->setObjectName(QStringLiteral("splashHint"));
    // The hint may name a folder, whose path is not ours to interpret.
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(kLightPurple.name()));
    hintLayout->addWidget(m_hint);
    m_hintRow->hide();

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(buildLogo(), 0, Qt::AlignHCenter);
    column->addSpacing(60);
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    column->addSpacing(32);
    column->addWidget(m_status, 0, Qt::AlignHCenter);
    column->addWidget(m_hintRow, 0, Qt::AlignHCenter);
    column->addStretch();

    initializeAccount(this);
}

QString SplashScreen::statusText() const
{
    return m_status->text();
}

QWidget *SplashScreen::buildLogo()
{
    const QPixmap logo(QString::fromLatin1(kLogoResource));
    if (logo.isNull())
        return buildLogoFallback();
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("splashLogo"));
    label->setFixedSize(180, 180);
    label->setPixmap(logo.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *SplashScreen::buildLogoFallback()
{
    auto *fallback = new LogoFallback(this);
    fallback->setObjectName(QStringLiteral("splashLogoFallback"));
    return fallback;
}

void SplashScreen::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString SplashScreen::hintText() const
{
    return m_hint->text();
}

void SplashScreen::showHint(const QString &text)
{
    m_hint->setText(text);
    m_hintRow->show();
}

void SplashScreen::goHome()
{
    if (auto *navigator = ui::Navigator::of(this))
        navigator->replaceAllNamed(QString::fromLatin1(kHomeRoute));
}

QCoro::Task<void> SplashScreen::initializeAccount(QPointer<SplashScreen> self)
{
    co_await QCoro::sleepFor(scaled(kFirstWait));
    if (!self)
        co_return;
    ++self->m_attempts;
    self->m_writeFailure.reset();
    self->setStatus(QString::fromUtf8("Preparing your dashboard..."));

    const auto deviceId = co_await getDeviceId();
    self->m_deviceIdFailed = !deviceId;
    self->m_deviceIdCause = deviceId ? FailureCause::Unspecified : deviceId.failure().cause;
    if (!deviceId) {
        logLine(QString::fromUtf8("Initialization error: ") + deviceId.error());
        co_await backOffAndRetry(self);
        co_return;
    }
    // The service is copied into this frame: the screen may go while the
    // bootstrap runs, and the bootstrap must not lose its object.
    AuthService auth = self->m_auth;
    const auto answer = co_await auth.ensureDeviceAccount(*deviceId);
    if (!self)
        co_return;
    if (!answer) {
        logLine(QString::fromUtf8("Initialization error: ") + answer.error());
        co_await backOffAndRetry(self);
        co_return;
    }
    const QString status = answer->status;
    if (status == outcome::kAccountReady || status == outcome::kExists || status == outcome::kSynced
        || status == outcome::kOfflineAccountCreated) {
        // An existing account needs no write to be found, but every practice
        // session ends in one: a store that refuses writes keeps the gate
        // closed rather than lose the learner's first result.
        const Status writable = co_await db::AppDatabase::checkWritable();
        if (!self)
            co_return;
        if (!writable) {
            logLine(QString::fromUtf8("Initialization error: ") + writable.error());
            self->m_writeFailure = writable.failure();
            co_await backOffAndRetry(self);
            co_return;
        }
        logLine(QString::fromUtf8("Account ready, navigating to home"));
        self->goHome();
        co_return;
    }
    logLine(QString::fromUtf8("Account setup failed, retrying..."));
    co_await backOffAndRetry(self);
}

QCoro::Task<void> SplashScreen::backOffAndRetry(QPointer<SplashScreen> self)
{
    if (!self)
        co_return;
    ++self->m_failures;
    co_await QCoro::sleepFor(scaled(retryWait(self->m_failures)));
    if (!self)
        co_return;
    self->showHint(failureHint(self->m_deviceIdFailed, self->m_deviceIdCause, self->m_writeFailure));
    self->setStatus(QString::fromUtf8("Still connecting..."));
    // The next attempt runs on its own; this one ends here.
    initializeAccount(self);
}

} // namespace tavimo::account
