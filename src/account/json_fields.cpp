/*
 * Turns backend response bodies into JSON values and reads single fields out of them, and writes
 * request objects in a fixed key order. Reading goes in two steps: the body is decoded first, then
 * fields are taken one by one from the resulting object. Problems come back as a Failure whose
 * text names the type found, so callers can pass it on unchanged.
 */
#include "account/json_fields.h"

#include <QJsonDocument>

namespace tavimo::account {
namespace {
// The three texts go into one arg() call, which fills all places in a single pass: a key that
// itself contains "%2" is not expanded again.
Failure wrongType(const QString &key, const QString &expected, const QJsonValue &value)
{
    return Failure{QString::fromUtf8("field \"%1\" is %2, expected %3").arg(key, jsonTypeName(value), expected)};
}

QByteArray valueText(const QJsonValue &value)
{
    // A one-element array is the simplest way to have Qt write any single value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's own brackets: ["a"] becomes "a" with its quotes and escapes intact, and
    // [7] becomes 7.
    return array.mid(1, array.size() - 2);
}
} // namespace

Result<QJsonValue> decodeJson(const QByteArray &body)
{
    // Wrapping the body lets scalar bodies through the document parser too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // An empty body becomes [], which parses without error, so the size test is what turns it
    // away.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return Failure{QString::fromUtf8("response is not JSON: ")
                       + (error.error != QJsonParseError::NoError ? error.errorString()
                                                                    : QString::fromUtf8("empty body"))};
    return document.array().first();
}

Result<QJsonObject> decodeJsonObject(const QByteArray &body)
{
    const auto value = decodeJson(body);
    if (!value)
        return Failure{value.error()};
    // A valid body of another type fails here, for instance null with "response is null, expected
    // an object"; an empty object {} passes.
    if (!value->isObject())
        return Failure{QString::fromUtf8("response is %1, expected an object").arg(jsonTypeName(*value))};
    return value->toObject();
}

// JSON has one number type, so the split relies on the variant Qt makes of it: 7 gives a LongLong,
// 7.5 a double.
bool isJsonInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QString::fromUtf8("null");
    case QJsonValue::Bool:
        return QString::fromUtf8("a boolean");
    case QJsonValue::Double:
        return isJsonInteger(value) ? QString::fromUtf8("an integer") : QString::fromUtf8("a decimal number");
    case QJsonValue::String:
        return QString::fromUtf8("a string");
    case QJsonValue::Array:
        return QString::fromUtf8("an array");
    case QJsonValue::Object:
        return QString::fromUtf8("an object");
    // Undefined is what QJsonObject::value() gives for an absent key, hence the text "missing"
    // below.
    case QJsonValue::Undefined:
        break;
    }
    return QString::fromUtf8("missing");
}

// The result has three states: a failure, a success holding none, and a success holding text.
// Callers must test the Result before the optional inside it; an empty string counts as text.
Result<std::optional<QString>> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return wrongType(key, QString::fromUtf8("a string"), value);
    return std::optional<QString>(value.toString());
}

Result<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<qint64>();
    // A decimal is refused, not rounded: 7.5 fails with "is a decimal number, expected an
    // integer".
    if (!isJsonInteger(value))
        return wrongType(key, QString::fromUtf8("an integer"), value);
    return std::optional<qint64>(value.toInteger());
}

Result<std::optional<QJsonObject>> optionalObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QJsonObject>();
    if (!value.isObject())
        return wrongType(key, QString::fromUtf8("an object"), value);
    return std::optional<QJsonObject>(value.toObject());
}

Result<std::optional<QJsonArray>> optionalArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QJsonArray>();
    if (!value.isArray())
        return wrongType(key, QString::fromUtf8("an array"), value);
    return std::optional<QJsonArray>(value.toArray());
}

// An empty list gives {}. Keys are not checked for duplicates, so a key listed twice is written
// twice.
QByteArray jsonObjectText(const QList<std::pair<QString, QJsonValue>> &fields)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ',';
        // The key passes through the same writer as the values, so quotes and backslashes in it
        // are escaped.
        text += valueText(QJsonValue(fields.at(i).first));
        text += ':';
        text += valueText(fields.at(i).second);
    }
    text += '}';
    return text;
}

} // namespace tavimo::account
