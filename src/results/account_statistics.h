#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavimo::results {

// The four practice figures of the account page.
struct AccountStatistics {
    int testsTaken = 0;   // sessions with at least one stored answer
    double accuracy = 0.0; // unweighted mean of those sessions' percentages of answered rows
    int streakDays = 0;
    QString memberSince = QStringLiteral("2024"); // kept while no session exists
};

// A practised session as the streak sees it.
struct SessionDateRecord {
    QVariant sessionId;
    std::optional<QString> sessionDate; // `started_at`, none when the session has no start time
};

// Consecutive calendar days of practice, counted back from the newest day,
// which must be today or yesterday on the clock. Days are compared as local
// dates, so a 23- or 25-hour day around a clock change counts as one day.
// An unreadable date is logged as "Error parsing date: " and left out.
int countPracticeStreak(const QList<SessionDateRecord> &records);

// Reads the figures in three statements (per-session counts in one grouped
// pass, the practised sessions' dates, the first session's year). A failure
// is logged as "Error loading stats: " and stops the steps; the figures set so
// far are kept.
QCoro::Task<AccountStatistics> loadAccountStatistics();

} // namespace tavimo::results
