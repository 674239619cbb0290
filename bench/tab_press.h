#pragma once

// One Tab press timed on a screen of the application: the screen in a window
// with the navigator and the theme, as the learner has it, and the press
// from the key to the window settled.

#include "ui/app_theme.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

namespace tavimo::bench {

struct ScreenWindow {
    QWidget window;
    ui::Navigator *nav = new ui::Navigator;

    explicit ScreenWindow(QWidget *screen)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(nav);
        ui::applyAppTheme(&window);
        nav->push(screen);
        window.resize(1366, 768);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// Tab from where the keyboard is, and everything the press set going.
inline void pressTab(QWidget *fallback)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : fallback, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

} // namespace tavimo::bench
