#include "ui/material_icons.h"

#include "platform/logging.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace tavimo::ui {

QString materialIconPath(const QString &name)
{
    const QString style = name.contains(QLatin1Char('/')) ? QString() : QStringLiteral("filled/");
    return QStringLiteral(":/material/") + style + name + QStringLiteral(".svg");
}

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

// The icon drawn for exactly `devicePixelRatio`.
QPixmap renderPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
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

} // namespace

QPixmap materialPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // A label keeps the pixmap it was given; drawn for fewer pixels than the
    // screen has, it goes soft on a double-density screen.
    const qreal densest = qApp ? qApp->devicePixelRatio() : 1.0;
    return renderPixmap(name, color, size, qMax(devicePixelRatio, densest));
}

QIcon materialIcon(const QString &name, const QColor &color, int size)
{
    // A pixmap per density, so that each screen gets its own without scaling.
    QIcon icon;
    QList<qreal> ratios{1.0, 2.0};
    if (qApp) {
        for (const QScreen *screen : QGuiApplication::screens())
            if (!ratios.contains(screen->devicePixelRatio()))
                ratios << screen->devicePixelRatio();
    }
    for (const qreal ratio : std::as_const(ratios)) {
        QPixmap pixmap = renderPixmap(name, color, size, ratio);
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
