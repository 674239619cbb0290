/*
 * Supplies the base URL and the JSON headers for backend requests.
 */
#include "account/api_config.h"

#include "account/account_settings.h"
#include "platform/env_settings.h"

namespace tavimo::account {

QString apiBaseUrl()
{
    // The loaded check comes first, so `value` is not asked before the asset is there.
    if (EnvSettings::isLoaded()) {
        const QString configured = EnvSettings::value(QStringLiteral("API_URL"));
        if (!configured.isEmpty())
            return configured;
    }
    return defaultApiBaseUrl();
}

HttpHeaders jsonHeaders(const QString &token)
{
    HttpHeaders headers;
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    headers.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
    // An empty token adds no "Authorization" at all, rather than a bare "Bearer ".
    if (!token.isEmpty())
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    return headers;
}

} // namespace tavimo::account
