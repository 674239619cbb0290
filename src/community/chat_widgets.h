#pragma once

#include "ui/lazy_column.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QMargins>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QStackedWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tavimo::ui {
class AppBar;
class ElidedLabel;
}

namespace tavimo::community {

// The small pieces the chat and the two discover-groups screens build from.

inline const QColor kChatBackground{0xF5, 0xF5, 0xF5};

// Text from outside the program, never read as markup.
QLabel *plainLabel(const QString &text, int pixelSize, int weight, const QColor &color);

// A round avatar: `letter` in bold in `color`, on `color` at 10 % opacity.
QLabel *letterAvatar(const QString &letter, const QColor &color, int diameter);

// Makes `screen` a full-window page on the chat's background with a deep
// purple app bar titled `title`, whose Back closes the page unless the
// screen wires it itself; `column` takes what goes below the bar.
struct ScreenFrame {
    ui::AppBar *bar;
    QVBoxLayout *column;
};
ScreenFrame makeScreenFrame(QWidget *screen, const QString &objectName, const QString &title, bool backCloses = true);

// A filled, rounded button with white text and an optional icon.
QPushButton *filledButton(const QString &text, const QColor &color, const QString &icon = QString());

// A centred message: an icon (in a tinted circle when `circle` is valid), a
// title, a line and, when `button` is given, that button below.
QWidget *messageView(const QString &objectName, const QString &icon, const QColor &iconColor, const QString &title,
                     const QString &line, QPushButton *button = nullptr, const QColor &circle = QColor());

// A white rounded card with a light shadow that reacts to a click as a whole.
class CardButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CardButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A centred spinning indicator.
QWidget *spinnerView(const QString &objectName, int diameter = 36);

// Text from outside the program on at most `maxLines` lines (one unless
// told), wrapped anywhere it must and cut with an ellipsis.
ui::ElidedLabel *elidedLine(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, int maxLines = 1);

// A vertical list that scrolls, on the chat's background.
struct ScrollingColumn {
    QScrollArea *scroll;
    QVBoxLayout *column;
};
ScrollingColumn makeScrollingColumn(const QString &objectName, const QMargins &margins, int spacing);

// Empties a layout; its widgets are deleted once the event that led here is
// over (one may hold the button that was just clicked).
void clearLayout(QLayout *layout);

// Swaps the one view of a holder; the old view is deleted once the event
// that led here is over (it may hold the button that was just clicked).
void replaceView(QVBoxLayout *holder, QWidget *view);

// A list that is either a state (loading, empty, failed) or its items:
// `views` holds the state's page, whose one view sits in `stateHolder`,
// then the page of `items`. A `state` is shown in place of the items;
// without one the items are `count` rows from `builder`, each estimated
// `estimate` high until built.
void showStateOrItems(QStackedWidget *views, QVBoxLayout *stateHolder, ui::LazyColumn *items, QWidget *state, int count,
                      ui::LazyColumn::Builder builder, int estimate);

} // namespace tavimo::community
