#pragma once

#include "database/row.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace tavimo::results {

struct SessionDetail;

// The outcome of one stored practice session: score, percentage band and
// message, the counts, and the way on to the review of every answer.
class SessionResultScreen : public QWidget {
    Q_OBJECT
public:
    explicit SessionResultScreen(qint64 sessionId, QWidget *parent = nullptr);

    qint64 sessionId() const { return m_sessionId; }
    bool loading() const { return m_loading; }

    // Runs one load and applies it while the screen is still shown; loads may
    // overlap, and the one that ends last decides what is shown.
    void loadSessionResult();
    void openAnswerReview();

private:
    QCoro::Task<> runLoad();
    void applySessionResult(const SessionDetail &detail);
    void redraw();
    QWidget *buildLoadingView();
    QWidget *buildNotFoundView();
    QWidget *buildResultView();
    void close();

    const qint64 m_sessionId;
    std::optional<db::Row> m_session;
    db::Rows m_answers;
    bool m_loading = true;
    QStackedLayout *m_views;
};

} // namespace tavimo::results
