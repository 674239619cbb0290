#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace tavimo::practice {

// A small spinning arc: the progress mark of loading areas and busy buttons.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 24, QColor color = QColor(0x51, 0x2D, 0xA8), QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace tavimo::practice
