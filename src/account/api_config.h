#pragma once

#include <QMap>
#include <QString>

namespace tavimo::account {

// Request headers by name.
using HttpHeaders = QMap<QString, QString>;

// The backend base URL: `API_URL` of the ".env" asset when it was loaded and
// the value is not empty, else `defaultApiBaseUrl`. Used unchanged (no slash
// added or trimmed) and read afresh at every call.
QString apiBaseUrl();

// "Content-Type" and "Accept" for JSON, plus the bearer token when one is given.
HttpHeaders jsonHeaders(const QString &token);

} // namespace tavimo::account
