#include "platform/logging.h"

#include <QMutex>

#include <cstdio>

namespace tavimo {
namespace {
QMutex sinkMutex;
LogSink &sink()
{
    static LogSink s;
    return s;
}
} // namespace

void logLine(const QString &line)
{
    QMutexLocker lock(&sinkMutex);
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void setLogSink(LogSink s)
{
    QMutexLocker lock(&sinkMutex);
    sink() = std::move(s);
}

} // namespace tavimo
