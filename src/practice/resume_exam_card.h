#pragma once

#include "practice/practice_types.h"

#include <QCoroTask>
#include <QFrame>

#include <optional>

class QVBoxLayout;

namespace tavimo::practice {

// The "Quick Actions" card of the home dashboard: the newest unfinished
// session, which it reopens in exam mode, and the way to the results history.
class ResumeExamCard : public QFrame {
    Q_OBJECT
public:
    explicit ResumeExamCard(QWidget *parent = nullptr);

    QCoro::Task<void> findAbandonedSession();
    QCoro::Task<void> resumeSession();

    const std::optional<AbandonedSession> &abandonedSession() const { return m_abandonedSession; }
    bool loading() const { return m_loading; }

private:
    void redraw();
    QWidget *buildResumeExamTile();
    QWidget *buildResultsLinkTile();

    std::optional<AbandonedSession> m_abandonedSession;
    bool m_loading = true;
    std::optional<bool> m_questionIdsColumnKnown;
    bool m_resuming = false;
    QVBoxLayout *m_tiles = nullptr;
};

} // namespace tavimo::practice
