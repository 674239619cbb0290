#pragma once

#include "ui/app_bar.h"

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QPainter;
class QVBoxLayout;
class QToolButton;
class QWidget;

namespace tavimo::community {

// Small building blocks of the blog list and the article pages.

QFont pixelFont(qreal pixels, bool bold = false);

// A Material icon (see blogCategoryIcon) as a fixed-size label.
QLabel *iconLabel(const QString &icon, const QColor &color, int size);

// The screen kit's app bar, its Back closing `page`.
ui::AppBar *buildAppBar(QWidget *page, const QString &title, const QColor &background, const QColor &foreground);

// The category as a chip: blanks for "_", upper-cased, bold, in `color` on
// that colour at `tint` opacity.
QLabel *categoryChip(const QString &category, const QColor &color, double tint, int radius, qreal pixels);

// One item of an article's meta line: a small grey icon, a gap of 6 and the
// text in grey.
QWidget *buildMetaItem(const QString &icon, const QString &text);

// A tappable card's face: white, or light purple while pressed, with a thin
// grey border and rounded corners.
void paintCardFace(QPainter &painter, const QRect &rect, qreal radius, bool pressed);

// Lets every part of `card` pass its clicks to the card, so that the card is
// one tap target.
void makeOneTapTarget(QWidget *card);

// Takes `view` off the screen and deletes it later: it may hold the button
// whose click brought us here, which must outlive the click.
void dropLater(QWidget *view);

// Puts `next` in place of `current` in `layout`, dropping `current` later.
void swapView(QVBoxLayout *layout, QWidget *&current, QWidget *next);

// Pops the page that shows `widget` from its navigator.
void closeScreen(QWidget *widget);

} // namespace tavimo::community
