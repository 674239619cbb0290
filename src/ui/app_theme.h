#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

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
} // namespace colors

struct AppTheme {
    QPalette palette;
    QString styleSheet;
};

// The light purple theme; there is no dark variant, so it serves both modes.
AppTheme buildAppTheme();

} // namespace tavimo::ui
