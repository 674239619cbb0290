/*
 * Keeps one clock for the whole process and converts between times and their ISO text. nowIsoLocal
 * reads through clock(), so a clock installed with setClock decides its stamps too. Both parsers
 * share one pattern; parseIsoTime only adds the turn to local time.
 */
#include "platform/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tavimo {
namespace {
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

std::shared_ptr<Clock> &installed()
{
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}
} // namespace

const Clock &clock()
{
    return *installed();
}

void setClock(std::shared_ptr<Clock> c)
{
    installed() = c ? std::move(c) : std::make_shared<SystemClock>();
}

QString toIsoLocal(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString nowIsoLocal()
{
    return toIsoLocal(clock().now());
}

QDateTime parseIsoTime(const QString &text)
{
    const QDateTime time = parseIsoTimeAsWritten(text);
    return time.timeSpec() == Qt::LocalTime ? time : time.toLocalTime();
}

QDateTime parseIsoTimeAsWritten(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Padded, then cut to milliseconds without rounding: "5" gives 500, "123987" gives 123, no
    // fraction gives 0.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    // Groups that matched nothing read as 0, so a bare date means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    // The pattern checks digits only; a date such as 2023-02-30 is turned away here.
    if (!date.isValid() || !time.isValid())
        return {};
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        // "-05:30" becomes "-0530": 5 * 3600 + 30 * 60 = 19800, negated to -19800 seconds.
        offset = (digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

} // namespace tavimo
