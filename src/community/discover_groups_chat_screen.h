#pragma once

#include "community/chat_service.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tavimo::community {

// "Discover Groups" as the chat opens it: the available groups, or else the
// backend's paged discover list with "Load More". Closes with true once a
// group was joined, so the chat reloads its conversations.
class ChatDiscoverGroupsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatDiscoverGroupsScreen(QWidget *parent = nullptr);

    const QList<GroupMap> &groups() const { return m_groups; }
    bool isLoading() const { return m_isLoading; }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingMore() const { return m_isLoadingMore; }

    QCoro::Task<> loadGroups();
    QCoro::Task<> loadMoreGroups();
    QCoro::Task<> joinGroupAndReturn(qint64 groupId);

private:
    void redraw();
    QWidget *buildList();
    // Adds the groups whose id is not listed yet.
    void appendNewGroups(const QList<GroupMap> &incoming);

    QList<GroupMap> m_groups;
    bool m_isLoading = true;
    int m_currentPage = 1;
    bool m_hasMore = true;
    bool m_isLoadingMore = false;

    QVBoxLayout *m_body;
    QPointer<QScrollArea> m_scroll;
};

// How many members a group has, from the first count key it carries.
qint64 groupMemberCount(const GroupMap &group);

} // namespace tavimo::community
