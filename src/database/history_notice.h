#pragma once

#include "database/connection.h"
#include "database/recovery.h"

#include <QCoroTask>

#include <optional>

namespace tavimo::db {

// The one-time message that the earlier history was set aside, kept in the
// new database until the dashboard has shown it once. A message stored
// while one waits is added to it.
QString historyNoticeText(const QString &keptAt, const std::optional<RecoveredRows> &recovered);
Status storeHistoryNotice(Connection &connection, const QString &text);

// What the notice adds for a history copy that could not be taken over yet,
// and the notice once one has been.
QString historyCopyLeftText(const QString &copyAt);
QString historyCopyTakenText(const QString &copyAt, const RecoveredRows &taken);
// A copy that could not be read at all, and a note of an unfinished
// replacement that could not be read.
QString historyCopyUnreadableText(const QString &copyAt);
QString salvageNoteUnreadableText(const QString &noteAt);

// The waiting message, removed as it is handed out; none when there is none.
QCoro::Task<std::optional<QString>> takeHistoryNotice();

} // namespace tavimo::db
