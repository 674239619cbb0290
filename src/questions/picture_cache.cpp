#include "questions/picture_cache.h"

#include "questions/question_images.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

namespace tavimo::questions {
namespace {

// Room for a few hundred pictures at the sizes the screens show them.
constexpr qsizetype kCacheKilobytes = 64 * 1024;

} // namespace

PictureCache &PictureCache::instance()
{
    static QPointer<PictureCache> cache;
    if (!cache) {
        cache = new PictureCache;
        cache->setParent(QCoreApplication::instance());
    }
    return *cache;
}

PictureCache::PictureCache()
{
    m_pictures.setMaxCost(kCacheKilobytes);
}

std::optional<QImage> PictureCache::picture(const QString &path, int maxSide, QSize box)
{
    // The file's time and size are part of the key: a picture replaced by a
    // later download is not shown from memory.
    const QFileInfo file(path);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6")
                            .arg(path)
                            .arg(file.lastModified().toMSecsSinceEpoch())
                            .arg(file.size())
                            .arg(maxSide)
                            .arg(box.width())
                            .arg(box.height());
    if (const QImage *found = m_pictures.object(key))
        return *found;
    if (!m_decoding.contains(key)) {
        m_decoding.insert(key);
        decode(key, path, maxSide, box);
    }
    return std::nullopt;
}

QCoro::Task<void> PictureCache::decode(QString key, QString path, int maxSide, QSize box)
{
    QPointer<PictureCache> self(this);
    const QImage picture = co_await decodePictureFile(path, maxSide, box);
    if (!self)
        co_return;
    m_decoding.remove(key);
    m_pictures.insert(key, new QImage(picture), std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
    emit decoded(path);
}

} // namespace tavimo::questions
