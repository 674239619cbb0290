#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

class QBoxLayout;
class QStackedLayout;

namespace tavimo::ui {
class BusyIndicator;
}

namespace tavimo::results {

// Small building blocks shared by the results screens.
// A Material icon (by its name in the icon set) in `color`.
QLabel *iconLabel(const QString &name, const QColor &color, int size, QWidget *parent = nullptr);
QLabel *textLabel(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent = nullptr);
// A large figure (named `name`) over its small caption, both centred.
QWidget *figureColumn(const QString &name, const QString &caption, const QString &value, const QColor &valueColor,
                      int captionWeight, const QColor &captionColor);
// A box filled with one colour and rounded corners, painted by itself: the
// history makes these by the dozen while it scrolls, where a style sheet on
// each would cost a style object and a polish of its own.
class RoundedBox : public QFrame {
public:
    RoundedBox(const QColor &background, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    qreal m_radius;
};

// A rounded, tinted box holding one line of text (and an icon when named).
QFrame *pill(const QString &text, const QColor &background, const QColor &foreground, const QString &iconName = {},
             int pixelSize = 12, QWidget *parent = nullptr);
// A view named `name` holding only `spinner`, centred.
QWidget *spinnerView(const QString &name, ui::BusyIndicator *spinner);
// A white rounded card with a thin border.
QFrame *card(QWidget *parent = nullptr);
QToolButton *iconButton(const QString &name, const QColor &color, const QString &tooltip, QWidget *parent = nullptr);
// A circle tinted with `color` holding an icon or a short text in that colour.
QLabel *circleBadge(const QColor &color, int diameter, const QString &iconName, const QString &text = {},
                    QWidget *parent = nullptr);
// The picture of such a circle, drawn at twice the size for sharp screens.
QPixmap badgePixmap(const QColor &color, int diameter, const QString &iconName, const QString &text = {});
QColor tint(const QColor &color, double alpha);
QString cssColor(const QColor &color);
void clearLayout(QBoxLayout *layout);
// Takes every view out of `views`; they are deleted once their events are done.
void clearViews(QStackedLayout *views);

} // namespace tavimo::results
