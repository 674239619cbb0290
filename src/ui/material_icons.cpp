#include "ui/material_icons.h"

#include "platform/logging.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace tavimo::ui {

namespace {

struct PixmapKey {
    QString name;
    QRgb color;
    int size;
    qreal ratio;
    bool operator==(const PixmapKey &) const = default;
};

size_t qHash(const PixmapKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.color, key.size, key.ratio);
}

} // namespace

QString materialIconPath(const QString &name)
{
    const QString style = name.contains(QLatin1Char('/')) ? QString() : QStringLiteral("filled/");
    return QStringLiteral(":/material/") + style + name + QStringLiteral(".svg");
}

QPixmap materialPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Screens ask for the same few icons on every rebuild; rendering an SVG
    // each time would show up in list scrolling.
    static QHash<PixmapKey, QPixmap> cache;
    const PixmapKey key{name, color.rgba(), size, devicePixelRatio};
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    const QString path = materialIconPath(name);
    QSvgRenderer renderer;
    if (!QFile::exists(path) || !renderer.load(path)) {
        logLine(QStringLiteral("Icon not found: ") + name);
        cache.insert(key, QPixmap());
        return {};
    }
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The files carry no fill, so they draw black: keep their shape and
        // paint it in the wanted colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon materialIcon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = materialPixmap(name, color, size, ratio);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel *materialIconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(materialPixmap(name, color, size, 2.0));
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

} // namespace tavimo::ui
