#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <memory>

class QPainter;

namespace tavimo::results {

// The painters take their data as shared lists: a repaint is needed exactly
// when a painter is handed another list object, whatever its contents.
using SliceValues = std::shared_ptr<const QList<int>>;
using TrendValues = std::shared_ptr<const QList<double>>;

// A ring of slices clockwise from 12 o'clock around a white hole.
class DonutPainter {
public:
    DonutPainter(SliceValues values, QList<QColor> palette, double radiusFactor, double holeRatio);
    void paint(QPainter &painter, const QSizeF &size) const;
    bool needsRepaint(const DonutPainter &previous) const { return m_values != previous.m_values; }

private:
    SliceValues m_values;
    QList<QColor> m_palette;
    double m_radiusFactor;
    double m_holeRatio;
};

// How the review's answers spread over subjects: slices by `count`.
class SubjectDistributionDonutPainter : public DonutPainter {
public:
    SubjectDistributionDonutPainter(SliceValues counts, QList<QColor> palette)
        : DonutPainter(std::move(counts), std::move(palette), 0.42, 0.58) {}
};

// How a session's correct answers spread over subjects: slices by `correct_answers`.
class SubjectPerformanceDonutPainter : public DonutPainter {
public:
    SubjectPerformanceDonutPainter(SliceValues correctAnswers, QList<QColor> palette)
        : DonutPainter(std::move(correctAnswers), std::move(palette), 0.35, 0.6) {}
};

// The sessions' percentages, oldest first, as a shaded line with labels.
class ProgressTrendLinePainter {
public:
    ProgressTrendLinePainter(TrendValues values, double maxValue, double minValue, double chartHeight);
    void paint(QPainter &painter, const QSizeF &size) const;
    bool needsRepaint(const ProgressTrendLinePainter &previous) const { return m_values != previous.m_values; }

    // Where point i of n lies on an area `width` wide.
    QPointF pointAt(int i, double width) const;

private:
    TrendValues m_values;
    double m_max;
    double m_min;
    double m_chartHeight;
};

} // namespace tavimo::results
