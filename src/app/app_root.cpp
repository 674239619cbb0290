#include "app/app_root.h"

#include "account/splash_screen.h"
#include "app/app_routes.h"
#include "database/app_database.h"
#include "platform/logging.h"
#include "questions/full_download.h"
#include "ui/app_theme.h"
#include "ui/dialog_layer.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QScreen>

namespace tavimo::app {

LifecycleState lifecycleFromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationSuspended:
        return LifecycleState::Paused;
    case Qt::ApplicationHidden:
        return LifecycleState::Hidden;
    case Qt::ApplicationInactive:
        return LifecycleState::Inactive;
    case Qt::ApplicationActive:
        break;
    }
    return LifecycleState::Resumed;
}

QString lifecycleName(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Resumed:
        return QStringLiteral("resumed");
    case LifecycleState::Inactive:
        return QStringLiteral("inactive");
    case LifecycleState::Hidden:
        return QStringLiteral("hidden");
    case LifecycleState::Paused:
        return QStringLiteral("paused");
    case LifecycleState::Detached:
        return QStringLiteral("detached");
    }
    return {};
}

namespace {
const QSize kUsualSize(1280, 800);
// The window manager's frame and title bar come on top of the size given
// to the window, and must fit too: a window taller than a 1366×768 laptop's
// screen hides the SUBMIT bar and the snack bars below its edge.
const QSize kFrame(16, 48);

QRect availableAreaOf(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

QSize firstWindowSize(const QRect &availableArea)
{
    if (availableArea.isEmpty())
        return kUsualSize;
    return kUsualSize.boundedTo(availableArea.size() - kFrame).expandedTo(kMinimumWindowSize);
}

bool opensMaximized(const QRect &availableArea)
{
    if (availableArea.isEmpty())
        return false;
    const QSize framed = kUsualSize + kFrame;
    return framed.width() > availableArea.width() || framed.height() > availableArea.height();
}

AppRoot::AppRoot(QWidget *firstScreen)
    : m_navigator(new ui::Navigator(this)), m_snackBars(nullptr)
{
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QString::fromUtf8(kTitle));
    // The application speaks US English only, whatever the system's locale:
    // numbers and dates in every screen read the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setLocale(QLocale());
    ui::applyAppTheme(this);
    resize(firstWindowSize(availableAreaOf(this)));
    setMinimumSize(kMinimumWindowSize);

    setCentralWidget(m_navigator);
    m_snackBars = new ui::SnackBarHost(this);
    m_navigator->setRoutes(appRoutes());
    m_navigator->push(firstScreen ? firstScreen : new account::SplashScreen);

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { onLifecycleChange(lifecycleFromQt(state)); });
        connect(gui, &QCoreApplication::aboutToQuit, this, [this] { onLifecycleChange(LifecycleState::Detached); });
    }
}

AppRoot::~AppRoot() = default;

void AppRoot::onLifecycleChange(LifecycleState state)
{
    if (state != LifecycleState::Paused && state != LifecycleState::Detached)
        return;
    logLine(QStringLiteral("App lifecycle: ") + lifecycleName(state) + QStringLiteral(" - closing/encrypting database"));
    // A detached application is ending: nothing may open the file again.
    if (state == LifecycleState::Detached)
        db::AppDatabase::shutDown();
    else
        db::AppDatabase::closeDatabase();
}

void AppRoot::bringToFront()
{
    // A closing window only waits for the database; showing it again would
    // offer a window whose database is about to go.
    if (m_closing)
        return;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void AppRoot::showFirstTime()
{
    // The screen it opens on may not be the one it was made on.
    const QRect area = availableAreaOf(this);
    resize(firstWindowSize(area));
    if (opensMaximized(area))
        showMaximized();
    else
        show();
}

void AppRoot::closeEvent(QCloseEvent *event)
{
    // The window stays until the database is closed; then it goes away and
    // the process ends with it.
    event->ignore();
    onWindowClose();
}

void AppRoot::onWindowClose()
{
    if (m_closing)
        return;
    m_closing = true;
    logLine(QStringLiteral("Window close requested - encrypting database before exit"));
    // Out of sight at once, with its dialogs and every window of its own
    // (a list's popup, a menu), even while a running download still has to
    // end. A dialog that waits for an answer gets none.
    ui::DialogLayer::closeAllIn(this);
    for (QWidget *other : QApplication::topLevelWidgets()) {
        for (QWidget *up = other->parentWidget(); up; up = up->parentWidget()) {
            if (up == this) {
                other->hide();
                break;
            }
        }
    }
    hide();
    closeWhenDownloadEnded();
}

QCoro::Task<void> AppRoot::closeWhenDownloadEnded()
{
    QPointer<AppRoot> self(this);
    // A download of study materials is never cut inside its replacement, and
    // a bank that has been replaced gets its time written first.
    co_await questions::endFullDownloadForQuit();
    // A reply that arrives while the window goes away must not reopen the file.
    db::AppDatabase::shutDown();
    if (self)
        self->deleteLater();
}

} // namespace tavimo::app
