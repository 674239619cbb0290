#include "account/http_client.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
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

QCoro::Task<HttpResponse> sendHttp(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // A redirect keeps every header, the bearer token included: follow it only
    // within the backend's own origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? networkManager().sendCustomRequest(networkRequest, request.method, *request.body)
                     : networkManager().sendCustomRequest(networkRequest, request.method));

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
    co_await qCoro(raw).waitForFinished();
    timer.stop();

    HttpResponse response;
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
