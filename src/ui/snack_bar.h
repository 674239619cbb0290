#pragma once

#include "ui/app_theme.h"

#include <QColor>
#include <QFrame>
#include <QQueue>
#include <QTimer>

class QLabel;

namespace tavimo::ui {

// Floating messages at the foot of the window, shown one after another, each
// for its own duration. They have no action and take no press: a press on
// one reaches the control beneath it.
class SnackBarHost : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;
    static inline const QColor kDefaultColor{0x32, 0x32, 0x32};
    // The application's success and failure backgrounds.
    static inline const QColor &kSuccessColor = colors::kGreen;
    static inline const QColor &kFailureColor = colors::kRed;
    static constexpr int kDefaultRadius = 6;

    explicit SnackBarHost(QWidget *window);

    // `icon`, a Material icon's name, stands in white before the text when
    // given.
    void show(const QString &text, int durationMs = kDefaultMs, const QColor &background = kDefaultColor,
              const QString &icon = {}, int cornerRadius = kDefaultRadius);
    // The message on screen now, or an empty text.
    QString currentText() const;
    int pendingCount() const { return int(m_queue.size()); }

    // The host of the window that shows `widget`, or nullptr.
    static SnackBarHost *of(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Message {
        QString text;
        int durationMs;
        QColor background;
        QString icon;
        int cornerRadius;
    };
    void showNext();
    void place();

    QLabel *m_icon;
    QLabel *m_label;
    QTimer m_timer;
    QQueue<Message> m_queue;
    bool m_showing = false;
};

// Shows a snack bar in the window of `context`; does nothing when the screen
// is gone or has no window, so a late answer cannot crash anything.
void showSnackBar(const QWidget *context, const QString &text, int durationMs = SnackBarHost::kDefaultMs,
                  const QColor &background = SnackBarHost::kDefaultColor, const QString &icon = {},
                  int cornerRadius = SnackBarHost::kDefaultRadius);

} // namespace tavimo::ui
