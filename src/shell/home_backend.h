#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

namespace tavimo::shell {

// A list from the backend and whether the call succeeded; an empty list on
// failure, as the chat service gives it.
struct BackendList {
    QList<QJsonObject> items;
    bool ok = false;
};

// What the dashboard asks of the chat service.
QCoro::Task<BackendList> fetchHomeAvailableGroups();
QCoro::Task<BackendList> fetchHomeConversations();
QCoro::Task<bool> joinHomeGroup(int groupId);

} // namespace tavimo::shell
