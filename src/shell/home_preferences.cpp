#include "shell/home_preferences.h"

#include <QSettings>

namespace tavimo::shell {

bool hasAccessPreference()
{
    return QSettings().contains(QStringLiteral("access"));
}

} // namespace tavimo::shell
