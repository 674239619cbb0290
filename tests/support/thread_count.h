#pragma once

#include <QDir>
#include <QFile>

namespace tavimo::test {

// The threads the process runs now (Linux; 0 elsewhere), but for those of
// Qt's global pool, which come and go with other work.
inline int threadsBesideThePool()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        count += !name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("Thread (pooled)");
    }
    return count;
}

} // namespace tavimo::test
