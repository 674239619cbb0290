#pragma once

#include <QString>

namespace tavimo::account {

// The backend base URL used when the ".env" asset gives no `API_URL`; set at
// build time, its path ends in "/api".
QString defaultApiBaseUrl();

// The domain of the e-mail addresses generated for device accounts; set at
// build time.
QString accountEmailDomain();

} // namespace tavimo::account
