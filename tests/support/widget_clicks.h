#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tavimo::test {

// A left click in the middle of a widget, sent to the widget itself.
inline void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A press as the pointer gives it: to whatever the window shows at the middle
// of the widget, a message floating over it included.
inline void pressThroughWindow(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

} // namespace tavimo::test
