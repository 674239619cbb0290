#pragma once

#include "database/app_database.h"

#include <QCoroTask>

namespace tavimo::test {

// The number a counting query answers (its first column of its first row),
// read through the application's own query path; -1 when the query fails or
// answers no row, so a broken query never passes for an empty table.
inline qint64 countOf(const QString &sql, const QVariantList &params = {})
{
    const auto rows = QCoro::waitFor(db::AppDatabase::rawQuery(sql, params));
    return rows.ok() && !rows->isEmpty() ? rows->first().values().first().toLongLong() : -1;
}

} // namespace tavimo::test
