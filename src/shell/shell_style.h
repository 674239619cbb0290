#pragma once

#include "ui/app_theme.h"

#include <QColor>
#include <QString>

namespace tavimo::shell {

// The dashboard's own shades, beside the shared ones in ui::colors.
namespace shade {
inline const QColor kDeepPurpleLight{0xED, 0xE7, 0xF6};
inline const QColor kViolet{0x7C, 0x4D, 0xFF};
inline const QColor kIndigo{0x3F, 0x51, 0xB5};
inline const QColor kGreenDark{0x1B, 0x5E, 0x20};
inline const QColor kGreenLight{0xA5, 0xD6, 0xA7};
inline const QColor kBlueLight{0xE3, 0xF2, 0xFD};
inline const QColor kPage{0xF5, 0xF5, 0xF7};
} // namespace shade

using ui::rgba;

// The dashboard's side menu and its latest-updates panel keep this width in
// every window.
inline constexpr int kSideColumnWidth = 260;

} // namespace tavimo::shell
