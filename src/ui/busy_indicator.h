/*
 * Declares a spinner that its own show and hide events start and stop, so its users only show or
 * hide it.
 */
#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace tavimo::ui {

// An indeterminate circular progress indicator: an arc that turns while the
// widget is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    // An invalid colour, which is the default, is replaced by the theme's kPrimary. The diameter
    // becomes the widget's fixed size.
    explicit BusyIndicator(QWidget *parent = nullptr, int diameter = 36, qreal strokeWidth = 4,
                           QColor color = QColor());

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    qreal strokeWidth() const { return m_strokeWidth; }
    QColor color() const { return m_color; }
    bool isSpinning() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_strokeWidth;
    QColor m_color;
    QVariantAnimation m_animation;
};

} // namespace tavimo::ui
