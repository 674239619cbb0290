#include "database/set_aside.h"

#include "platform/clock.h"
#include "platform/logging.h"

#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace tavimo::db {
namespace {

const QString kAfterOpen = QString::fromUtf8("-after-open");

bool anyExists(const QString &stem)
{
    if (QFileInfo::exists(stem))
        return true;
    for (const QString &suffix : companionSuffixes()) {
        if (QFileInfo::exists(stem + suffix) || QFileInfo::exists(stem + suffix + kAfterOpen))
            return true;
    }
    return false;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

const QStringList &companionSuffixes()
{
    static const QStringList suffixes = {QString::fromUtf8("-journal"), QString::fromUtf8("-wal"), QString::fromUtf8("-shm")};
    return suffixes;
}

Result<QString> setAsideDatabaseFile(const QString &path, const QString &keptSuffix)
{
    const QString target = freeTarget(path);
    // The companions go first: a journal left behind beside a new file of
    // the same name would be played back into it.
    std::vector<std::pair<QString, QString>> moved;
    auto undo = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            QFile::rename(it->second, it->first);
    };
    auto move = [&](const QString &from, const QString &to) -> Status {
        QFile file(from);
        if (!file.rename(to)) {
            undo();
            return Failure{QString::fromUtf8("could not move ") + from + QString::fromUtf8(": ") + file.errorString()};
        }
        moved.emplace_back(from, to);
        return success();
    };
    std::vector<QString> sameAsKept;
    for (const QString &suffix : companionSuffixes()) {
        const QString live = path + suffix;
        const QString kept = live + keptSuffix;
        const bool hasKept = !keptSuffix.isEmpty() && QFileInfo::exists(kept);
        if (hasKept) {
            if (const Status s = move(kept, target + suffix); !s)
                return s.failure();
        }
        if (!QFileInfo::exists(live))
            continue;
        if (hasKept && contents(live) == contents(target + suffix)) {
            sameAsKept.push_back(live);
            continue;
        }
        if (const Status s = move(live, target + suffix + (hasKept ? kAfterOpen : QString())); !s)
            return s.failure();
    }
    QFile file(path);
    if (!file.rename(target)) {
        const QString error = file.errorString();
        undo();
        return Failure{QString::fromUtf8("could not move ") + path + QString::fromUtf8(": ") + error};
    }
    // Its bytes went aside with the kept copy.
    for (const QString &live : sameAsKept)
        QFile::remove(live);
    logLine(QString::fromUtf8("Unreadable database moved to ") + target);
    return target;
}

} // namespace tavimo::db
