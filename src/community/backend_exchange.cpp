#include "community/backend_exchange.h"

#include "account/api_config.h"
#include "account/auth_service.h"
#include "account/connectivity.h"
#include "account/http_client.h"
#include "account/json_fields.h"
#include "platform/logging.h"

namespace tavimo::community::backend {

namespace {

void logIfAny(const QString &line)
{
    if (!line.isEmpty())
        logLine(line);
}

} // namespace

QCoro::Task<std::optional<QJsonObject>> exchange(Exchange call)
{
    const Result<bool> online = co_await account::isConnected();
    if (!online) {
        logLine(call.errorLine + online.error());
        co_return std::nullopt;
    }
    if (!*online) {
        logIfAny(call.offlineLine);
        co_return std::nullopt;
    }
    // An empty token still counts as one: the request then goes without
    // an Authorization header and the backend decides.
    const auto token = co_await account::AuthService::getAccessToken();
    if (!token) {
        logLine(call.errorLine + token.error());
        co_return std::nullopt;
    }
    if (!token->has_value()) {
        logIfAny(call.noTokenLine);
        co_return std::nullopt;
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
        co_return std::nullopt;
    }
    if (call.logStatus)
        logLine(QString::fromUtf8("Response status: ") + QString::number(response.status));
    if (!call.accepted.contains(response.status))
        co_return std::nullopt;
    const Result<QJsonObject> json = account::decodeJsonObject(response.body);
    if (!json) {
        logLine(call.errorLine + json.error());
        co_return std::nullopt;
    }
    // Only the JSON value true: neither "true" nor 1 means success.
    if (json->value(QString::fromUtf8("success")) != QJsonValue(true))
        co_return std::nullopt;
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

QCoro::Task<std::optional<QList<QJsonObject>>> tryFetchList(Exchange call, QString receivedNoun)
{
    const std::optional<QJsonObject> answer = co_await exchange(call);
    if (!answer)
        co_return std::nullopt;
    const Result<QList<QJsonObject>> items = dataObjects(*answer);
    if (!items) {
        logLine(call.errorLine + items.error());
        co_return std::nullopt;
    }
    logLine(QString::fromUtf8("Received ") + QString::number(items->size()) + receivedNoun);
    co_return *items;
}

QCoro::Task<QList<QJsonObject>> fetchList(Exchange call, QString receivedNoun)
{
    const std::optional<QList<QJsonObject>> items = co_await tryFetchList(std::move(call), std::move(receivedNoun));
    co_return items.value_or(QList<QJsonObject>());
}

QCoro::Task<bool> confirm(Exchange call)
{
    const std::optional<QJsonObject> answer = co_await exchange(call);
    co_return answer.has_value();
}

} // namespace tavimo::community::backend
