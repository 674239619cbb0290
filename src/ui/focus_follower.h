#pragma once

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavimo::ui {

// What the keys, the ring and the keeper of the keyboard's place share: each
// follows the keyboard from widget to widget and watches only the few
// widgets it needs, so the rest of the application's events pass by.

// Has `follower` hear every move of the keyboard from now on, beginning with
// where it is; the application owns it.
template <typename T>
void followFocus(T *follower, void (T::*moved)(QWidget *old, QWidget *now))
{
    follower->setParent(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, follower, moved);
    if (QWidget *focus = QApplication::focusWidget())
        (follower->*moved)(nullptr, focus);
}

// Moves `filter`'s watch from `watched` to `wanted`, touching only the
// widgets that change, and keeps `wanted` as the widgets watched.
inline void rewatch(QObject *filter, QList<QPointer<QWidget>> &watched, const QList<QPointer<QWidget>> &wanted)
{
    for (const QPointer<QWidget> &w : std::as_const(watched)) {
        if (w && !wanted.contains(w))
            w->removeEventFilter(filter);
    }
    for (const QPointer<QWidget> &w : wanted) {
        if (w && !watched.contains(w))
            w->installEventFilter(filter);
    }
    watched = wanted;
}

} // namespace tavimo::ui
