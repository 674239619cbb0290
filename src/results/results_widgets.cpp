/*
 * Builds the small labels, pills, badges and buttons that the results pages are put together from,
 * and empties layouts and page stacks. The larger pieces use the smaller ones: pill() sets an
 * iconLabel() and a textLabel() in a RoundedBox, and circleBadge() shows a picture from
 * badgePixmap() that it keeps for reuse. The clearing helpers put off deleting widgets, so they
 * may be called while a widget being removed is still handling an event.
 */
#include "results/results_widgets.h"

#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/material_icons.h"
#include "ui/plain_text.h"

#include <QBoxLayout>
#include <QHash>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavimo::results {

QLabel *iconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(ui::materialPixmap(name, color, size, 2.0));
    label->setFixedSize(size, size);
    return label;
}

QString cssColor(const QColor &color)
{
    return ui::rgba(color, color.alphaF());
}

QColor tint(const QColor &color, double alpha)
{
    QColor c = color;
    // Replaces the colour's own alpha rather than multiplying it.
    c.setAlphaF(float(alpha));
    return c;
}

QLabel *textLabel(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent)
{
    QLabel *label = ui::plainTextLabel(text, pixelSize, weight, color, parent);
    label->setProperty("textColor", color);
    return label;
}

QWidget *figureColumn(const QString &name, const QString &caption, const QString &value, const QColor &valueColor,
                      int captionWeight, const QColor &captionColor)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setSpacing(2);
    auto *v = textLabel(value, 22, 800, valueColor);
    v->setObjectName(name);
    v->setAlignment(Qt::AlignCenter);
    col->addWidget(v);
    auto *l = textLabel(caption, 12, captionWeight, captionColor);
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    return w;
}

RoundedBox::RoundedBox(const QColor &background, qreal radius, QWidget *parent)
    : QFrame(parent), m_background(background), m_radius(radius)
{
}

void RoundedBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    QFrame::paintEvent(event);
}

QFrame *pill(const QString &text, const QColor &background, const QColor &foreground, const QString &iconName,
             int pixelSize, QWidget *parent)
{
    auto *frame = new RoundedBox(background, 10, parent);
    frame->setObjectName(QStringLiteral("pill"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    if (!iconName.isEmpty())
        row->addWidget(iconLabel(iconName, foreground, pixelSize + 2));
    auto *label = textLabel(text, pixelSize, 600, foreground);
    label->setObjectName(QStringLiteral("pillText"));
    row->addWidget(label);
    // Maximum keeps the pill at its natural width when the row around it has room to spare.
    frame->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // RoundedBox paints its colour itself and offers no getter, so the property is how it can be
    // read from outside.
    frame->setProperty("background", background);
    return frame;
}

QWidget *spinnerView(const QString &name, ui::BusyIndicator *spinner)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    auto *col = new QVBoxLayout(view);
    // The layout makes the spinner a child of the view, and it is deleted with it.
    col->addWidget(spinner, 0, Qt::AlignCenter);
    return view;
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    // QLabel is a QFrame too: without the object name in the selector, each label inside would get
    // the border as well.
    frame->setStyleSheet(QStringLiteral("QFrame#card { background: white; border: 1px solid #E6E1EC; border-radius: 12px; }"));
    return frame;
}

QToolButton *iconButton(const QString &name, const QColor &color, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(ui::materialIcon(name, color, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px; }"
                                         "QToolButton:hover { background: rgba(255,255,255,0.15); border-radius: 18px; }"));
    return button;
}

QLabel *circleBadge(const QColor &color, int diameter, const QString &iconName, const QString &text, QWidget *parent)
{
    // Drawn once for each look: the history asks for the same few badges
    // again and again as its cards scroll in.
    static QHash<QString, QPixmap> drawn;
    // The key holds everything badgePixmap() draws from, the colour's alpha included. Anything new
    // that changes the picture must be added here, or badges would share a wrong one.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(color.rgba()).arg(diameter).arg(iconName, text);
    QPixmap pixmap = drawn.value(key);
    if (pixmap.isNull()) {
        pixmap = badgePixmap(color, diameter, iconName, text);
        // Tested before inserting, so up to 513 pictures are held and the next new look starts
        // over with one. Labels already on screen keep their own reference to the picture.
        if (drawn.size() > 512)
            drawn.clear();
        drawn.insert(key, pixmap);
    }
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(diameter, diameter);
    label->setAccessibleName(text);
    return label;
}

QPixmap badgePixmap(const QColor &color, int diameter, const QString &iconName, const QString &text)
{
    QPixmap pixmap(diameter * 2, diameter * 2);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(tint(color, 0.15));
        p.drawEllipse(QRectF(0, 0, diameter, diameter));
        if (!iconName.isEmpty()) {
            // Integer sizes: a badge of 34 gets an icon of 34 * 11 / 20 = 18, inset by 8 on each
            // side. Text in a badge of 44 is 44 * 2 / 5 = 17 pixels high.
            const int s = diameter * 11 / 20;
            p.drawPixmap(QRectF((diameter - s) / 2.0, (diameter - s) / 2.0, s, s), ui::materialPixmap(iconName, color, s, 2.0),
                         QRectF());
        } else {
            QFont f = p.font();
            f.setPixelSize(diameter * 2 / 5);
            f.setBold(true);
            p.setFont(f);
            p.setPen(color);
            p.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, text);
        }
    }
    // Set only after painting. A painter opened on a pixmap that already has a ratio of 2 scales
    // by itself, and with scale(2, 2) on top the drawing would come out twice too large.
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

void clearLayout(QBoxLayout *layout)
{
    // takeAt() hands the item over to the caller, so it is deleted below. Deleting an item does
    // not delete its widget, which is why that is done separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        // A nested layout must be emptied before it is deleted with its item, or its widgets would
        // stay behind in the parent. Only box layouts are descended into.
        if (auto *inner = qobject_cast<QBoxLayout *>(item->layout()))
            clearLayout(inner);
        delete item;
    }
}

void clearViews(QStackedLayout *views)
{
    while (views->count() > 0) {
        QWidget *old = views->widget(0);
        // removeWidget() neither deletes the widget nor changes its parent. The next view moves
        // down to position 0, so the loop keeps taking the first.
        views->removeWidget(old);
        old->deleteLater();
    }
}

} // namespace tavimo::results
