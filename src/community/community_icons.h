#pragma once

#include <QColor>
#include <QPixmap>

namespace tavimo::community {

// The few line icons of the news views, drawn in code like the shared ones.
enum class NewsIcon { Calendar, Newspaper, WifiOff, Refresh };

QPixmap newsIconPixmap(NewsIcon icon, const QColor &color, int size = 16);

} // namespace tavimo::community
