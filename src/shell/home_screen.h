#pragma once

#include "shell/groups_card.h"
#include "shell/home_data.h"
#include "shell/shell_style.h"
#include "platform/result.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;

namespace tavimo::ui {
class ElidedLabel;
}
class QPushButton;
class QScrollArea;
class QTimer;

namespace tavimo::shell {

class NavigationHeader;

// The dashboard after start-up: header, side menu, welcome with Refresh, the
// two columns of cards, and the latest-updates panel.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // The side menu and the latest-updates panel keep their width in every
    // window; only the middle column narrows, down to what its welcome
    // header and Refresh button need side by side. Below that the dashboard's
    // cards scroll sideways inside the middle column.
    static constexpr int kNarrowestMiddleColumn = 280;
    static constexpr int kNarrowestWidth = 2 * kSideColumnWidth + kNarrowestMiddleColumn;

    explicit HomeScreen(QWidget *parent = nullptr);

    QCoro::Task<void> loadHomeData();
    // Each answers whether it succeeded, or what failed in words a learner
    // can read; the details of a failure are logged here.
    QCoro::Task<Status> loadHomeUser();
    QCoro::Task<Status> loadHomeGroups();
    QCoro::Task<void> refreshHome();
    QCoro::Task<void> joinGroupFromHome(qint64 groupId);
    void openSupportChat();
    void openGroupChat();

    const QString &username() const { return m_username; }
    const HomeData &homeData() const { return m_homeData; }
    const QList<GroupMap> &groups() const { return m_groups; }
    const JoinedMarks &joinedGroups() const { return m_joinedGroups; }
    bool loadingGroups() const { return m_loadingGroups; }
    bool refreshing() const { return m_refreshing; }

private:
    QWidget *buildWelcomeHeader();
    QWidget *buildDashboardContent();
    void redraw();
    static bool stillShown(const QPointer<HomeScreen> &screen);

    QString m_username = QStringLiteral("User");
    HomeData m_homeData = makeHomeData();
    QList<GroupMap> m_groups;
    JoinedMarks m_joinedGroups;
    bool m_loadingGroups = true;
    bool m_refreshing = false;

    NavigationHeader *m_header;
    ui::ElidedLabel *m_welcome = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QTimer *m_spinner = nullptr;
    GroupsCard *m_groupsCard = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace tavimo::shell
