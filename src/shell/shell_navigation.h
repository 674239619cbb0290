#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tavimo::shell {

// Builds a page that the dashboard opens directly; empty while that page is
// not part of the application.
using PageBuilder = std::function<QWidget *()>;

// Pushes the page over the screen that shows `from`; nobody reads its result.
// Without a builder it logs that the page is missing and opens nothing.
void pushPage(const QWidget *from, const QString &what, const PageBuilder &build);

// As pushPage; while the page's class is not part of the application, the
// screen of the same name in the route table stands in for it.
void pushPageOrRoute(const QWidget *from, const QString &what, const PageBuilder &build, const QString &route);

// Pushes the named route over the screen that shows `from`, result ignored;
// a route the table lacks opens nothing (the navigator logs it).
void pushRoute(const QWidget *from, const QString &route);

// Replaces the screen that shows `from` by a fresh one of the named route.
void replaceWithRoute(const QWidget *from, const QString &route);

} // namespace tavimo::shell
