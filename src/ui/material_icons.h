#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace tavimo::ui {

// A Material Design icon by its name as the icon set writes it
// ("check_circle"; "outlined/help_outline" or "round/…" for another style),
// tinted in `color` (its opacity included) at `size` device-independent
// pixels. It is drawn for the densest screen attached (or for
// `devicePixelRatio` when that is higher), so it stays sharp whichever screen
// shows it. The icon must be compiled in by the library that draws it, with
// tavimo_material_icons() in its CMakeLists.txt; an unknown name gives a null
// pixmap and one log line.
QPixmap materialPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);

// The same as an icon for buttons and actions, sharp on normal, double and
// the attached screens' densities.
QIcon materialIcon(const QString &name, const QColor &color, int size = 24);

// A label showing only the icon, as large as the icon, on a transparent
// background.
QLabel *materialIconLabel(const QString &name, const QColor &color, int size, QWidget *parent = nullptr);

// The resource path of an icon, for style sheets ("image: url(…)"); they draw
// it in the file's own black.
QString materialIconPath(const QString &name);

} // namespace tavimo::ui
