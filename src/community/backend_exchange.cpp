#include "community/backend_exchange.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "account/connectivity.h"
#include "account/http_client.h"
#include "account/json_fields.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tavimo::community::backend {

namespace {

void logIfAny(const QString &line)
{
    if (!line.isEmpty())
        logLine(line);
}

} // namespace

QCoro::Task<Result<QJsonObject>> exchange(Exchange call)
{
    const Result<bool> online = co_await account::isConnected();
    if (!online) {
        logLine(call.errorLine + online.error());
        co_return Failure{QStringLiteral("the connection could not be checked")};
    }
    if (!*online) {
        logIfAny(call.offlineLine);
        co_return Failure{QStringLiteral("there is no internet connection")};
    }
    // An empty token still counts as one: the request then goes without
    // an Authorization header and the backend decides.
    const auto token = co_await account::AuthService::getAccessToken();
    if (!token) {
        logLine(call.errorLine + token.error());
        co_return Failure{QStringLiteral("this device's sign-in could not be read")};
    }
    if (!token->has_value()) {
        logIfAny(call.noTokenLine);
        co_return Failure{QStringLiteral("this device is not signed in to the server (offline account)")};
    }

    account::HttpRequest request;
    request.method = call.method;
    request.url = account::endpointUrl(account::apiBaseUrl(), call.path);
    request.headers = account::jsonHeaders(**token);
    request.body = call.body;
    request.timeout = call.timeout;
    logLine(call.requestLine + request.url.toString());
    const account::HttpResponse response = co_await account::sendHttp(request);
    if (!response.answered()) {
        logLine(call.errorLine + response.error);
        co_return Failure{QStringLiteral("the server could not be reached")};
    }
    if (call.logStatus)
        logLine(QString::fromUtf8("Response status: ") + QString::number(response.status));
    if (!call.accepted.contains(response.status))
        co_return Failure{QStringLiteral("the server answered with an error (%1)").arg(response.status)};
    // A long conversation's answer runs to megabytes: decoded off the
    // window's thread, so that the screen keeps answering meanwhile.
    const Result<QJsonObject> json = co_await QtConcurrent::run(account::decodeJsonObject, response.body);
    if (!json) {
        logLine(call.errorLine + json.error());
        co_return Failure{QStringLiteral("the server's answer could not be read")};
    }
    // Only the JSON value true: neither "true" nor 1 means success.
    if (json->value(QString::fromUtf8("success")) != QJsonValue(true))
        co_return Failure{QStringLiteral("the server reported a failure")};
    co_return *json;
}

Result<QJsonArray> dataArray(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isArray())
        return Failure{QStringLiteral("field \"data\" is %1, expected an array").arg(account::jsonTypeName(data))};
    return data.toArray();
}

Result<QList<QJsonObject>> dataObjects(const QJsonObject &answer)
{
    const Result<QJsonArray> data = dataArray(answer);
    if (!data)
        return Failure{data.error()};
    QList<QJsonObject> items;
    for (qsizetype i = 0; i < data->size(); ++i) {
        const QJsonValue item = data->at(i);
        if (!item.isObject())
            return Failure{QStringLiteral("item %1 of \"data\" is %2, expected an object")
                               .arg(i)
                               .arg(account::jsonTypeName(item))};
        items << item.toObject();
    }
    return items;
}

QCoro::Task<Result<QList<QJsonObject>>> tryFetchList(Exchange call, QString receivedNoun)
{
    const Result<QJsonObject> answer = co_await exchange(call);
    if (!answer)
        co_return answer.failure();
    const Result<QList<QJsonObject>> items = dataObjects(*answer);
    if (!items) {
        logLine(call.errorLine + items.error());
        co_return Failure{QStringLiteral("the server's answer could not be read")};
    }
    logLine(QString::fromUtf8("Received ") + QString::number(items->size()) + receivedNoun);
    co_return *items;
}

QCoro::Task<QList<QJsonObject>> fetchList(Exchange call, QString receivedNoun)
{
    const Result<QList<QJsonObject>> items = co_await tryFetchList(std::move(call), std::move(receivedNoun));
    co_return items ? *items : QList<QJsonObject>();
}

QCoro::Task<bool> confirm(Exchange call)
{
    const Result<QJsonObject> answer = co_await exchange(call);
    co_return answer.ok();
}

} // namespace tavimo::community::backend
