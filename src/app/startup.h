#pragma once

#include <QCoroTask>

namespace tavimo::app {

// Readies the TeX formula parser once per process.
void warmUpMathRenderer();
bool mathRendererWarmedUp();

// Everything the first screen needs, in order; no step stops the start-up:
// each failure becomes one log line and the next step runs.
QCoro::Task<void> runStartup();

} // namespace tavimo::app
