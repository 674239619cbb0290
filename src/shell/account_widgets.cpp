/*
 * Creates the reusable pieces of the account page (icons, tiles, rows, buttons), its two dialogs
 * and the texts for accuracy and streak. The pieces come back without a parent and join the widget
 * tree when the caller adds them to a layout, while the dialogs are created under the parent
 * passed in. Tiles hand a click to their callback; the dialogs only report accept or reject, and
 * acting on that result is left to the caller. Values that may change later sit in labels whose
 * object names the caller chooses.
 */
#include "shell/account_widgets.h"

#include "results/results_format.h"
#include "results/results_widgets.h"
#include "shell/help_page.h"
#include "ui/app_theme.h"
#include "ui/dialog_layer.h"
#include "ui/elided_label.h"
#include "ui/material_icons.h"
#include "ui/row_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavimo::shell {

using results::cssColor;
using results::textLabel;
using results::tint;
using ui::colors::kGrey600;
using ui::colors::kInk;

namespace {
// Ground of an action tile at rest; hovering switches it to kGrey100.
const QColor kTileGround{0xFA, 0xFA, 0xFA};

// Shared ground of the stat tiles and info rows. The boxes all carry the same object name because
// the style rule selects by it, so look up a particular tile through its value label instead. The
// id also keeps the rule off the labels inside, which are QFrames too.
QFrame *greyBox()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("accountTile"));
    box->setStyleSheet(QStringLiteral("QFrame#accountTile { background: %1; border-radius: 12px; }")
                           .arg(cssColor(ui::colors::kGrey100)));
    return box;
}

ui::DialogCard *namedDialog(QWidget *parent, const QString &name)
{
    auto *dialog = new ui::DialogCard(parent);
    dialog->setObjectName(name);
    return dialog;
}

// A flat button with only coloured text, used for the dialogs' quiet choices; filledButton is the
// prominent counterpart.
QPushButton *textButton(const QString &text, const QColor &color)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                                         "font-size: 14px; font-weight: 600; padding: 8px 12px; }")
                              .arg(cssColor(color)));
    return button;
}
} // namespace

QLabel *accountIcon(const QString &name, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(ui::materialPixmap(name, color, size, 2.0));
    label->setFixedSize(size, size);
    // Lets the ground of the tile, card or dialog show through around the glyph.
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// Puts a row layout inside a button, so the whole tile is one click target and takes its hover
// colour as a unit. The style selects by type, not by id, so callers can name the tile afterwards
// without losing it. `onTap` must hold a callable, since the click handler does not test it.
QPushButton *buildActionTile(const QColor &accent, const QString &icon, const QString &title,
                             std::function<void()> onTap, const QString &subtitle)
{
    auto *tile = new ui::RowButton;
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(64);
    tile->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(cssColor(kTileGround), cssColor(ui::colors::kGrey100)));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(buildAccentTile(icon, accent, 40, 22));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, 15, 600, kInk));
    texts->addWidget(textLabel(subtitle, 12, 400, kGrey600));
    // The row is already installed on the tile, so attaching the nested layout here makes its
    // labels children of the tile. The loop below finds only children, so widgets have to be added
    // before it runs; one added later would catch the clicks meant for the button.
    row->addLayout(texts, 1);
    row->addWidget(accountIcon(QStringLiteral("chevron_right"), ui::colors::kGrey500, 22));
    // The labels are drawn on the button; the click belongs to the button.
    for (QWidget *child : tile->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The callback lives in the lambda, and the connection ends with the tile.
    QObject::connect(tile, &QPushButton::clicked, tile, [onTap = std::move(onTap)] { onTap(); });
    return tile;
}

// An empty `value` is fine: the label is still created under `valueName`, so the number can be
// filled in once it is known.
QFrame *buildStatTile(const QColor &accent, const QString &icon, const QString &label, const QString &value,
                      const QString &valueName)
{
    auto *box = greyBox();
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(buildAccentTile(icon, accent, 28, 16));
    // Stretched so that the icon keeps to the left and the label takes the rest of the line.
    top->addWidget(textLabel(label, 12, 400, kGrey600), 1);
    col->addLayout(top);
    auto *number = textLabel(value, 20, 700, accent);
    number->setObjectName(valueName);
    col->addWidget(number);
    return box;
}

QFrame *buildInfoRow(const QColor &accent, const QString &icon, const QString &label, const QString &value,
                     const QString &valueName)
{
    auto *box = greyBox();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(buildAccentTile(icon, accent, 36, 20));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(label, 12, 400, kGrey600));
    // Unlike the stat tile, which uses an ordinary label, this one limits its lines, so a long
    // value cannot make the row grow without end.
    auto *shown = new ui::ElidedLabel(value, 2);
    shown->setObjectName(valueName);
    shown->setTextColor(kInk);
    // Changes a copy of the label's own font, so the family is kept and only size and weight
    // differ; the copy has no effect until it is set back.
    QFont font = shown->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    shown->setFont(font);
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    return box;
}

