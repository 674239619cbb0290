#pragma once

#include <QString>

#include <functional>

namespace tavimo {

// The application's log: plain lines without levels, written to stderr.
void logLine(const QString &line);

// Replaces where log lines go (tests capture them); an empty sink restores stderr.
using LogSink = std::function<void(const QString &)>;
void setLogSink(LogSink sink);

} // namespace tavimo
