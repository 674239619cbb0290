#pragma once

#include "database/row.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>
#include <utility>

namespace tavimo::practice {

// One question as the practice screens use it: every column of its
// likely_questions row plus `subject_name`. A copy: changing it changes
// nothing stored.
using SessionQuestion = db::Row;

// Subject name to that subject's questions, in insertion order: the order of
// the keys is the order of the subject tabs. A subject without questions has
// no key.
class QuestionsBySubject {
public:
    using Entry = std::pair<QString, QList<SessionQuestion>>;

    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    bool contains(const QString &subject) const { return indexOf(subject) >= 0; }
    QStringList keys() const;
    const QString &keyAt(int i) const { return m_entries.at(i).first; }
    // The subject's questions; empty for an unknown subject.
    QList<SessionQuestion> value(const QString &subject) const;
    // Sets a subject's list; a new subject goes to the end.
    void insert(const QString &subject, QList<SessionQuestion> questions);
    // Appends one question, creating the subject at the end on first use.
    void append(const QString &subject, const SessionQuestion &question);
    // Every question, subjects in key order, each subject's in order.
    QList<SessionQuestion> allQuestions() const;
    int totalCount() const;
    const QList<Entry> &entries() const { return m_entries; }

private:
    int indexOf(const QString &subject) const;
    QList<Entry> m_entries;
};

// What the question screen is given.
struct PracticeSessionArgs {
    QString classLevel;
    QString examCategory;
    std::optional<int> examYear;
    int durationSeconds = 0;
    qint64 sessionId = 0;
    QuestionsBySubject questionsBySubject;
    QString mode = QStringLiteral("exam"); // "exam" or "study"
    // An exam counts down from `durationSeconds`. A session taken up again
    // whose setup set no time limit has nothing to count down from: it runs
    // without a countdown and only SUBMIT ends it.
    bool timed = true;
    // The session's started_at as first stored (a resumed session keeps
    // it); empty when not known.
    QString startedAt;
};

// The newest unfinished session, as the resume card keeps it.
struct AbandonedSession {
    qint64 id = 0;
    qint64 setupId = 0;
    qint64 totalQuestions = 0;
    qint64 answeredCount = 0;
    qint64 remainingCount = 0;
    QString classLevel;
    QString examCategory;
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 questionsPerSubject = 0;
    std::optional<QString> questionIds;
    QString startedAt;
};

} // namespace tavimo::practice

Q_DECLARE_METATYPE(tavimo::practice::PracticeSessionArgs)
