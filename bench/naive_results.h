#pragma once

#include "results/progress_summary.h"
#include "results/results_history.h"

#include <QCoroTask>

namespace tavimo::bench {

// The straightforward forms the grouped loaders replace: one aggregate
// statement per session for the summary, and every answer of every session
// with its question's full text for the history.
QCoro::Task<results::ProgressSummary> naiveProgressSummary();
QCoro::Task<Result<results::ResultsHistory>> naiveResultsHistory();

} // namespace tavimo::bench
