#pragma once

#include "platform/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>
#include <utility>

namespace tavimo::account {

// Strict reading of backend JSON: a body that is not what the caller expects,
// or a field of another type than the one it reads, is a failure with a text
// that names the field. A missing field and null both read as none.

Result<QJsonValue> decodeJson(const QByteArray &body);
Result<QJsonObject> decodeJsonObject(const QByteArray &body);

Result<std::optional<QString>> optionalText(const QJsonObject &object, const QString &key);
Result<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key);
Result<std::optional<QJsonObject>> optionalObject(const QJsonObject &object, const QString &key);
Result<std::optional<QJsonArray>> optionalArray(const QJsonObject &object, const QString &key);

// The JSON type of a value as a reader would name it ("integer", "string").
QString jsonTypeName(const QJsonValue &value);
bool isJsonInteger(const QJsonValue &value);

// A JSON object text with its keys in the given order (QJsonObject sorts them).
QByteArray jsonObjectText(const QList<std::pair<QString, QJsonValue>> &fields);

} // namespace tavimo::account
