#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <chrono>

namespace tavimo::community {

// A notification as the backend sent it.
using NotificationMap = QJsonObject;

// The learner's notifications on the backend. Stateless; every operation
// checks the connection, needs a stored token, waits at most 15 s and
// answers a fixed failure value (empty list, false) on any failure, whose
// cause shows only in the log.
class NotificationService {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    static QCoro::Task<QList<NotificationMap>> fetchNotifications();
    static QCoro::Task<bool> markNotificationAsRead(qint64 notificationId);
    static QCoro::Task<bool> markAllNotificationsAsRead();
};

// Whether it counts as unread (banner, dot, "Mark all as read"): only an
// explicit false does. One without the flag is neither read nor unread.
bool isUnread(const NotificationMap &notification);

// Whether it has been read: only an explicit true. Anything else shows bold.
bool isRead(const NotificationMap &notification);

} // namespace tavimo::community
