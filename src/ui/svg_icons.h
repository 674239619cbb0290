#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace tavimo::ui {

// A one-colour SVG icon from the resources, drawn in `color` (its opacity
// included) at `size` device-independent pixels. The files are drawn in
// black (#000000), which is replaced by the colour. A missing file gives a
// null pixmap.
QPixmap svgIconPixmap(const QString &resourcePath, const QColor &color, int size, qreal devicePixelRatio = 1.0);

} // namespace tavimo::ui
