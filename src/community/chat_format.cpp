/*
 * Turns raw chat JSON values and names into what the chat views show: avatar colours, initials,
 * times, ids and member counts. Both time functions read their input through readTime, so they
 * reject the same values. The colour functions map a name to an index into a fixed palette, which
 * makes the order of the palette entries part of the result.
 */
#include "community/chat_format.h"

#include "account/json_fields.h"
#include "platform/clock.h"

#include <QJsonArray>

#include <array>

namespace tavimo::community {
namespace {

const std::array<QColor, 8> kChatPalette{
    QColor(0x67, 0x3A, 0xB7), // deep purple
    QColor(0x21, 0x96, 0xF3), // blue
    QColor(0x4C, 0xAF, 0x50), // green
    QColor(0xFF, 0x98, 0x00), // orange
    QColor(0x00, 0x96, 0x88), // teal
    QColor(0xE9, 0x1E, 0x63), // pink
    QColor(0x3F, 0x51, 0xB5), // indigo
    QColor(0x00, 0xBC, 0xD4), // cyan
};

const std::array<QColor, 8> kGroupPalette{
    QColor(103, 58, 183), // deep purple
    QColor(33, 150, 243), // blue
    QColor(76, 175, 80),  // green
    QColor(255, 152, 0),  // orange
    QColor(233, 30, 99),  // pink
    QColor(0, 150, 136),  // teal
    QColor(63, 81, 181),  // indigo
    QColor(156, 39, 176), // purple
};

constexpr qint64 kDayMs = 86'400'000;

// Yields an invalid QDateTime for anything but a non-empty string; callers must test isValid()
// before using it.
QDateTime readTime(const QJsonValue &time)
{
    if (!time.isString() || time.toString().isEmpty())
        return {};
    return parseIsoTimeAsWritten(time.toString());
}

} // namespace

// Adds the UTF-16 units and takes the remainder by 8: "Al" is 65 + 108 = 173, remainder 5, pink.
// An empty name gives the first colour.
QColor chatAvatarColor(const QString &name)
{
    quint64 sum = 0;
    for (const QChar unit : name)
        sum += unit.unicode();
    return kChatPalette[size_t(sum % kChatPalette.size())];
}

QString nameInitial(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : QString(name.at(0)).toUpper();
}

QString groupInitialLetter(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("G") : QString(name.at(0)).toUpper();
}

QString formatMessageTime(const QJsonValue &time)
{
    const QDateTime parsed = readTime(time);
    if (!parsed.isValid())
        return {};
    // Whole 24-hour periods, truncated toward zero, so a time ahead of the
    // clock reads as today.
    const qint64 days = (clock().now().toMSecsSinceEpoch() - parsed.toMSecsSinceEpoch()) / kDayMs;
    // A message 23 hours old still shows its time, one 47 hours old "Yesterday" and one 48 hours
    // old its day and month, such as "5/3".
    if (days > 1)
        return QStringLiteral("%1/%2").arg(parsed.date().day()).arg(parsed.date().month());
    if (days == 1)
        return QStringLiteral("Yesterday");
    return QStringLiteral("%1:%2").arg(parsed.time().hour()).arg(parsed.time().minute(), 2, 10, QLatin1Char('0'));
}

std::optional<qint64> messageInstantMs(const QJsonValue &time)
{
    const QDateTime parsed = readTime(time);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

// Keeps an empty string apart from a missing value: only undefined and null give nothing.
std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    return value.toVariant().toString();
}

bool anyoneOnline(const QJsonObject &conversation)
{
    const QJsonArray participants = conversation.value(QStringLiteral("participants")).toArray();
    // Only a JSON true counts, not 1 or "true". A missing participants list reads as empty and
    // gives false.
    return std::any_of(participants.begin(), participants.end(), [](const QJsonValue &participant) {
        return participant.toObject().value(QStringLiteral("is_online")) == QJsonValue(true);
    });
}

std::optional<qint64> integerId(const QJsonValue &id)
{
    // Tested first because toInteger() would turn a non-integer into 0, which looks like a real
    // id.
    if (!account::isJsonInteger(id))
        return std::nullopt;
    return id.toInteger();
}

QColor groupAvatarColor(const QString &name)
{
    // The 31-multiplier hash over UTF-16 code units in 32-bit arithmetic: the
    // same for a name in every run, unlike Qt's per-process seeded qHash.
    quint32 hash = 0;
    for (const QChar c : name)
        hash = hash * 31u + c.unicode();
    // The remainder keeps the sign of the hash and lies between -7 and 7, so -3 becomes 5 below.
    // "Al" hashes to 65 * 31 + 108 = 2123, index 3, orange.
    int index = qint32(hash) % 8;
    if (index < 0)
        index += 8;
    return kGroupPalette[size_t(index)];
}

QString memberCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 member") : QString::number(count) + QStringLiteral(" members");
}

} // namespace tavimo::community
