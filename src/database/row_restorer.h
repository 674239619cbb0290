#pragma once

#include "database/connection.h"

#include <QString>
#include <QStringList>

namespace tavimo::db {

// Puts rows back into one table of a store, under the columns that both the
// row and the table have: rows read out of a damaged file, or a question a
// running session still holds a copy of. The rows keep their ids, so that
// what names them names them again.
class RowRestorer {
public:
    enum class Existing {
        Kept,        // a row the table holds under the same key (or a unique value) stays as it is
        Overwritten, // the row under the same id takes the restored values
    };

    RowRestorer(Connection &connection, QString table);

    // The table's columns in the table's order; empty when they cannot be read.
    const QStringList &columns() const { return m_columns; }

    // True when the row was stored (or, overwriting, changed the row of its
    // id); false when the table kept what it held. A failure (a reference
    // to a row that is not there, a value the table refuses) stores nothing.
    Result<bool> restore(const Row &row, Existing existing = Existing::Kept);

private:
    QString statementFor(const QStringList &shared, Existing existing) const;

    Connection &m_connection;
    QString m_table;
    QStringList m_columns;
};

} // namespace tavimo::db
