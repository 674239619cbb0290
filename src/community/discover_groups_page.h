#pragma once

#include "community/chat_service.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace tavimo::community {

// The study-groups page of the side menu: the available groups, each to
// join, with an offline view of its own and the promotion panel at the
// right of a wide window. Closes with true once a group was joined.
class DiscoverGroups : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelMinWindowWidth = 1200;

    explicit DiscoverGroups(QWidget *parent = nullptr);

    const QList<GroupMap> &groups() const { return m_groups; }
    bool isLoading() const { return m_isLoading; }
    bool isOffline() const { return m_isOffline; }

    QCoro::Task<> loadAvailableGroups();
    QCoro::Task<> joinGroupFromList(qint64 groupId);

private:
    void redraw();
    QWidget *buildList();

    QList<GroupMap> m_groups;
    bool m_isLoading = true;
    bool m_isOffline = false;

    QVBoxLayout *m_body;
};

} // namespace tavimo::community
