#pragma once

#include "shell/home_screen.h"

#include <QCoroTask>
#include <QMainWindow>

namespace tavimo::ui {
class Navigator;
class SnackBarHost;
} // namespace tavimo::ui

namespace tavimo::app {

enum class LifecycleState { Resumed, Inactive, Hidden, Paused, Detached };
LifecycleState lifecycleFromQt(Qt::ApplicationState state);
QString lifecycleName(LifecycleState state);

// The smallest window is the dashboard's: its two fixed side columns and the
// narrowest middle column. Every other screen fits in it, scrolling inside
// its own columns where its content cannot narrow further; what one screen's
// content would like never widens the window.
inline constexpr QSize kMinimumWindowSize(qMax(640, shell::HomeScreen::kNarrowestWidth), 480);
// The size the window opens at: 1280×800 where that fits, with its frame, in
// `availableArea` (the screen less its panels), else as much as fits.
QSize firstWindowSize(const QRect &availableArea);
// Whether the window opens maximized: on a screen whose free area cannot
// hold the usual size with its frame, the whole area serves better than a
// window a little smaller than it. The size above stays the one it is
// restored to.
bool opensMaximized(const QRect &availableArea);

// The application window: title, theme, the navigator with its routes and
// first screen, and the snack-bar host. Closing the window, pausing or
// quitting the application closes the database first.
class AppRoot : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Tavimo (Desktop)";

    explicit AppRoot(QWidget *firstScreen = nullptr);
    ~AppRoot() override;

    ui::Navigator *navigator() const { return m_navigator; }
    ui::SnackBarHost *snackBars() const { return m_snackBars; }

    // From the close request on, the window is going away and is never shown again.
    bool isClosing() const { return m_closing; }
    // Shows the window in front, restored from the task bar; a closing
    // window stays hidden.
    void bringToFront();
    // Shows the window for the first time, maximized where the screen it
    // opens on is smaller than its usual size.
    void showFirstTime();

    // Paused and detached close the database; every other state leaves it open.
    void onLifecycleChange(LifecycleState state);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onWindowClose();
    QCoro::Task<void> closeWhenDownloadEnded();

    ui::Navigator *m_navigator;
    ui::SnackBarHost *m_snackBars;
    bool m_closing = false;
};

} // namespace tavimo::app
