/*
 * Compares the bytes free on a folder's disk, or a figure set in their place, with a fixed margin
 * and turns a shortfall into a failure.
 */
#include "database/free_space.h"

#include <QDir>
#include <QStorageInfo>

namespace tavimo::db {
namespace {
std::optional<qint64> standInFigure;

qint64 bytesFree(const QString &folder)
{
    if (standInFigure)
        return *standInFigure;
    const QStorageInfo disk(folder);
    // -1 means unknown, which checkFreeSpace lets pass.
    return disk.isValid() && disk.isReady() ? disk.bytesAvailable() : -1;
}
} // namespace

Status checkFreeSpace(const QString &folder)
{
    const qint64 free = bytesFree(folder);
    // Exactly 5242880 bytes pass; one fewer is refused and reported as 5119 KB, since the division
    // rounds down.
    if (free < 0 || free >= kFreeSpaceMargin)
        return success();
    return Failure{QString::fromUtf8("only %1 KB free on the disk holding %2, %3 KB needed")
                       .arg(free / 1024)
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(kFreeSpaceMargin / 1024),
                   0, FailureCause::DiskFull};
}

void setFreeSpaceFigure(std::optional<qint64> bytes)
{
    standInFigure = bytes;
}

} // namespace tavimo::db
