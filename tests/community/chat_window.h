#pragma once

#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QMainWindow>
#include <QTest>

namespace tavimo::test {

// A window at laptop size with the navigator and snack bars, a plain screen
// at its bottom so that a pushed screen can be closed.
struct ChatWindow {
    QMainWindow window;
    ui::Navigator *nav = new ui::Navigator;
    ui::SnackBarHost *snacks;
    QWidget *home = new QWidget;
    QVariantList results;

    explicit ChatWindow(int width = 1366, int height = 768)
    {
        window.setCentralWidget(nav);
        snacks = new ui::SnackBarHost(&window);
        nav->push(home);
        window.resize(width, height);
        window.show();
    }

    template <typename Screen>
    Screen *open()
    {
        auto *screen = new Screen;
        nav->push(screen, [this](const QVariant &result) { results << result; });
        return screen;
    }
};

} // namespace tavimo::test
