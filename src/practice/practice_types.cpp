/*
 * Implements an insertion-ordered map from subject name to question list over a plain list of
 * pairs, where lookups by name go through a linear search in indexOf. Both writers search before
 * they add, so a name occurs at most once and existing keys keep their place.
 */
#include "practice/practice_types.h"

namespace tavimo::practice {

int QuestionsBySubject::indexOf(const QString &subject) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == subject)
            return i;
    }
    return -1;
}

QStringList QuestionsBySubject::keys() const
{
    QStringList keys;
    for (const Entry &entry : m_entries)
        keys << entry.first;
    return keys;
}

QList<SessionQuestion> QuestionsBySubject::value(const QString &subject) const
{
    const int i = indexOf(subject);
    return i < 0 ? QList<SessionQuestion>() : m_entries.at(i).second;
}

void QuestionsBySubject::insert(const QString &subject, QList<SessionQuestion> questions)
{
    // With keys [A, B], inserting A replaces its list and keeps the order A, B; inserting C gives
    // A, B, C.
    const int i = indexOf(subject);
    if (i < 0)
        m_entries.append({subject, std::move(questions)});
    else
        m_entries[i].second = std::move(questions);
}

void QuestionsBySubject::append(const QString &subject, const SessionQuestion &question)
{
    const int i = indexOf(subject);
    if (i < 0)
        m_entries.append({subject, {question}});
    else
        m_entries[i].second.append(question);
}

QList<SessionQuestion> QuestionsBySubject::allQuestions() const
{
    QList<SessionQuestion> all;
    for (const Entry &entry : m_entries)
        all += entry.second;
    return all;
}

int QuestionsBySubject::totalCount() const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        n += int(entry.second.size());
    return n;
}

} // namespace tavimo::practice
