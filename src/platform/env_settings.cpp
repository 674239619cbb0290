/*
 * Parses KEY=VALUE text into one process-wide table that value() looks up. load() resets that
 * table first and fills a local one, so the state holds either a whole file's settings or none. An
 * unknown key and a table not loaded both answer a null text.
 */
#include "platform/env_settings.h"

#include <QFile>

namespace tavimo {
namespace {
struct State {
    bool loaded = false;
    QHash<QString, QString> values;
};
State &state()
{
    static State s;
    return s;
}
} // namespace

std::optional<QString> EnvSettings::load(const QString &path)
{
    reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty())
        return QStringLiteral("%1 is empty").arg(path);
    QHash<QString, QString> values;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" or with nothing before it; the load still succeeds.
        if (eq <= 0)
            continue;
        // Split at the first "=" only: A=b=c gives "b=c".
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a single quote character from counting as its own closing quote.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A key given twice keeps its last value.
        values.insert(line.left(eq).trimmed(), value);
    }
    state().values = std::move(values);
    state().loaded = true;
    return std::nullopt;
}

bool EnvSettings::isLoaded()
{
    return state().loaded;
}

QString EnvSettings::value(const QString &key)
{
    return state().values.value(key);
}

void EnvSettings::reset()
{
    state() = State{};
}

} // namespace tavimo
