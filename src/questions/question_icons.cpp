#include "questions/question_icons.h"

#include "ui/svg_icons.h"

static void initPracticeIcons()
{
    // Resources of a static library must be registered by hand.
    Q_INIT_RESOURCE(question_icons);
}

namespace tavimo::questions {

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
    registerIcons();
    const QPixmap pixmap =
        ui::svgIconPixmap(QStringLiteral(":/questions/icons/%1.svg").arg(name), color, size, devicePixelRatio);
    if (!pixmap.isNull())
        return pixmap;
    // An unknown name draws nothing, at the size asked for.
    QPixmap empty(qMax(1, qRound(size * devicePixelRatio)), qMax(1, qRound(size * devicePixelRatio)));
    empty.fill(Qt::transparent);
    empty.setDevicePixelRatio(devicePixelRatio);
    return empty;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(iconPixmap(name, color, size, 1.0));
    result.addPixmap(iconPixmap(name, color, size, 2.0));
    return result;
}

} // namespace tavimo::questions
