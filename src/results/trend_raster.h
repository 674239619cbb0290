#pragma once

#include "results/glyph_labels.h"

#include <QColor>
#include <QImage>
#include <QPolygonF>

namespace tavimo::results {

// Pixel-level drawing of the trend chart, into a premultiplied picture in
// device pixels. With a long history the chart has thousands of points a
// fraction of a pixel apart; drawn shape by shape through QPainter they cost
// a path each, here a short run of pixels each.

// Fills the area between the line through `points` (left to right) and the
// height `base`, in `shade`, into a still empty `layer`.
void fillAreaUnder(QImage &layer, const QPolygonF &points, double base, qreal ratio, const QColor &shade);

// A straight segment `width` wide with round ends between each two
// neighbouring points, antialiased; where segments overlap they cover
// their pixels once.
void strokeSegments(QImage &layer, const QPolygonF &points, double width, qreal ratio, const QColor &color);

// The marker of a trend point: a white circle of radius 4 under a purple one
// of radius 2, drawn once for each quarter-pixel offset.
class PointMarkers {
public:
    PointMarkers(qreal ratio, const QColor &color);
    void draw(PixelArea &layer, QPointF centre);

private:
    static constexpr int kSteps = 4;
    const Sprite &marker(int phase);

    qreal m_ratio;
    QColor m_color;
    int m_half;
    Sprite m_markers[kSteps * kSteps];
    bool m_drawn[kSteps * kSteps] = {};
};

} // namespace tavimo::results
