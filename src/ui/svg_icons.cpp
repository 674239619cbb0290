/*
 * Recolours an SVG resource as text, renders it to a pixmap and keeps both the source bytes and
 * the finished pixmaps for the life of the program.
 */
#include "ui/svg_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace tavimo::ui {

namespace {

QPixmap drawSvgIcon(const QString &resourcePath, const QColor &color, int size, qreal devicePixelRatio)
{
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(resourcePath);
    if (it == sources.end()) {
        QFile file(resourcePath);
        // A file that cannot be opened is remembered as empty, so it is not tried again.
        it = sources.insert(resourcePath, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    if (it->isEmpty())
        return {};
    QByteArray svg = *it;
    svg.replace("#000000", color.name(QColor::HexRgb).toLatin1());
    // Size 20 at a ratio of 1.5 gives 30 real pixels; setDevicePixelRatio() below makes them count
    // as 20 again.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        // The hex name put into the SVG carries no alpha, so the colour's opacity is applied here.
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

QPixmap svgIconPixmap(const QString &resourcePath, const QColor &color, int size, qreal devicePixelRatio)
{
    // Lists build the same few icons for every row that scrolls in: each is
    // parsed and drawn once.
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(resourcePath).arg(color.rgba()).arg(size).arg(devicePixelRatio);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    const QPixmap pixmap = drawSvgIcon(resourcePath, color, size, devicePixelRatio);
    drawn.insert(key, pixmap);
    return pixmap;
}

} // namespace tavimo::ui
