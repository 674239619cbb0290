#pragma once

#include <QCoroTask>

namespace tavimo::db {

constexpr int kPracticeRetentionDays = 30;

// Runs the purge unless it ran within the last 24 hours. Never fails.
QCoro::Task<void> maybePurgeOldPracticeData();
// Deletes sessions older than the retention period, their answers and the
// setups no session uses any more. Answers the number of sessions deleted.
QCoro::Task<int> purgeOldPracticeData();

} // namespace tavimo::db
