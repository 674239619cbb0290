#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tavimo::questions {

// The line icons of the practice screens, by name (the file names under
// icons/), drawn in one colour.
QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString &name, const QColor &color, int size = 24);

// Makes the icon files reachable as ":/questions/icons/<name>.svg" (style
// sheets name them that way); the functions above do it themselves.
void registerIcons();

} // namespace tavimo::questions
