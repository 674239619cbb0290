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

// An answer's body as a worker thread read it: the decoded answer, whether
// it says `success` true and, for a list operation, its records.
struct DecodedAnswer {
    Result<QJsonObject> json;
    bool succeeded = false;
    std::optional<Result<QList<QJsonObject>>> items;
};

DecodedAnswer decodeAnswer(const QByteArray &body, bool readItems)
{
    DecodedAnswer decoded;
    decoded.json = account::decodeJsonObject(body);
    // Only the JSON value true: neither "true" nor 1 means success.
    decoded.succeeded = decoded.json && decoded.json->value(QLatin1StringView("success")) == QJsonValue(true);
    if (readItems && decoded.succeeded)
        decoded.items = dataObjects(*decoded.json);
    return decoded;
}

// Sends the call; the answer's body when the backend answered with an
// accepted status.
QCoro::Task<Result<QByteArray>> answerBody(Exchange call)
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
        // The server was reached: its answer was cut at the cap.
        if (response.tooLarge)
            co_return Failure{QStringLiteral("the answer was too large")};
        co_return Failure{QStringLiteral("the server could not be reached")};
    }
    if (call.logStatus)
        logLine(QString::fromUtf8("Response status: ") + QString::number(response.status));
    if (!call.accepted.contains(response.status))
        co_return Failure{QStringLiteral("the server answered with an error (%1)").arg(response.status)};
    co_return response.body;
}

// The whole exchange. A long conversation's answer runs to megabytes: it is
// decoded, and a list's records are taken out of it, off the window's
// thread, so that the screen keeps answering meanwhile.
QCoro::Task<Result<DecodedAnswer>> decodedExchange(Exchange call, bool readItems)
{
    const Result<QByteArray> body = co_await answerBody(call);
    if (!body)
        co_return body.failure();
    DecodedAnswer decoded = co_await QtConcurrent::run(decodeAnswer, *body, readItems);
    if (!decoded.json) {
        logLine(call.errorLine + decoded.json.error());
        co_return Failure{QStringLiteral("the server's answer could not be read")};
    }
    if (!decoded.succeeded)
        co_return Failure{QStringLiteral("the server reported a failure")};
    co_return decoded;
}

} // namespace

QCoro::Task<Result<QJsonObject>> exchange(Exchange call)
{
    const Result<DecodedAnswer> decoded = co_await decodedExchange(std::move(call), false);
    if (!decoded)
        co_return decoded.failure();
    co_return decoded->json;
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
    const Result<DecodedAnswer> answer = co_await decodedExchange(call, true);
    if (!answer)
        co_return answer.failure();
    const Result<QList<QJsonObject>> &items = *answer->items;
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
