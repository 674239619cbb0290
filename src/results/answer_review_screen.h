#pragma once

#include "results/answer_card.h"
#include "results/answer_review.h"

#include <QCoroTask>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace tavimo::results {

// Every stored answer of one session, by subject, with statistics and the
// subject distribution; optionally only the right or only the wrong answers.
class AnswerReviewScreen : public QWidget {
    Q_OBJECT
public:
    AnswerReviewScreen(qint64 sessionId, ReviewFilter filter, QWidget *parent = nullptr);

    qint64 sessionId() const { return m_sessionId; }
    const ReviewFilter &filter() const { return m_filter; }
    bool loading() const { return m_loading; }
    const QList<ReviewAnswer> &answers() const { return m_answers; }
    const QList<SubjectShare> &subjectShares() const { return m_subjectShares; }
    const ReviewImageState &images() const { return m_images; }

    // The filter menu's choice: "all", "correct" or "wrong" replaces this
    // screen by a fresh one for that filter.
    void selectFilter(const QString &value);
    // Side margin of the review: 32 on windows wider than 900, else 16.
    int sideMargin() const;

signals:
    void imagesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadAnswerReview();
    QCoro::Task<> cacheReviewImages();
    void redraw();
    QWidget *buildLoadingView();
    QWidget *buildEmptyView();
    QWidget *buildReviewView();
    QWidget *buildHeader();
    QWidget *buildStatistics();
    QWidget *buildDistribution();
    QWidget *buildSubjectSummary(const ReviewSubjectGroup &group);
    void close();

    const qint64 m_sessionId;
    const ReviewFilter m_filter;
    std::optional<db::Row> m_session;
    QList<ReviewAnswer> m_answers;
    QList<SubjectShare> m_subjectShares;
    bool m_loading = true;
    ReviewImageState m_images;
    QStackedLayout *m_views;
    QVBoxLayout *m_column = nullptr;
};

} // namespace tavimo::results
