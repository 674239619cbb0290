#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace tavimo::practice {

// A small circular progress indicator: a ring filled to `progress` (0 to 1)
// when the amount is known, otherwise an arc that keeps turning.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(const QColor &color, int diameter = 24, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setProgress(std::optional<double> progress);
    std::optional<double> progress() const { return m_progress; }
    bool isDeterminate() const { return m_progress.has_value(); }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // Draws a ring centred in `area`; shared with views that paint it
    // themselves instead of holding a child widget.
    static void paintRing(QPainter &painter, const QRectF &area, const QColor &color,
                          std::optional<double> progress, int turnDegrees);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    int m_diameter;
    std::optional<double> m_progress;
    int m_turn = 0;
    QTimer m_timer;
};

} // namespace tavimo::practice
