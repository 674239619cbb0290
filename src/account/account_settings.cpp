/*
 * Turns the two build-time macros into QStrings, reading their bytes as UTF-8.
 */
#include "account/account_settings.h"

namespace tavimo::account {

QString defaultApiBaseUrl()
{
    return QString::fromUtf8(TAVIMO_DEFAULT_API_BASE_URL);
}

QString accountEmailDomain()
{
    return QString::fromUtf8(TAVIMO_ACCOUNT_EMAIL_DOMAIN);
}

} // namespace tavimo::account
