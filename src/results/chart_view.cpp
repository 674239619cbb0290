/*
 * Shows a chart from a cached pixmap, which is painted anew when it is missing or no longer
 * matches the widget's size or pixel ratio.
 */
#include "results/chart_view.h"

#include <QPainter>

namespace tavimo::results {

void ChartCanvas::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // Rounded once and compared in that form, so a fractional size such as 151.5 does not miss the
    // cache on each redraw.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.isNull() || m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter painter(&m_cache);
        paintChart(painter, QSizeF(size()));
        ++m_paintCount;
    }
    QPainter(this).drawPixmap(0, 0, m_cache);
}

} // namespace tavimo::results