// Sets no width of its own; the layout decides it. The disabled ground is derived from the same
// `background`, so a new colour needs no second value.
QPushButton *filledButton(const QString &text, const QString &icon, const QColor &background)
{
    auto *button = new QPushButton(ui::materialIcon(icon, Qt::white, 20), text);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(46);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
                                         "font-size: 15px; font-weight: 600; padding: 10px 16px; }"
                                         "QPushButton:disabled { background: %2; }")
                              .arg(cssColor(background), cssColor(tint(background, 0.6))));
    return button;
}

ui::DialogCard *buildAboutAppDialog(QWidget *parent)
{
    auto *dialog = namedDialog(parent, QStringLiteral("aboutAppDialog"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 20, 24, 12);
    col->setSpacing(12);
    auto *title = textLabel(QStringLiteral("About Quillora CBT Prep App"), 18, 700, kInk);
    col->addWidget(title);
    col->addWidget(accountIcon(QStringLiteral("school"), ui::colors::kPurple500, 64), 0, Qt::AlignHCenter);
    auto *about = textLabel(QStringLiteral("Quillora CBT Prep App is your ultimate companion for exam preparation, "
                                           "providing comprehensive practice materials for WAEC, JAMB, NECO, and more."),
                            14, 400, kInk);
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignCenter);
    // Caps the wrapped paragraph, so that it breaks into lines instead of widening the dialog.
    about->setMaximumWidth(360);
    col->addWidget(about);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(ui::colors::kGrey300)));
    col->addWidget(divider);
    // std::pair deduces const char * for both members, whatever the length of the literals. That
    // gives the two entries one common type, which the braced list needs. A further row is just
    // another pair.
    for (const auto &[label, value] : {std::pair{"Version:", "1.0.0"}, std::pair{"Developer:", "Quillora Team"}}) {
        auto *row = new QHBoxLayout;
        row->addWidget(textLabel(QString::fromUtf8(label), 14, 700, kInk));
        row->addStretch();
        row->addWidget(textLabel(QString::fromUtf8(value), 14, 400, kGrey600));
        col->addLayout(row);
    }
    auto *close = textButton(QStringLiteral("Close"), ui::colors::kPurple500);
    close->setObjectName(QStringLiteral("aboutClose"));
    // The dialog has a single outcome to offer, so closing it counts as accepting.
    QObject::connect(close, &QPushButton::clicked, dialog, &ui::DialogCard::accept);
    col->addWidget(close, 0, Qt::AlignRight);
    return dialog;
}

// Asks for confirmation and does nothing else: no message is written and no link is opened here.
// The caller starts WhatsApp when the dialog is accepted.
ui::DialogCard *buildDataRemovalDialog(QWidget *parent)
{
    auto *dialog = namedDialog(parent, QStringLiteral("dataRemovalDialog"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(accountIcon(QStringLiteral("warning"), ui::colors::kRed, 24));
    head->addWidget(textLabel(QStringLiteral("Request Data Removal"), 18, 700, ui::colors::kRed), 1);
    col->addLayout(head);
    for (const char *text : {"Account and data removal is handled by our support team.",
                             "To have your account and all associated data removed from our servers, please send us a "
                             "WhatsApp message. We will process your request within 24 hours."}) {
        auto *line = textLabel(QString::fromUtf8(text), 14, 400, kInk);
        line->setWordWrap(true);
        line->setMaximumWidth(400);
        col->addWidget(line);
    }
    auto *actions = new QHBoxLayout;
    // The leading stretch pushes both buttons to the right, with Cancel before the filled button.
    actions->addStretch();
    auto *cancel = textButton(QStringLiteral("Cancel"), kGrey600);
    cancel->setObjectName(QStringLiteral("removalCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &ui::DialogCard::reject);
    actions->addWidget(cancel);
    auto *open = filledButton(QStringLiteral("Open WhatsApp"), QStringLiteral("chat"), kWhatsAppGreen);
    open->setObjectName(QStringLiteral("removalOpenWhatsApp"));
    QObject::connect(open, &QPushButton::clicked, dialog, &ui::DialogCard::accept);
    actions->addWidget(open);
    col->addLayout(actions);
    return dialog;
}

// Expects a percentage, not a fraction, because the number is passed on unscaled: pass 66.7 rather
// than 0.667.
QString accuracyText(double accuracy)
{
    return results::formatFixed(accuracy, 1) + QLatin1Char('%');
}

// Only exactly 1 drops the "s", so 0 and 2 give "0 days" and "2 days".
QString streakText(int days)
{
    return QString::number(days) + QStringLiteral(" day") + (days == 1 ? QString() : QStringLiteral("s"));
}

} // namespace tavimo::shell
