/*
 * Turns SVG icons from the built-in resources into pixmaps and QIcons of a wanted colour and size.
 * A name leads to the cached SVG source, its black is swapped for the colour, and the result is
 * drawn on a transparent pixmap. The resources are registered on the first lookup, so drawing an
 * icon needs no set-up call.
 */
#include "practice/practice_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// Stays outside the namespace, because Q_INIT_RESOURCE declares an external function that would
// not link from inside one.
static void initPracticeIcons()
{
    // Resources of a static library must be registered by hand.
    Q_INIT_RESOURCE(practice_icons);
}

namespace tavimo::practice {
namespace {

QByteArray iconSource(const QString &name)
{
    registerIcons();
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        QFile file(QStringLiteral(":/practice/icons/%1.svg").arg(name));
        it = cache.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

} // namespace

void registerIcons()
{
    static bool registered = false;
    if (!registered) {
        initPracticeIcons();
        registered = true;
    }
}

QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QByteArray svg = iconSource(name);
    svg.replace("#000000", color.name(QColor::HexRgb).toLatin1());
    // Drawn at device pixels: size 18 at a ratio of 2.0 gives 36.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(iconPixmap(name, color, size, 1.0));
    result.addPixmap(iconPixmap(name, color, size, 2.0));
    return result;
}

} // namespace tavimo::practice
