#pragma once

#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace tavimo::test {

// A successful backend answer carrying `data`.
inline QJsonObject ok(const QJsonValue &data)
{
    return QJsonObject{{"success", true}, {"data", data}};
}

// Whether `widget` shows once `root` does: nothing between them was hidden
// on purpose. (A widget a layout has just taken in is shown a moment later,
// so isVisibleTo() would still say no.)
inline bool isShownIn(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return true;
}

// The texts of the labels the learner can see in `root`.
inline QStringList labels(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (isShownIn(label, root))
            out << label->text();
    return out;
}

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
