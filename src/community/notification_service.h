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

// Whether the learner has still to read it. Only an explicit true counts as
// read, so that the count, the dot and the banner always agree.
bool isUnread(const NotificationMap &notification);

} // namespace tavimo::community
