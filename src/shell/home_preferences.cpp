/*
 * Looks only for the key's presence; the value is never read.
 */
#include "shell/home_preferences.h"

#include "account/device_identity.h"

namespace tavimo::shell {

bool hasAccessPreference()
{
    return account::openPreferences()->contains(QStringLiteral("access"));
}

} // namespace tavimo::shell
