#pragma once

#include "results/progress_summary.h"

#include <QFrame>

class QStackedLayout;

namespace tavimo::results {

// "Your Progress" on the home dashboard: tests taken, average accuracy, best
// and weakest subject, with two rings. Loads once, when it is created.
class ProgressSummaryCard : public QFrame {
    Q_OBJECT
public:
    explicit ProgressSummaryCard(QWidget *parent = nullptr);
    bool loading() const { return m_loading; }
    const ProgressSummary &summary() const { return m_summary; }

private:
    QCoro::Task<> loadProgressSummary();
    void redraw();
    QWidget *buildFigures();

    ProgressSummary m_summary;
    bool m_loading = true;
    QStackedLayout *m_views;
};

// A circular progress ring with its value text in the centre.
class SummaryRing : public QWidget {
public:
    SummaryRing(const QColor &color, double fill, const QString &text, QWidget *parent = nullptr);
    double fill() const { return m_fill; }
    // 80 by 80; in a column too narrow for two of them side by side, smaller.
    static constexpr int kSide = 80;
    static constexpr int kSmallestSide = 56;
    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return {kSmallestSide, kSmallestSide}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qBound(kSmallestSide, width, kSide); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_fill;
    QString m_text;
};

} // namespace tavimo::results
