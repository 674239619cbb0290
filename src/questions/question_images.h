#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace tavimo::questions {

// The local file of a stored picture value inside the question-images folder,
// when one exists there; never fails (a failure is logged and gives nothing).
// The file test runs off the GUI thread, so the answer always arrives later.
QCoro::Task<std::optional<QString>> localQuestionImagePath(QString value);

// The colour of a picture's placeholder, chosen by the subject or category
// name it belongs to (whole, case-sensitive names; grey for any other).
QColor placeholderColor(const QString &label);

// A picture decoded off the GUI thread, from downloaded bytes or a file; a
// null image when the data is no picture. Large pictures are decoded at most
// kPictureMaxSide pixels on their long side (aspect kept): they are only ever
// shown fitted into small boxes, and a photograph decoded and drawn at full
// size would hold up the window for a noticeable time.
constexpr int kPictureMaxSide = 1600;
QCoro::Task<QImage> decodePicture(QByteArray data);
QCoro::Task<QImage> decodePictureFile(QString path);
// A picture file decoded off the GUI thread at most `maxSide` pixels on its
// long side, then scaled smoothly to fit `box` whole (aspect kept); a null
// image when the file is no picture.
QCoro::Task<QImage> decodePictureFile(QString path, int maxSide, QSize box);

// The part of a stored picture value used for the local lookup and the
// network request: everything before its first "?".
QString imageRequestValue(const QString &value);

} // namespace tavimo::questions
