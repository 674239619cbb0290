#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace tavimo::db {

// The room a practice session, a download and the store's journals need on
// the disk that holds the data folder, beyond what a single row takes.
inline constexpr qint64 kFreeSpaceMargin = 5LL * 1024 * 1024;

// Whether the disk holding `folder` has the margin free; a refusal carries
// the full-disk cause. A disk whose figure cannot be read is not refused.
Status checkFreeSpace(const QString &folder);

// Tests stand a figure in for the disk's own; std::nullopt ends that.
void setFreeSpaceFigure(std::optional<qint64> bytes);

} // namespace tavimo::db
