#pragma once

#include <QCoroTask>

namespace tavimo::app {

// Readies the TeX formula parser once per process.
void warmUpMathRenderer();
bool mathRendererWarmedUp();

// Everything the first screen needs, in order; no step stops the start-up:
// each failure becomes one log line and the next step runs.
QCoro::Task<void> runStartup();

// What waits until the first window is shown: the look at every page of the
// database, which reads the whole file.
QCoro::Task<void> runAfterFirstWindow();

} // namespace tavimo::app
