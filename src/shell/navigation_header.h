#pragma once

#include "shell/home_data.h"
#include "ui/material_icons.h"

#include <QCoroTask>
#include <QFrame>

#include <functional>

namespace tavimo::ui {
class ElidedLabel;
}

class QLabel;
class QToolButton;

namespace tavimo::shell {

// An icon button with a red count badge over its top-right corner; a count
// of 0 or less shows no badge, 100 and more show "99+".
QWidget *buildBadgedIconButton(int count, const QString &icon, std::function<void()> action);

// The dashboard's top bar: the logo, which opens a fresh dashboard, and the
// greeting chip with the notifications, chats and account buttons.
class NavigationHeader : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 70;
    // A logo is a small picture: its download is bounded in time and size.
    static constexpr int kLogoTimeoutMs = 30000;
    static constexpr qint64 kMaxLogoBytes = 1024 * 1024;

    explicit NavigationHeader(HomeData data, QWidget *parent = nullptr);

    // A map other than the present one reloads the header; the same map,
    // with entries changed in place, does not.
    void setHomeData(HomeData data);

    void loadHeaderState();
    void checkSignedIn();

    bool authenticated() const { return m_authenticated; }
    int notificationCount() const { return m_notificationCount; }
    QString username() const { return m_username; }

private:
    void redraw();
    void showLogo();
    QCoro::Task<void> loadNetworkLogo(QString address);

    HomeData m_data;
    bool m_authenticated = false;
    int m_notificationCount = 0;
    QString m_username = QStringLiteral("User");

    QToolButton *m_logo;
    QFrame *m_chip;
    ui::ElidedLabel *m_chipName;
    QWidget *m_actions;
    QWidget *m_notifications = nullptr;
    QString m_logoUrl;
};

} // namespace tavimo::shell
