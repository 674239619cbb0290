/*
 * Builds a plain widget that shows the application's name in large bold type. Equal stretches
 * above and below hold the title at mid-height, and its centred alignment does the same across the
 * width.
 */
#include "app/start_placeholder.h"

#include "ui/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavimo::app {

StartPlaceholder::StartPlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startPlaceholder"));
    auto *title = new QLabel(QStringLiteral("Tavimo CBT Practice"), this);
    title->setObjectName(QStringLiteral("startTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; color: %1;").arg(ui::colors::kPrimary.name()));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace tavimo::app
