/*
 * Finds and decodes question pictures, and picks placeholder colours. The file search and the
 * decoding run through QtConcurrent on pool threads; the coroutines take their arguments by value,
 * so nothing the caller owns has to outlive the wait. The decoders share readBounded, which limits
 * the decoded size when the format reports one, and a failed read comes out as a null image rather
 * than an error.
 */
#include "questions/question_images.h"

#include "platform/image_files.h"
#include "platform/logging.h"
#include "ui/app_theme.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace tavimo::questions {
namespace {

// An empty error with no path means there is no local copy; a filled error means the search itself
// could not be made, and is logged.
struct Lookup {
    std::optional<QString> path;
    QString error;
};

Lookup findLocalImage(const QString &value)
{
    const QString folder = questionImagesFolder();
    if (folder.isEmpty())
        return {std::nullopt, QStringLiteral("no documents folder")};
    const auto path = questionImageFilePath(value);
    // A value that names no safe file has no local copy: the download stores
    // pictures only under safe names.
    if (!path || !isFileInside(*path, folder))
        return {};
    return {path, {}};
}

QImage readBounded(QImageReader &reader, int maxSide = kPictureMaxSide)
{
    // The size is asked before decoding so that the reader can shrink as it reads: 4000 by 3000
    // becomes 1600 by 1200. When the format reports no size, the picture is read at full size.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    return reader.read();
}

QImage decodeData(const QByteArray &data)
{
    // Declared before the reader, which reads from it and so must be destroyed first.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readBounded(reader);
}

QImage decodeFile(const QString &path)
{
    QImageReader reader(path);
    return readBounded(reader);
}

QImage decodeFileToFit(const QString &path, int maxSide, QSize box)
{
    QImageReader reader(path);
    const QImage picture = readBounded(reader, maxSide);
    // An empty box skips the second scaling. Otherwise smaller pictures are enlarged too: 200 by
    // 100 in a 400 by 400 box becomes 400 by 200.
    if (picture.isNull() || box.isEmpty())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QCoro::Task<QImage> decodePicture(QByteArray data)
{
    co_return co_await QtConcurrent::run(decodeData, data);
}

QCoro::Task<QImage> decodePictureFile(QString path)
{
    co_return co_await QtConcurrent::run(decodeFile, path);
}

QCoro::Task<QImage> decodePictureFile(QString path, int maxSide, QSize box)
{
    co_return co_await QtConcurrent::run(decodeFileToFit, path, maxSide, box);
}

QCoro::Task<std::optional<QString>> localQuestionImagePath(QString value)
{
    if (value.isEmpty())
        co_return std::nullopt;
    const Lookup found = co_await QtConcurrent::run(findLocalImage, value);
    if (!found.error.isEmpty()) {
        logLine(QString::fromUtf8("Error getting local image path: ") + found.error);
        co_return std::nullopt;
    }
    co_return found.path;
}

QColor placeholderColor(const QString &label)
{
    struct Entry {
        const char *label;
        QColor colour;
    };
    // Material Design palette, shade 500.
    using namespace ui::colors;
    static const Entry kColours[] = {
        {"JAMB", kDeepPurple},   {"WAEC", kOrange},    {"NECO", kGreen},
        {"Mathematics", kBlue},  {"Further Mathematics", kBlue},
        {"English", kTeal},      {"Physics", QColor(0x3F, 0x51, 0xB5)}, {"Chemistry", kPurple500},
        {"Biology", QColor(0x8B, 0xC3, 0x4A)}, {"Commerce", QColor(0x79, 0x55, 0x48)},
        {"Accounting", QColor(0x00, 0xBC, 0xD4)},
    };
    for (const Entry &entry : kColours) {
        if (label == QLatin1String(entry.label))
            return entry.colour;
    }
    return kGrey500;
}

QString imageRequestValue(const QString &value)
{
    // "a.png?v=2" gives "a.png"; a value without a question mark comes back whole.
    const qsizetype query = value.indexOf(QLatin1Char('?'));
    return query < 0 ? value : value.left(query);
}

} // namespace tavimo::questions
