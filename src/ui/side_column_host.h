#pragma once

#include <QWidget>

namespace tavimo::ui {

// A screen body with the promotion panel in a fixed column at its right,
// shown only while the window is at least `minWindowWidth` wide (0: always)
// and the screen allows it (e.g. once its data has loaded).
class SideColumnHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 320;
    static constexpr int kWideColumnWidth = 340;

    SideColumnHost(QWidget *content, int minWindowWidth, int columnWidth = kColumnWidth, QWidget *parent = nullptr);

    void setPanelAllowed(bool allowed);
    bool isPanelShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateColumn();

    QWidget *m_column = nullptr;
    QObject *m_watchedWindow = nullptr;
    int m_minWindowWidth;
    int m_columnWidth;
    bool m_allowed = true;
};

} // namespace tavimo::ui
