#include "shell/history_notice_banner.h"

#include "database/app_database.h"
#include "database/history_notice.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tavimo::shell {
namespace {
// Long enough to read a message that names a folder.
constexpr int kNoticeSnackMs = 12000;
} // namespace

HistoryNoticeBanner::HistoryNoticeBanner(QWidget *parent) : QFrame(parent), m_text(new ui::WrapLabel)
{
    setObjectName(QStringLiteral("historyNotice"));
    setStyleSheet(QStringLiteral("QFrame#historyNotice { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(ui::rgba(ui::colors::kOrange, 0.10), ui::rgba(ui::colors::kOrange, 0.6)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(ui::materialPixmap(QStringLiteral("outlined/history"), ui::colors::kOrange, 24, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);

    // The message names a path on the learner's machine: shown as text.
    m_text->setObjectName(QStringLiteral("historyNoticeText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent; border: none;")
                              .arg(ui::colors::kGrey900.name()));
    row->addWidget(m_text, 1);

    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"));
    dismiss->setObjectName(QStringLiteral("historyNoticeDismiss"));
    dismiss->setCursor(Qt::PointingHandCursor);
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    row->addWidget(dismiss, 0, Qt::AlignTop);

    hide();
    load();
    // A file set aside while the window is up has its notice shown at once.
    connect(&db::AppDatabase::events(), &db::StoreEvents::storeReplaced, this, [this] { load(); });
}

QCoro::Task<void> HistoryNoticeBanner::load()
{
    QPointer<HistoryNoticeBanner> self(this);
    const std::optional<QString> notice = co_await db::takeHistoryNotice();
    if (!self || !notice)
        co_return;
    m_text->setText(*notice);
    show();
    // Another screen stands over the dashboard: the learner reads it there
    // now, and finds the banner on the way back.
    if (!isVisible())
        ui::showSnackBar(this, *notice, kNoticeSnackMs);
}

} // namespace tavimo::shell
