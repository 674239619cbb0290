/*
 * Builds a screen's top bar as a column whose first part is a row of fixed height: Back or a small
 * gap, then the title, then a box for the actions. Later actions go into that box and a foot goes
 * below the row, so neither disturbs the title's place. The foreground colour is kept so that
 * actions added later match Back.
 */
#include "ui/app_bar.h"

#include "ui/app_theme.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::ui {

AppBar::AppBar(const QString &title, const QColor &background, const QColor &foreground, Back back, QWidget *parent)
    : QFrame(parent), m_foreground(foreground)
{
    setObjectName(QStringLiteral("appBar"));
    const bool white = background == QColor(Qt::white);
    setStyleSheet(QStringLiteral("QFrame#appBar { background: %1; %2 }")
                      .arg(background.name(), white ? QStringLiteral("border-bottom: 1px solid %1;").arg(colors::kGrey300.name())
                                                    : QString()));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *rowBox = new QWidget(this);
    rowBox->setObjectName(QStringLiteral("appBarRow"));
    // A white bar gives one pixel of the row to its bottom border: 55 and 1 make up the same 56 as
    // kHeight.
    rowBox->setFixedHeight(kHeight - (white ? 1 : 0));
    m_row = new QHBoxLayout(rowBox);
    m_row->setContentsMargins(8, 0, 12, 0);
    m_row->setSpacing(8);
    if (back == Back::Shown) {
        m_back = iconButton(QStringLiteral("arrow_back"), foreground, QStringLiteral("Back"));
        m_back->setObjectName(QStringLiteral("backButton"));
        connect(m_back, &QToolButton::clicked, this, &AppBar::backClicked);
        m_row->addWidget(m_back);
    } else {
        m_row->addSpacing(8);
    }
    m_title = new ElidedLabel(title, 1, rowBox);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    QFont font = m_title->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_title->setTextColor(foreground);
    // This is whatever stands in the title's place, while m_title stays the one-line label; the
    // two differ once setTitleWidget has run.
    m_titleWidget = m_title;
    // The stretch gives the title all spare width, which pushes the actions to the right end.
    m_row->addWidget(m_title, 1, Qt::AlignVCenter);
    auto *actions = new QWidget(rowBox);
    actions->setObjectName(QStringLiteral("appBarActions"));
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    m_row->addWidget(actions);
    m_column->addWidget(rowBox);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QToolButton *AppBar::iconButton(const QString &icon, const QColor &color, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setIcon(materialIcon(icon, color, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab only: a click or a screen's opening leaves the
    // keyboard where the work is.
    button->setFocusPolicy(Qt::TabFocus);
    // The hover radius is half the button's side: a 24 pixel icon with 6 of padding on both sides
    // makes 36, so a radius of 18 gives a circle.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px; }"
                                         "QToolButton:hover { background: %1; border-radius: 18px; }")
                              .arg(rgba(color, 0.12)));
    return button;
}

// Nothing here answers the click; the caller connects the returned button.
QToolButton *AppBar::addAction(const QString &objectName, const QString &icon, const QString &tooltip)
{
    QToolButton *button = iconButton(icon, m_foreground, tooltip);
    button->setObjectName(objectName);
    m_actions->addWidget(button);
    return button;
}

void AppBar::addActionWidget(QWidget *widget)
{
    m_actions->addWidget(widget, 0, Qt::AlignVCenter);
}

void AppBar::setTitleWidget(QWidget *title)
{
    m_row->replaceWidget(m_titleWidget, title);
    // Hidden rather than deleted: it has left the layout but is still a child of the row and would
    // be drawn at its old place, and titleLabel and setTitle go on using m_title.
    m_titleWidget->hide();
    m_titleWidget = title;
}

void AppBar::setFoot(QWidget *foot)
{
    m_column->addWidget(foot);
}

} // namespace tavimo::ui
