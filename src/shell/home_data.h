#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

namespace tavimo::shell {

// The dashboard's map of text keys to values, handed as one shared object to
// the navigation header and the study tip card for the dashboard's whole life:
// readers see entries changed in place, and the header tells a new map from
// the same one by its address.
using HomeData = std::shared_ptr<QVariantMap>;

inline HomeData makeHomeData()
{
    return std::make_shared<QVariantMap>(QVariantMap{{QStringLiteral("username"), QStringLiteral("User")}});
}

// The entry under `key` when present and not null, else `fallback`.
inline QVariant homeValue(const HomeData &data, const QString &key, const QVariant &fallback = {})
{
    if (!data)
        return fallback;
    const QVariant value = data->value(key);
    return value.isValid() && !value.isNull() ? value : fallback;
}

} // namespace tavimo::shell
