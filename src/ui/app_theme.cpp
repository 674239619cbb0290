/*
 * Puts together the application's look and the colour arithmetic that goes with it. buildAppTheme
 * makes a palette and a style sheet from the same colour constants, and applyAppTheme sets both on
 * a window and then installs the keyboard convention. The functions for luminance, contrast and
 * rgba text depend on their arguments alone.
 */
#include "ui/app_theme.h"

#include "ui/keyboard_convention.h"

#include <QWidget>

#include <cmath>

namespace tavimo::ui {

AppTheme buildAppTheme()
{
    using namespace colors;
    QPalette p;
    p.setColor(QPalette::Window, kBackground);
    p.setColor(QPalette::Base, kBackground);
    p.setColor(QPalette::AlternateBase, kPurple50);
    p.setColor(QPalette::WindowText, kInk);
    p.setColor(QPalette::Text, kInk);
    p.setColor(QPalette::Button, kPurple50);
    p.setColor(QPalette::ButtonText, kPrimary);
    p.setColor(QPalette::Highlight, kPrimary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kPrimary);
    p.setColor(QPalette::LinkVisited, kPurpleAccent);
    p.setColor(QPalette::ToolTipBase, kPurple900);
    p.setColor(QPalette::ToolTipText, Qt::white);

    // The numbers follow the order of the arguments to arg: %1 is kBackground, %2 kPrimary, %3
    // kPurple500, %4 kPurple50, %5 kGrey400, %6 kGrey100, %7 kGrey600 and %8 kInk. A new colour
    // belongs at the end, or the existing rules change colour.
    const QString styleSheet = QStringLiteral(R"(
QMainWindow, QStackedWidget#navigator { background: %1; }
QPushButton {
  background: %2; color: white; border: none; border-radius: 6px; padding: 8px 16px;
}
QPushButton:hover { background: %3; }
QPushButton:disabled { background: %5; color: %6; }
QPushButton[flat="true"] { background: transparent; color: %2; }
QLineEdit, QComboBox, QSpinBox {
  border: 1px solid %5; border-radius: 4px; padding: 6px; background: white;
}
QLineEdit:focus, QComboBox:focus, QSpinBox:focus { border: 2px solid %2; }
QCheckBox::indicator:checked { background: %2; }
QRadioButton::indicator {
  width: 14px; height: 14px; border-radius: 9px; border: 2px solid %7; background: white;
}
QRadioButton::indicator:checked {
  border: 2px solid %2;
  background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                              stop: 0 %2, stop: 0.55 %2, stop: 0.65 white, stop: 1 white);
}
/* The current item of an open list stands out as clearly as the ring does;
   the list draws its items as a menu's, under the box's own name. */
QComboBox QAbstractItemView {
  background: white; color: %8; outline: none;
  selection-background-color: %2; selection-color: white;
}
QComboBox::item:selected { background: %2; color: white; border: none; }
QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }
/* The keyboard convention draws the one focus ring; the style adds no mark of its own. */
QAbstractButton, QTabBar { outline: none; }
/* Room inside a choice's edge for the ring, clear of its mark. */
QCheckBox, QRadioButton { padding: 4px 6px; }
QProgressBar { border: none; background: %4; height: 6px; }
QProgressBar::chunk { background: %2; }
)")
                                   .arg(kBackground.name(), kPrimary.name(), kPurple500.name(), kPurple50.name(), kGrey400.name(),
                                        kGrey100.name(), kGrey600.name(), kInk.name());
    return {p, styleSheet};
}

void applyAppTheme(QWidget *window)
{
    const AppTheme theme = buildAppTheme();
    window->setPalette(theme.palette);
    window->setStyleSheet(theme.styleSheet);
    KeyboardConvention::install();
}

double relativeLuminance(const QColor &c)
{
    const auto linear = [](double channel) {
        // Undoes the sRGB curve, which is a straight line near black and a power above that; a
        // channel of 0.5 becomes about 0.214.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    // The weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The lighter colour is always the numerator, so the order of the arguments does not matter. Black
// and white give 1.05 / 0.05 = 21, equal colours give 1, and the added 0.05 keeps the divisor
// above zero.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Only `alpha` counts, not the opacity `c` itself carries: kDeepPurple at 0.12 gives
// "rgba(103,58,183,0.12)".
QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace tavimo::ui
