#pragma once

#include "results/results_history.h"

#include <QFrame>

namespace tavimo::results {

class ResultsHistoryScreen;

// One session of the results history: number, percentage, trend against the
// session before it, counts, category and year; opened, its subject
// performance and its questions by subject.
class SessionCard : public QFrame {
    Q_OBJECT
public:
    SessionCard(ResultsHistoryScreen *screen, int index, QWidget *parent = nullptr);
    QString cardKey() const { return m_key; }
    bool isOpen() const { return m_open; }

private:
    QWidget *buildHeader();
    QWidget *buildContent();
    QWidget *buildSubjectPerformanceCard(const QList<SubjectSessionStats> &subjects, double p);
    QWidget *buildSubjectPerformanceRow(const SubjectSessionStats &stats, int position);
    QWidget *buildQuestionsBySubject(const SubjectGroup &group);
    QWidget *buildHistoryQuestionRow(int index, const HistoryAnswer &answer, const QString &groupName);

    ResultsHistoryScreen *m_screen;
    int m_index;
    QString m_key;
    bool m_open;
};

} // namespace tavimo::results
