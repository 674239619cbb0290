#include "database/set_aside.h"

#include "platform/clock.h"
#include "platform/logging.h"

#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace tavimo::db {
namespace {

const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

bool anyExists(const QString &stem)
{
    if (QFileInfo::exists(stem))
        return true;
    for (const char *suffix : kCompanions) {
        if (QFileInfo::exists(stem + QLatin1String(suffix)))
            return true;
    }
    return false;
}

// A name that neither the file nor any of its companions uses yet.
QString freeTarget(const QString &path)
{
    const QString base = path + QString::fromUtf8(".unreadable-")
        + tavimo::clock().now().toString(QString::fromUtf8("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; anyExists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return target;
}

} // namespace

Result<QString> setAsideDatabaseFile(const QString &path)
{
    const QString target = freeTarget(path);
    // The companions go first: a journal left behind beside a new file of
    // the same name would be played back into it.
    std::vector<std::pair<QString, QString>> moved;
    auto undo = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            QFile::rename(it->second, it->first);
    };
    for (const char *suffix : kCompanions) {
        const QString from = path + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        QFile file(from);
        if (!file.rename(target + QLatin1String(suffix))) {
            undo();
            return Failure{QString::fromUtf8("could not move ") + from + QString::fromUtf8(": ") + file.errorString()};
        }
        moved.emplace_back(from, target + QLatin1String(suffix));
    }
    QFile file(path);
    if (!file.rename(target)) {
        const QString error = file.errorString();
        undo();
        return Failure{QString::fromUtf8("could not move ") + path + QString::fromUtf8(": ") + error};
    }
    logLine(QString::fromUtf8("Unreadable database moved to ") + target);
    return target;
}

} // namespace tavimo::db
