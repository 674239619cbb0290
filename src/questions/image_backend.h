#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace tavimo::questions {

// Where question pictures come from: the backend's base URL and the learner's
// access token. The account library installs the real pair at start-up; until
// then both are empty and pictures load without a token.
struct ImageBackend {
    QString apiBaseUrl;
    // Answers the stored access token, or "" when there is none or it cannot
    // be read.
    std::function<QCoro::Task<QString>()> accessToken;
};

const ImageBackend &imageBackend();
void setImageBackend(ImageBackend backend);

// Whether the access token may travel with `url`: only to the backend's own
// origin (scheme, host and port of `apiBaseUrl`), and only over https or to a
// loopback address.
bool mayCarryToken(const QString &url, const QString &apiBaseUrl);

// `url` with the token added as the query parameter "token" (after "&" when
// the URL already has a query, else after "?").
QString urlWithToken(const QString &url, const QString &token);

// `text` with every occurrence of the token hidden, for log lines that might
// quote a URL.
QString withoutToken(QString text, const QString &token);

} // namespace tavimo::questions
