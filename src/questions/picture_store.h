#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QString>

#include <optional>

namespace tavimo::questions {

// How the pictures of one full download went.
struct PictureCounts {
    int fetched = 0;
    int failed = 0;
    int existing = 0;
};

// What the local store holds.
struct LocalSyncStatus {
    qint64 subjects = 0;
    qint64 questions = 0;
    int images = 0;
    // `last_full_sync`, none when it was never written.
    std::optional<QString> lastSync;
    // Questions without subjects do not count as stored materials.
    bool hasData() const { return subjects > 0; }
};

// A downloaded picture larger than this is refused: no question picture comes
// near it, and a larger body is an error page or a runaway transfer.
constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

// Fetches, one after another, every question and explanation picture of the
// questions (full-download payloads) that is not stored yet. Never fails.
QCoro::Task<PictureCounts> downloadQuestionImages(QJsonArray questions);

// The address a stored picture value is fetched from: a value beginning with
// "http" unchanged, any other from the backend's pictures endpoint.
QString pictureAddress(const QString &value, const QString &baseUrl);

// Removes the pictures folder with everything in it. Never fails.
QCoro::Task<void> clearDownloadedImages();

// Counts of subjects, questions and stored pictures, and the time of the last
// full download. Fails when the store cannot be read: an unreadable store is
// not an empty one.
QCoro::Task<Result<LocalSyncStatus>> getLocalSyncStatus();

} // namespace tavimo::questions
