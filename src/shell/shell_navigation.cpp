/*
 * Opens pages and named routes on behalf of the shell. Each function first looks up the navigator
 * for the given widget and does nothing when there is none.
 */
#include "shell/shell_navigation.h"

#include "platform/logging.h"
#include "ui/navigator.h"

namespace tavimo::shell {

void pushPage(const QWidget *from, const QString &what, const PageBuilder &build)
{
    ui::Navigator *navigator = ui::Navigator::of(from);
    if (!navigator)
        return;
    // Calling an empty std::function would throw, so this test has to come before build().
    if (!build) {
        logLine(QStringLiteral("Page not available in this build: ") + what);
        return;
    }
    navigator->push(build());
}

void pushPageOrRoute(const QWidget *from, const QString &what, const PageBuilder &build, const QString &route)
{
    ui::Navigator *navigator = ui::Navigator::of(from);
    if (!navigator)
        return;
    // A builder takes precedence even when the route exists; with neither of them, pushPage logs
    // `what`.
    if (!build && navigator->hasRoute(route)) {
        navigator->pushNamed(route);
        return;
    }
    pushPage(from, what, build);
}

void pushRoute(const QWidget *from, const QString &route)
{
    ui::Navigator *navigator = ui::Navigator::of(from);
    if (!navigator)
        return;
    // The navigator logs a route that the table lacks.
    navigator->pushNamed(route);
}

void replaceWithRoute(const QWidget *from, const QString &route)
{
    ui::Navigator *navigator = ui::Navigator::of(from);
    if (!navigator)
        return;
    navigator->replaceNamed(route);
}

} // namespace tavimo::shell
