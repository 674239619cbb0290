/*
 * Reads the notifications and marks them as read over the backend's HTTP interface. Each operation
 * only fills in a backend::Exchange with path, timeout and log lines, then returns the task of a
 * shared helper: fetchList for the list, confirm for a yes or no.
 */
#include "community/notification_service.h"

#include "community/backend_exchange.h"

namespace tavimo::community {

namespace {

// Shared by both mark operations. The offline and no-token lines are left at the Exchange's
// defaults, unlike in fetchNotifications.
backend::Exchange markCall(QString path, QString requestLine, QString errorLine)
{
    backend::Exchange call;
    call.method = "PUT";
    call.path = std::move(path);
    call.requestLine = std::move(requestLine);
    call.errorLine = std::move(errorLine);
    call.logStatus = false;
    call.timeout = NotificationService::kTimeout;
    return call;
}

} // namespace

bool isUnread(const NotificationMap &notification)
{
    // The comparison includes the JSON type: a missing key gives Undefined, which differs from
    // false, and so do null, 0 and "false".
    return notification.value(QStringLiteral("isRead")) == QJsonValue(false);
}

bool isRead(const NotificationMap &notification)
{
    return notification.value(QStringLiteral("isRead")) == QJsonValue(true);
}

QCoro::Task<QList<NotificationMap>> NotificationService::fetchNotifications()
{
    backend::Exchange call;
    call.path = QStringLiteral("/v1/notifications");
    call.offlineLine = QStringLiteral("Offline - cannot fetch notifications");
    call.noTokenLine = backend::kNoToken;
    call.requestLine = QStringLiteral("Fetching notifications from: ");
    call.errorLine = QStringLiteral("Error fetching notifications: ");
    call.timeout = kTimeout;
    return backend::fetchList(call, QStringLiteral(" notifications"));
}

QCoro::Task<bool> NotificationService::markNotificationAsRead(qint64 notificationId)
{
    // Id 42 gives the path "/v1/notifications/42/read".
    return backend::confirm(markCall(QStringLiteral("/v1/notifications/%1/read").arg(notificationId),
                                     QStringLiteral("Marking notification as read: "),
                                     QStringLiteral("Error marking notification as read: ")));
}

QCoro::Task<bool> NotificationService::markAllNotificationsAsRead()
{
    return backend::confirm(markCall(QStringLiteral("/v1/notifications/read-all"),
                                     QStringLiteral("Marking all notifications as read: "),
                                     QStringLiteral("Error marking all as read: ")));
}

} // namespace tavimo::community
