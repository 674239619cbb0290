/*
 * Shows one bold title in the theme's primary colour, in the middle of an otherwise empty widget.
 */
#include "app/home_placeholder.h"

#include "ui/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavimo::app {

HomePlaceholder::HomePlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePlaceholder"));
    auto *title = new QLabel(QStringLiteral("Tavimo CBT Practice"), this);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; color: %1;").arg(ui::colors::kPrimary.name()));
    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below share the spare height, which keeps the title centred
    // vertically at any size.
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace tavimo::app
