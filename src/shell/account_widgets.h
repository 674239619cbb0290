#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tavimo::ui {
class DialogCard;
}

namespace tavimo::shell {

// The building blocks of the account page.

inline const QColor kWhatsAppGreen{0x25, 0xD3, 0x66};

// A Material icon as a fixed-size label.
QLabel *accountIcon(const QString &name, const QColor &color, int size);
// A rounded row on a very light grey ground: the icon on a tinted square, the
// title above the subtitle, and a chevron; a click runs `onTap`.
QPushButton *buildActionTile(const QColor &accent, const QString &icon, const QString &title,
                             std::function<void()> onTap, const QString &subtitle);
// A light grey box: the small icon beside the label, the value below in the
// accent colour. The value label is named `valueName`.
QFrame *buildStatTile(const QColor &accent, const QString &icon, const QString &label, const QString &value,
                      const QString &valueName);
// A light grey box: the icon, then the label above the value (two lines at
// most, then an ellipsis). The value label is named `valueName`.
QFrame *buildInfoRow(const QColor &accent, const QString &icon, const QString &label, const QString &value,
                     const QString &valueName);
// A full-width filled button with a white icon and label.
QPushButton *filledButton(const QString &text, const QString &icon, const QColor &background);

// The About dialog; "Close", Escape and a click beside it close it.
ui::DialogCard *buildAboutAppDialog(QWidget *parent);
// The removal confirmation: accepted by "Open WhatsApp", rejected by "Cancel",
// Escape or a click beside it.
ui::DialogCard *buildDataRemovalDialog(QWidget *parent);

// "66.7%": one decimal.
QString accuracyText(double accuracy);
// "1 day", "0 days", "5 days".
QString streakText(int days);

} // namespace tavimo::shell
