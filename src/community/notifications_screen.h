#pragma once

#include "community/notification_service.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace tavimo::community {

// What the notifications screen shows: loaded when it opens, after every
// successful mark and on request.
struct NotificationsScreenState {
    QList<NotificationMap> notifications;
    bool isLoading = true;
    bool isOffline = false;
    bool hasError = false;
    QString errorMessage;

    int unreadCount() const;
};

// "You have N unread notification(s)".
QString unreadBannerText(int count);

// The learner's notifications with an unread banner; pressing one marks it
// read.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(QWidget *parent = nullptr);

    const NotificationsScreenState &state() const { return m_state; }

    QCoro::Task<void> loadNotifications();
    QCoro::Task<void> markReadAndReload(qint64 id);
    QCoro::Task<void> markAllReadAndReload();
    QCoro::Task<void> clearAll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildMessageView(const QString &name, const QString &icon, const QColor &tint, const QString &title,
                              const QString &text, const QString &button);
    QWidget *buildNotificationCard(const NotificationMap &notification);
    void redraw();
    void fillList();
    void updateListMargins();

    NotificationsScreenState m_state;
    // The load started last is the one shown.
    quint64 m_loadGeneration = 0;
    QHBoxLayout *m_actions = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_errorView = nullptr;
    QVBoxLayout *m_list = nullptr;
};

} // namespace tavimo::community
