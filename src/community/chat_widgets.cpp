/*
 * Builds the styled widgets that the chat screens are put together from, and swaps what their
 * layouts hold. Builders that create a new widget return it without a parent, so the caller must
 * place it in a layout or own it some other way. ScreenFrame and ScrollingColumn are plain
 * pointers into the widget tree and own nothing. Later changes of content go through
 * showStateOrItems, which relies on replaceView and clearLayout to take the old view out before
 * the new one goes in.
 */
#include "community/chat_widgets.h"

#include "ui/app_bar.h"

#include "community/blog_widgets.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"
#include "ui/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::community {

QLabel *plainLabel(const QString &text, int pixelSize, int weight, const QColor &color)
{
    return ui::plainTextLabel(text, pixelSize, weight, color);
}

QLabel *letterAvatar(const QString &letter, const QColor &color, int diameter)
{
    auto *avatar = new QLabel(letter);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setTextFormat(Qt::PlainText);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(diameter, diameter);
    // Integer division: a diameter of 40 gives a radius of 20, a full circle, and 16 px letters;
    // 32 gives 16 and 12.
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-weight: bold; "
                                         "font-size: %4px; }")
                              .arg(ui::rgba(color, 0.1), color.name())
                              .arg(diameter / 2)
                              .arg(diameter * 2 / 5));
    avatar->setProperty("avatarColor", color);
    return avatar;
}

ScreenFrame makeScreenFrame(QWidget *screen, const QString &objectName, const QString &title, bool backCloses)
{
    screen->setObjectName(objectName);
    screen->setAttribute(Qt::WA_StyledBackground);
    // The selector names the screen itself, so the background does not cascade to the widgets
    // inside it. The object name must be set to the same text for the rule to match.
    screen->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(objectName, kChatBackground.name()));
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new ui::AppBar(title, ui::colors::kDeepPurple, Qt::white);
    // With `backCloses` false nothing is connected here, and the caller must connect the returned
    // bar. The screen is the connection's context, so the lambda cannot run after the screen is
    // gone.
    if (backCloses)
        QObject::connect(bar, &ui::AppBar::backClicked, screen, [screen] { closeScreen(screen); });
    column->addWidget(bar);
    return {bar, column};
}

QPushButton *filledButton(const QString &text, const QColor &color, const QString &icon)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        button->setIcon(ui::materialIcon(icon, Qt::white, 18));
        button->setIconSize(QSize(18, 18));
    }
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                                         "padding: 8px 18px; font-size: 14px; font-weight: 600; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(color.name(), color.darker(112).name(), ui::colors::kGrey400.name()));
    return button;
}

QWidget *messageView(const QString &objectName, const QString &icon, const QColor &iconColor, const QString &title,
                     const QString &line, QPushButton *button, const QColor &circle)
{
    auto *view = new QWidget;
    view->setObjectName(objectName);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    auto *picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    // A default QColor is invalid, so callers that leave out `circle` get the bare 64 px icon. The
    // radius of 40 is half the fixed 80 px side, which makes the tint round.
    if (circle.isValid()) {
        picture->setPixmap(ui::materialPixmap(icon, iconColor, 40));
        picture->setFixedSize(80, 80);
        picture->setStyleSheet(QStringLiteral("background: %1; border-radius: 40px;").arg(circle.name()));
    } else {
        picture->setPixmap(ui::materialPixmap(icon, iconColor, 64));
    }
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto *heading = plainLabel(title, 18, 600, ui::colors::kGrey900);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = plainLabel(line, 14, 400, ui::colors::kGrey600);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Added without an alignment, so the label gets the column's full width to wrap in; an aligned
    // one would be held to its size hint.
    column->addWidget(text);
    if (button) {
        column->addSpacing(8);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

CardButton::CardButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the shadow inside the widget, where painting is clipped: at 100 x 50 the
    // card ends at y = 48 and the outline shifted by 2 ends at 50. The first pixel row below the
    // card gets both shades, the second only one, so the shadow fades.
    const QRectF card = QRectF(rect()).adjusted(1, 0, -1, -2);
    // A soft shadow: two faint outlines a little below the card.
    for (int step = 2; step >= 1; --step) {
        QPainterPath shade;
        shade.addRoundedRect(card.translated(0, step), 12, 12);
        painter.fillPath(shade, QColor(0, 0, 0, 10));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    painter.fillPath(shape, isDown() ? ui::colors::kPurple50 : QColor(Qt::white));
}

QWidget *spinnerView(const QString &objectName, int diameter)
{
    auto *view = new QWidget;
    view->setObjectName(objectName);
    auto *column = new QVBoxLayout(view);
    // Dividing by 9.0 keeps the fraction: the default 36 gives 4.0, and 30 gives about 3.3.
    column->addWidget(new ui::BusyIndicator(nullptr, diameter, diameter / 9.0, ui::colors::kDeepPurple), 0, Qt::AlignCenter);
    return view;
}

ui::ElidedLabel *elidedLine(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, int maxLines)
{
    auto *label = new ui::ElidedLabel(text, maxLines);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

ScrollingColumn makeScrollingColumn(const QString &objectName, const QMargins &margins, int spacing)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(objectName + QStringLiteral("Content"));
    content->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(content->objectName(), kChatBackground.name()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    // The layout is already set on `content`, as QScrollArea expects; from here on the scroll area
    // owns it.
    scroll->setWidget(content);
    return {scroll, column};
}

void clearLayout(QLayout *layout)
{
    // takeAt hands over the item, which must be deleted here, but deleting an item does not delete
    // its widget; that goes to dropLater. Spacers have no widget. Widgets must be direct items of
    // the layout, because those inside a nested layout are not reached.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget())
            dropLater(old);
        delete item;
    }
}

// Clearing comes first, or the new view would be dropped with the old one. For the same reason
// `view` must not be the one already held.
void replaceView(QVBoxLayout *holder, QWidget *view)
{
    clearLayout(holder);
    holder->addWidget(view);
}

void showStateOrItems(QStackedWidget *views, QVBoxLayout *stateHolder, ui::LazyColumn *items, QWidget *state, int count,
                      ui::LazyColumn::Builder builder, int estimate)
{
    if (state) {
        // The rows go too, so none built from old data stay behind the state; `count` and
        // `builder` are not used on this path.
        items->reset(0, {}, {});
        replaceView(stateHolder, state);
        views->setCurrentIndex(0);
        return;
    }
    clearLayout(stateHolder);
    // The estimate is captured by value because the list may call the lambda after this function
    // has returned. A `count` of 0 without a state shows an empty page, so callers such as
    // redrawMessages pass a state for an empty list.
    items->reset(count, std::move(builder), [estimate](int) { return estimate; });
    views->setCurrentIndex(1);
}

} // namespace tavimo::community
