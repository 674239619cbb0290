#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The request pattern the chat and notification services share: check the
// connection, read the token, send with the JSON headers, accept only a
// listed status whose JSON says `success` true. Each failure is logged with
// the operation's own texts and answered with a failure value.
namespace tavimo::community::backend {

inline const QString kNoToken = QStringLiteral("No auth token available");

// One backend exchange: what is sent, what counts as accepted, and the
// operation's own log texts (an empty text is not logged).
struct Exchange {
    QByteArray method = "GET";
    QString path;
    std::optional<QByteArray> body;
    QList<int> accepted{200};
    QString offlineLine;
    QString noTokenLine;
    QString requestLine;
    QString errorLine;
    bool logStatus = true;
    std::chrono::milliseconds timeout{15000};
};

// The decoded answer when the backend accepted the request and said
// `success` true; for every failure, logged as the operation says, a short
// reason a learner can read ("there is no internet connection").
QCoro::Task<Result<QJsonObject>> exchange(Exchange call);

Result<QJsonArray> dataArray(const QJsonObject &answer);

// The records of a list answer; every item must be an object.
Result<QList<QJsonObject>> dataObjects(const QJsonObject &answer);

// A list operation from the answer to the logged count ("Received N" +
// `receivedNoun`), or the reason of a failure.
QCoro::Task<Result<QList<QJsonObject>>> tryFetchList(Exchange call, QString receivedNoun);
// The same with an empty list for a failure.
QCoro::Task<QList<QJsonObject>> fetchList(Exchange call, QString receivedNoun);

// A write whose answer counts only by its `success`.
QCoro::Task<bool> confirm(Exchange call);

} // namespace tavimo::community::backend
