#pragma once

#include <QColor>
#include <QString>

namespace tavimo::shell {

// The dashboard's own shades; the shared purple theme lives in ui/app_theme.h.
namespace shade {
inline const QColor kDeepPurple{0x67, 0x3A, 0xB7};
inline const QColor kDeepPurpleLight{0xED, 0xE7, 0xF6};
inline const QColor kViolet{0x7C, 0x4D, 0xFF};
inline const QColor kIndigo{0x3F, 0x51, 0xB5};
inline const QColor kGreen{0x4C, 0xAF, 0x50};
inline const QColor kGreenDark{0x1B, 0x5E, 0x20};
inline const QColor kGreenLight{0xA5, 0xD6, 0xA7};
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kBlueLight{0xE3, 0xF2, 0xFD};
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kGrey{0x75, 0x75, 0x75};
inline const QColor kGreyLight{0xE0, 0xE0, 0xE0};
inline const QColor kDarkGrey{0x61, 0x61, 0x61};
inline const QColor kNearBlack{0x21, 0x21, 0x21};
inline const QColor kPage{0xF5, 0xF5, 0xF7};
} // namespace shade

// "rgba(r,g,b,a)" for style sheets.
inline QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace tavimo::shell
