/*
 * Supplies the fonts, labels, chips and card painting that the blog's widgets share, along with
 * helpers that replace a view or close a page. The builders return widgets without a parent, so
 * the caller must add them to a layout, which then takes them over. swapView relies on dropLater
 * to retire the old view, and the app bar's Back goes through closeScreen.
 */
#include "community/blog_widgets.h"

#include "community/blog_format.h"
#include "ui/app_theme.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace tavimo::community {

// A size of 16 is set as 16 pixels, while 15.5 is set as 15.5 * 0.75 = 11.625 points because
// setPixelSize takes whole numbers only.
QFont pixelFont(qreal pixels, bool bold)
{
    QFont font;
    // Fractional sizes (15.5) need points; 96 dots per inch make 0.75 pt a pixel.
    if (pixels == int(pixels))
        font.setPixelSize(int(pixels));
    else
        font.setPointSizeF(pixels * 0.75);
    font.setBold(bold);
    return font;
}

QLabel *iconLabel(const QString &icon, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(ui::materialPixmap(icon, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

ui::AppBar *buildAppBar(QWidget *page, const QString &title, const QColor &background, const QColor &foreground)
{
    auto *bar = new ui::AppBar(title, background, foreground);
    // With the page as context, the connection ends when the page is destroyed, so the lambda
    // cannot use a dangling pointer.
    QObject::connect(bar, &ui::AppBar::backClicked, page, [page] { closeScreen(page); });
    return bar;
}

// The radius is capped at half the chip's height, text plus 4 pixels of padding above and below.
// With a font 14 high the cap is 7 + 4 = 11, so a radius of 20 becomes 11 and one of 6 stays.
QLabel *categoryChip(const QString &category, const QColor &color, double tint, int radius, qreal pixels)
{
    auto *chip = new QLabel(categoryLabel(category).toUpper());
    chip->setObjectName(QStringLiteral("categoryChip"));
    chip->setTextFormat(Qt::PlainText);
    QFont font = pixelFont(pixels, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    chip->setFont(font);
    // A style sheet draws no rounding larger than half the height.
    const int shownRadius = std::min(radius, QFontMetrics(font).height() / 2 + 4);
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 4px 10px; }")
                            .arg(color.name(), ui::rgba(color, tint))
                            .arg(shownRadius));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QWidget *buildMetaItem(const QString &icon, const QString &text)
{
    auto *item = new QWidget;
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(iconLabel(icon, ui::colors::kGrey600, 16));
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("metaText"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixelFont(13));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors::kGrey600.name()));
    row->addWidget(label);
    return item;
}

void paintCardFace(QPainter &painter, const QRect &rect, qreal radius, bool pressed)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of half a pixel centres the 1-pixel pen on whole pixels, which keeps the border
    // sharp and inside the rectangle.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, pressed ? ui::colors::kPurple50 : QColor(Qt::white));
    painter.setPen(QPen(ui::colors::kGrey300, 1));
    painter.drawPath(shape);
}

void makeOneTapTarget(QWidget *card)
{
    // The search covers nested children but only those present now; a widget added later keeps
    // taking its own clicks.
    for (QWidget *child : card->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void dropLater(QWidget *view)
{
    // Hidden first, because a widget without a parent counts as a window of its own.
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

// Takes the pointer by reference so that the caller's variable follows the swap; it may be null
// the first time. The next view must differ from the current one, which is about to be deleted.
void swapView(QVBoxLayout *layout, QWidget *&current, QWidget *next)
{
    if (current) {
        layout->removeWidget(current);
        dropLater(current);
    }
    current = next;
    layout->addWidget(current);
    current->show();
}

void closeScreen(QWidget *widget)
{
    // Does nothing when the widget has no navigator.
    if (ui::Navigator *navigator = ui::Navigator::of(widget))
        navigator->pop();
}

} // namespace tavimo::community
