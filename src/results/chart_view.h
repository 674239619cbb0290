#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace tavimo::results {

// A widget that draws a chart once into a picture and shows that picture on
// every redraw until the chart's data, the widget's size or the screen's
// pixel ratio change, so scrolling and unrelated redraws cost no painting.
class ChartCanvas : public QWidget {
public:
    explicit ChartCanvas(QWidget *parent = nullptr) : QWidget(parent) {}
    void invalidate()
    {
        m_cache = QPixmap();
        update();
    }
    // How many times the chart itself was drawn; tests check the cache with it.
    int paintCount() const { return m_paintCount; }

protected:
    virtual void paintChart(QPainter &painter, const QSizeF &size) const = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_cache;
    int m_paintCount = 0;
};

// Shows one painter; a new painter replaces the picture only when the painter
// says the area needs drawing again.
template <typename Painter>
class PainterView : public ChartCanvas {
public:
    explicit PainterView(QWidget *parent = nullptr) : ChartCanvas(parent) {}
    void setPainter(Painter painter)
    {
        const bool changed = !m_painter || painter.needsRepaint(*m_painter);
        m_painter = std::move(painter);
        if (changed)
            invalidate();
    }

protected:
    void paintChart(QPainter &painter, const QSizeF &size) const override
    {
        if (m_painter)
            m_painter->paint(painter, size);
    }

private:
    std::optional<Painter> m_painter;
};

} // namespace tavimo::results
