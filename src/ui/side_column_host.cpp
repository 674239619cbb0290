/*
 * Lays a content widget beside a promotion column that is built the first time it is to be seen,
 * and after that only hidden or shown again. A change of allowance, a resize of the window and the
 * screen being shown all lead to updateColumn(), which decides afresh from the window's current
 * width. Those resizes arrive through an event filter that showEvent() puts on the window.
 */
#include "ui/side_column_host.h"

#include "ui/app_theme.h"
#include "ui/school_promo_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavimo::ui {

namespace {
// One look for the column on every page that has it: the light grey ground
// and the thin line along its left edge that the study-groups page names.
const QColor kColumnGround{0xF5, 0xF6, 0xF8};
const QColor kColumnLine{0xE5, 0xE7, 0xEB};
} // namespace

SideColumnHost::SideColumnHost(QWidget *content, int minWindowWidth, int columnWidth, QWidget *parent)
    : QWidget(parent), m_minWindowWidth(minWindowWidth), m_columnWidth(columnWidth)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content, 1);
    updateColumn();
}

void SideColumnHost::setPanelAllowed(bool allowed)
{
    m_allowed = allowed;
    updateColumn();
}

bool SideColumnHost::isPanelShown() const
{
    // isHidden() reads the column's own flag, so the answer stays true while a parent is hidden; a
    // column not yet built counts as not shown.
    return m_column && !m_column->isHidden();
}

void SideColumnHost::showEvent(QShowEvent *event)
{
    // The window is known only once the screen is placed in it.
    QObject *window = this->window();
    // After a move to another window the filter moves too; being shown again in the same window
    // leaves it as it is.
    if (window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        window->installEventFilter(this);
        m_watchedWindow = window;
    }
    updateColumn();
    QWidget::showEvent(event);
}

bool SideColumnHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateColumn();
    return QWidget::eventFilter(watched, event);
}

void SideColumnHost::updateColumn()
{
    // With a minimum of 1000, a window 1000 wide shows the column and one 999 wide does not.
    const bool wide = m_minWindowWidth <= 0 || window()->width() >= m_minWindowWidth;
    const bool show = m_allowed && wide;
    if (show && !m_column) {
        m_column = new QWidget(this);
        m_column->setObjectName(QStringLiteral("promoColumn"));
        m_column->setFixedWidth(m_columnWidth);
        m_column->setAttribute(Qt::WA_StyledBackground);
        m_column->setStyleSheet(QStringLiteral("QWidget#promoColumn { background: %1; border-left: 1px solid %2; }")
                                    .arg(kColumnGround.name(), kColumnLine.name()));
        auto *layout = new QVBoxLayout(m_column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SchoolPromoPanel(this));
        static_cast<QHBoxLayout *>(this->layout())->addWidget(m_column);
    }
    if (m_column)
        m_column->setVisible(show);
}

} // namespace tavimo::ui
