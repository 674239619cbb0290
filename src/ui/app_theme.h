#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace tavimo::ui {

// Colours of the application's purple theme.
namespace colors {
inline const QColor kPurple50{0xF3, 0xE5, 0xF5};
inline const QColor kPurple100{0xE1, 0xBE, 0xE7};
inline const QColor kPurple500{0x9C, 0x27, 0xB0};
inline const QColor kPurple700{0x7B, 0x1F, 0xA2};
inline const QColor kPurple900{0x4A, 0x14, 0x8C};
inline const QColor kPurpleAccent{0xE0, 0x40, 0xFB};
inline const QColor kPrimary{0x51, 0x2D, 0xA8}; // deep purple 700
inline const QColor kBackground{0xFF, 0xFF, 0xFF};

// The Material shades the screens share, so each screen names a colour
// instead of repeating its value.
inline const QColor kDeepPurple{0x67, 0x3A, 0xB7};
inline const QColor kInk{0x1C, 0x1B, 0x1F}; // body text
inline const QColor kGrey900{0x21, 0x21, 0x21};
inline const QColor kGrey700{0x61, 0x61, 0x61};
inline const QColor kGrey600{0x75, 0x75, 0x75};
inline const QColor kGrey500{0x9E, 0x9E, 0x9E};
inline const QColor kGrey400{0xBD, 0xBD, 0xBD};
inline const QColor kGrey300{0xE0, 0xE0, 0xE0};
inline const QColor kGrey100{0xF5, 0xF5, 0xF5};
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kGreen{0x4C, 0xAF, 0x50};
inline const QColor kOrange{0xFF, 0x98, 0x00};
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kTeal{0x00, 0x96, 0x88};

// The focus ring: a dark line between two light ones, so that one of them
// stands out whatever face the control has and whatever lies around it.
// Near black, unlike every border the theme draws for a state (an unread
// notification, the current question, a chosen option, all purple), so
// that a marked card is never taken for the one with the keyboard.
inline const QColor kRingDark{0x12, 0x12, 0x12};
inline const QColor kRingLight{0xFF, 0xFF, 0xFF};
} // namespace colors

// The relative luminance of `c` (0 for black to 1 for white) and the
// contrast ratio of two colours (1 to 21), as the web's accessibility
// guidelines define them; a focus mark needs at least 3 against what it is
// seen on.
double relativeLuminance(const QColor &c);
double contrastRatio(const QColor &a, const QColor &b);

struct AppTheme {
    QPalette palette;
    QString styleSheet;
};

// "rgba(r,g,b,a)" for style sheets: `c` at the given opacity.
QString rgba(const QColor &c, double alpha);

// The light purple theme; there is no dark variant, so it serves both modes.
AppTheme buildAppTheme();

// Gives `window` the theme and the application the keyboard's conventions
// (Enter presses the focused button; the focus ring), once for all screens.
void applyAppTheme(QWidget *window);

} // namespace tavimo::ui
