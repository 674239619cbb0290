#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace tavimo {

// The local wall clock, behind a seam so that tests can set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

const Clock &clock();
// Installs a clock for the whole process; nullptr restores the system clock.
void setClock(std::shared_ptr<Clock> clock);

// Local time as stored in the database: date, "T", time with milliseconds, no zone.
QString toIsoLocal(const QDateTime &time);
QString nowIsoLocal();

// Reads a stored time: "T" or a blank between date and time, optional
// fraction of any length, optional "Z" or offset (then converted to local
// time). An unreadable text gives an invalid QDateTime.
QDateTime parseIsoTime(const QString &text);
// The same reading, but a text with a zone comes back in UTC and one without
// in local time, for labels that show a time in the zone it was written in.
QDateTime parseIsoTimeAsWritten(const QString &text);

} // namespace tavimo
