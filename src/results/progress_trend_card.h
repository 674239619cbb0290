#pragma once

#include "results/results_history.h"

#include <QFrame>

namespace tavimo::results {

// The "Progress Trend" card: the session percentages charted oldest first,
// with the first, the latest and the change between them.
QFrame *buildProgressTrendCard(const ResultsHistory &history);

} // namespace tavimo::results
