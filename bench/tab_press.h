#pragma once

// One Tab press timed on a screen of the application: the screen in a window
// with the navigator and the theme, as the learner has it, and the press
// from the key to the window settled.

#include "ui/app_theme.h"
#include "ui/focus_order.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <algorithm>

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

// Tab from where the keyboard is, and everything the press set going; how
// long it took, in milliseconds. What a screen leaves for idle time (cards
// built ahead) is not the press's: `idle` gives it its turn between presses,
// as a learner's keys do, at most 30 a second.
inline double pressTab(QWidget *fallback)
{
    QElapsedTimer clock;
    clock.start();
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : fallback, Qt::Key_Tab);
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

inline void idle()
{
    QTest::qWait(33);
}

// Times each press of a walk round `screen`, idle time between them left
// out, and counts the slowest one (a press must answer within a frame) and
// the controls the walk went round.
inline void timeTabPresses(benchmark::State &state, QWidget *screen)
{
    double slowest = 0;
    for (auto _ : state) {
        slowest = std::max(slowest, pressTab(screen));
        state.PauseTiming();
        idle();
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["stops"] = double(ui::FocusOrder::readingOrder(screen).size());
}

} // namespace tavimo::bench
