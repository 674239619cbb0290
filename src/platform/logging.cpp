#include "platform/logging.h"

#include <QMutex>

#include <algorithm>
#include <cstdio>

namespace tavimo {
namespace {
QMutex sinkMutex;
LogSink &sink()
{
    static LogSink s;
    return s;
}

// Lines quote outside text (picture names, server errors): a NUL would end
// the line early and other control characters would garble the terminal, so
// each is written as "\xNN". Tabs and line breaks stay as they are.
bool isHidden(QChar c)
{
    const char16_t code = c.unicode();
    return (code < 0x20 && code != u'\t' && code != u'\n') || code == 0x7f;
}

QString visible(const QString &line)
{
    if (std::none_of(line.cbegin(), line.cend(), isHidden))
        return line;
    QString shown;
    for (const QChar c : line) {
        if (isHidden(c))
            shown += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
} // namespace

void logLine(const QString &rawLine)
{
    const QString line = visible(rawLine);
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
