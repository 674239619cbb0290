#pragma once

#include "results/results_history.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class QScrollArea;
class QStackedLayout;

namespace tavimo::ui {
class LazyColumn;
}

namespace tavimo::results {

// "Practice Results": every session with saved answers, oldest first, one
// expandable card each, under a progress trend once there are two sessions.
class ResultsHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResultsHistoryScreen(QWidget *parent = nullptr);

    const ResultsHistory &history() const { return m_history; }
    bool loading() const { return m_loading; }
    const QSet<QString> &expandedSubjectKeys() const { return m_expandedSubjectKeys; }
    const QList<QColor> &subjectPalette() const { return historySubjectPalette(); }
    // Left and right inset of the header, trend card and session cards.
    int sideMargin() const;

    // Reads the history again; the current content stays until it arrives.
    void loadResultsHistory();
    void toggleSubjectGroupExpanded(const QString &key);
    // A session card's open state; kept here for the cards, which are built
    // and dropped as they scroll in and out of view.
    bool isCardOpen(const QString &cardKey) const { return m_openCards.contains(cardKey); }
    void setCardOpen(int index, bool open);
    void openHistoryQuestionDetail(const HistoryAnswer &answer, int index, const QString &groupName);
    ui::LazyColumn *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> runLoad();
    QCoro::Task<> loadCardDetail(qint64 sessionId);
    void redraw();
    void rebuildCard(int index);
    QWidget *buildHeader() const;
    QWidget *buildEmptyState() const;
    QWidget *buildItem(int item);
    int cardOffset() const { return m_history.size() >= 2 ? 2 : 1; }
    void close();

    ResultsHistory m_history;
    bool m_loading = true;
    QSet<QString> m_expandedSubjectKeys;
    QSet<QString> m_openCards;
    QSet<qint64> m_detailLoads;
    QStackedLayout *m_body;
    QScrollArea *m_scroll = nullptr;
    ui::LazyColumn *m_list = nullptr;
};

} // namespace tavimo::results
