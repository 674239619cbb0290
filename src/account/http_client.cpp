#include "account/http_client.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace tavimo::account {
namespace {
double deadlineScale = 1.0;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
} // namespace

QUrl endpointUrl(const QString &baseUrl, const QString &path, const QUrlQuery &query)
{
    QUrl url(baseUrl + path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

void setDeadlineScale(double scale)
{
    deadlineScale = scale > 0 ? scale : 1.0;
}

std::chrono::milliseconds effectiveDeadline(std::chrono::milliseconds timeout)
{
    const auto scaled = static_cast<long long>(std::llround(double(timeout.count()) * deadlineScale));
    return std::chrono::milliseconds(std::max(1LL, scaled));
}

QNetworkAccessManager &networkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

bool mayCarryCredentials(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool carriesCredentials(const HttpRequest &request)
{
    if (request.bodyCarriesCredentials)
        return true;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
            || it.key().compare(QLatin1String("X-Device-Id"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QCoro::Task<HttpResponse> sendHttp(HttpRequest request)
{
    co_return co_await sendHttp(networkManager(), std::move(request));
}

QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager &manager, HttpRequest request)
{
    if (carriesCredentials(request) && !mayCarryCredentials(request.url)) {
        // The device id works as a password and the token as a key: on a
        // plain connection anyone on the way could read them.
        HttpResponse refused;
        refused.error = QString::fromUtf8("refused to send credentials over an unencrypted connection to %1; "
                                          "the backend address must use https")
                            .arg(request.url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                                     .toString());
        logLine(QString::fromUtf8("HTTP request refused: ") + refused.error);
        co_return refused;
    }

    QNetworkRequest networkRequest(request.url);
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // A redirect keeps every header, the bearer token included: follow it only
    // within the backend's own origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? manager.sendCustomRequest(networkRequest, request.method, *request.body)
                     : manager.sendCustomRequest(networkRequest, request.method));

    // The reply's own transfer timeout only measures silence; a server that
    // trickles bytes would keep it alive forever. This timer bounds the total.
    const auto deadline = effectiveDeadline(request.timeout);
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QNetworkReply *raw = reply.get();
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    timer.start(deadline);

    // Qt keeps the whole body in memory: a body larger than the cap is
    // stopped as soon as its announced length or the bytes received pass it.
    bool tooLarge = false;
    const qint64 limit = request.maxBodyBytes;
    const auto checkSize = [raw, &tooLarge, limit](qint64 received, qint64 total) {
        if (tooLarge || (received <= limit && total <= limit))
            return;
        tooLarge = true;
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, checkSize] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(0, length.toLongLong());
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, checkSize);
    co_await qCoro(raw).waitForFinished();
    timer.stop();

    HttpResponse response;
    if (tooLarge) {
        response.tooLarge = true;
        response.error = QString::fromUtf8("the answer is larger than %1 bytes").arg(limit);
        co_return response;
    }
    if (timedOut) {
        response.timedOut = true;
        response.error = QString::fromUtf8("request timed out after %1 ms").arg(request.timeout.count());
        co_return response;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        response.error = raw->errorString();
        if (response.error.isEmpty())
            response.error = QString::fromUtf8("no answer from the server");
        co_return response;
    }
    response.status = status.toInt();
    response.body = raw->readAll();
    co_return response;
}

} // namespace tavimo::account
