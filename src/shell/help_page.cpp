/*
 * Builds the parts the help pages share: the app bar, the outlined Back button, icon tiles, and a
 * scrolling column whose side margins depend on the window's width. HelpPageColumn watches its
 * top-level window, not itself, through an event filter that showEvent() installs. A resize of
 * that window, a show of the column and an added header all lead to updateMargins(), which gives
 * the content and the header the same margin.
 */
#include "shell/help_page.h"

#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/wrap_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::shell {

QFrame *buildHelpAppBar(QWidget *page, const QString &title)
{
    return community::buildAppBar(page, title, Qt::white, ui::colors::kGrey900);
}

QPushButton *buildHelpBackButton(QWidget *page)
{
    auto *button = new QPushButton(QStringLiteral("Back"));
    button->setObjectName(QStringLiteral("backButton"));
    button->setIcon(ui::materialIcon(QStringLiteral("arrow_back"), ui::colors::kPrimary, 20));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                                         "border-radius: 12px; font-size: 15px; font-weight: 600; padding: 10px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(ui::colors::kPrimary.name(), ui::colors::kPurple50.name()));
    // `page` is the connection's context as well as the screen to close, so the connection ends
    // with the page and cannot call closeScreen() on a deleted one.
    QObject::connect(button, &QPushButton::clicked, page, [page] { closeScreen(page); });
    return button;
}

QLabel *buildAccentTile(const QString &icon, const QColor &accent, int box, int iconSize, bool round)
{
    auto *tile = new QLabel;
    tile->setFixedSize(box, box);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ui::materialPixmap(icon, accent, iconSize, 2.0));
    // A round tile takes half its side as radius, so a 48-pixel box gets 24 and becomes a circle;
    // other tiles have corners of 12.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(ui::rgba(accent, 0.12))
                            .arg(round ? box / 2 : 12));
    return tile;
}

HelpPageColumn::HelpPageColumn(int threshold, int wide, int narrow, QWidget *parent)
    : QFrame(parent), m_threshold(threshold), m_wide(wide), m_narrow(narrow), m_margin(narrow)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // What cannot narrow further in a small window scrolls sideways inside
    // the page rather than being cut at its edge.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("pageBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    m_fullWidth = new QVBoxLayout;
    m_fullWidth->setSpacing(0);
    column->addLayout(m_fullWidth);
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    column->addLayout(m_content);
    // Takes the spare height below both layouts, so a short page stays at the top instead of
    // spreading out.
    column->addStretch(1);
    scroll->setWidget(body);
    // Needs m_content, so it comes last; m_header is still null here and is skipped.
    updateMargins();
}

void HelpPageColumn::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The window can differ from the one at the last show if the column was moved to another
    // parent, so the filter moves with it. A repeated show in the same window changes nothing.
    if (QWidget *w = window(); w && w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        w->installEventFilter(this);
    }
    updateMargins();
}

bool HelpPageColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateMargins();
    // The resize is only observed; the base class lets it go on to the window.
    return QFrame::eventFilter(watched, event);
}

void HelpPageColumn::updateMargins()
{
    const QWidget *w = window();
    // The wide margin needs a window strictly wider than the threshold: with 600, 32 and 16, a
    // 600-pixel window gives 16 and a 601-pixel one gives 32. A column that is its own window, not
    // yet placed in a page, gets the narrow margin.
    m_margin = (w && w != this && w->width() > m_threshold) ? m_wide : m_narrow;
    m_content->setContentsMargins(m_margin, 20, m_margin, 0);
    if (m_header)
        m_header->setContentsMargins(m_margin, 24, m_margin, 24);
}

void HelpPageColumn::addHeader(const QString &title, const QString &subtitle)
{
    auto *block = new QFrame;
    block->setObjectName(QStringLiteral("pageHeader"));
    block->setStyleSheet(QStringLiteral("#pageHeader { background: white; }"));
    auto *layout = new QVBoxLayout(block);
    layout->setSpacing(6);
    auto *heading = new ui::WrapLabel(title);
    heading->setObjectName(QStringLiteral("pageHeaderTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold; color: %1;").arg(ui::colors::kGrey900.name()));
    layout->addWidget(heading);
    auto *sub = new ui::WrapLabel(subtitle);
    sub->setObjectName(QStringLiteral("pageHeaderSubtitle"));
    sub->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(ui::colors::kGrey600.name()));
    layout->addWidget(sub);
    m_fullWidth->addWidget(block);
    // Kept so that later width changes reach the header's text too; the call below gives it the
    // present margin at once.
    m_header = layout;
    updateMargins();
}

} // namespace tavimo::shell
