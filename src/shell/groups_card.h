#pragma once

#include "community/chat_format.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QList>

class QVBoxLayout;
class QLabel;
class QPushButton;

namespace tavimo::shell {

// Study groups as the backend lists them (`id`, `name`, `participants_count`).
using GroupMap = QJsonObject;
// Joined marks: a group's id as decimal text, and "support"; missing = not joined.
using JoinedMarks = QHash<QString, bool>;

// "?" for an empty name, else the first letters of its first two words,
// upper-cased ("Physics Club" gives "PC"). Empty words (leading or doubled
// blanks) give no letter.
QString groupInitials(const QString &name);

// The colour rule and member text shared with the study-groups page.
using community::groupAvatarColor;
using community::memberCountText;

// The study-groups and support card of the dashboard. It shows what the
// dashboard hands it and reports the learner's taps.
class GroupsCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kShownGroups = 3;

    explicit GroupsCard(QWidget *parent = nullptr);

    void setGroups(const QList<GroupMap> &groups, const JoinedMarks &joined, bool loading);

signals:
    void supportChatRequested();
    void groupChatRequested();
    void joinRequested(qint64 groupId);

private:
    QWidget *buildGroupCard(const GroupMap &group, bool joined);

    QLabel *m_supportBadge;
    QLabel *m_supportSubtitle;
    QPushButton *m_supportButton;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_body;
};

} // namespace tavimo::shell
