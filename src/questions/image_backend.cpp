#include "questions/image_backend.h"

#include "account/http_client.h"

namespace tavimo::questions {
namespace {

ImageBackend &installed()
{
    static ImageBackend backend;
    return backend;
}

} // namespace

const ImageBackend &imageBackend()
{
    return installed();
}

void setImageBackend(ImageBackend backend)
{
    installed() = std::move(backend);
}

bool mayCarryToken(const QString &url, const QString &apiBaseUrl)
{
    const QUrl target(url, QUrl::StrictMode);
    const QUrl base(apiBaseUrl, QUrl::StrictMode);
    if (!target.isValid() || !base.isValid() || target.host().isEmpty() || base.host().isEmpty())
        return false;
    return account::sameOrigin(target, base) && account::mayCarryCredentials(target);
}

QString urlWithToken(const QString &url, const QString &token)
{
    const QLatin1Char separator(url.contains(QLatin1Char('?')) ? '&' : '?');
    return url + separator + QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

QString withoutToken(QString text, const QString &token)
{
    if (token.isEmpty())
        return text;
    // The token may be quoted as typed, percent-encoded as sent, or as a URL
    // shows it, which decodes some characters (spaces, letters beyond ASCII)
    // and keeps others encoded.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
    const QString shown = QUrl(QStringLiteral("http://host/?t=") + encoded).query().mid(2);
    for (const QString &form : {shown, encoded, token}) {
        if (!form.isEmpty())
            text.replace(form, QStringLiteral("***"));
    }
    return text;
}

} // namespace tavimo::questions
