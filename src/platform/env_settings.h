#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace tavimo {

// The environment settings read from the ".env" asset at start-up:
// KEY=VALUE lines, "#" comments, optional quotes around a value.
class EnvSettings {
public:
    // Loads the file; on failure answers the reason and keeps no settings.
    static std::optional<QString> load(const QString &path = QStringLiteral(":/assets/.env"));
    static bool isLoaded();
    static QString value(const QString &key);
    // For tests: forget what was loaded.
    static void reset();
};

} // namespace tavimo
