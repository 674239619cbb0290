#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace tavimo::questions {

// Draws a small circular progress ring centred in `area`: filled to
// `progress` (0 to 1) when the amount is known, otherwise an arc turned by
// `turnDegrees`, for views that paint their own progress mark.
void paintProgressRing(QPainter &painter, const QRectF &area, const QColor &color, std::optional<double> progress,
                       int turnDegrees);

} // namespace tavimo::questions
