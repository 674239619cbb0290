#pragma once

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSet>

#include <optional>

namespace tavimo::questions {

// Local picture files decoded on the thread pool, once per file and size,
// and kept for the views that are built again and again around the same
// picture: the question screen rebuilds its question at every click and, in
// an exam, every second.
class PictureCache : public QObject {
    Q_OBJECT
public:
    // The cache every view uses; one per process.
    static PictureCache &instance();

    // The picture in the file at `path`, read at most `maxSide` pixels on its
    // long side and scaled to fit `box` whole; a null image when the file
    // holds no picture. Nothing while it is being decoded: asking starts the
    // decoding, and `decoded` tells when it is done. A file changed on disk
    // since is decoded again.
    std::optional<QImage> picture(const QString &path, int maxSide, QSize box);

signals:
    void decoded(const QString &path);

private:
    PictureCache();
    QCoro::Task<void> decode(QString key, QString path, int maxSide, QSize box);

    QCache<QString, QImage> m_pictures;
    QSet<QString> m_decoding;
};

} // namespace tavimo::questions
