/*
 * Puts rows back into one table with an INSERT built from the columns that the row and the table
 * share. The constructor reads the table's column names once. restore picks the matching values of
 * a row, and statementFor writes the SQL for the wanted treatment of a row already there. Values
 * are bound, while table and column names go into the SQL text as they stand.
 */
#include "database/row_restorer.h"

namespace tavimo::db {

RowRestorer::RowRestorer(Connection &connection, QString table) : m_connection(connection), m_table(std::move(table))
{
    const auto info = m_connection.select(QString::fromUtf8("PRAGMA table_info(%1)").arg(m_table));
    // A failed read is not reported here: the list stays empty, and restore then finds no table
    // column to fill.
    if (info) {
        for (const Row &column : *info)
            m_columns << column.value(QString::fromUtf8("name")).toString();
    }
}

QString RowRestorer::statementFor(const QStringList &shared, Existing existing) const
{
    QStringList marks;
    for (qsizetype i = 0; i < shared.size(); ++i)
        marks << QString::fromUtf8("?");
    const QString columns = shared.join(QString::fromUtf8(", "));
    // OR IGNORE passes over a row whose key or unique value is taken. It does not cover foreign
    // keys: where they are enforced, a reference to a missing row still fails the statement.
    if (existing == Existing::Kept) {
        return QString::fromUtf8("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
            .arg(m_table, columns, marks.join(QString::fromUtf8(", ")));
    }
    // An update in place, not a replacement: replacing would delete the row
    // first, and with it every row that names it.
    QStringList updates;
    // The id is the key the conflict was found on, so it needs no update. For id and name the list
    // is "name = excluded.name", where excluded stands for the row the insert tried to add.
    for (const QString &column : shared) {
        if (column != QLatin1String("id"))
            updates << QString::fromUtf8("%1 = excluded.%1").arg(column);
    }
    return QString::fromUtf8("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(id) DO UPDATE SET %4")
        .arg(m_table, columns, marks.join(QString::fromUtf8(", ")), updates.join(QString::fromUtf8(", ")));
}

Result<bool> RowRestorer::restore(const Row &row, Existing existing)
{
    // Names and values are appended in pairs, so that the nth mark of the statement binds the
    // value of the nth column.
    QStringList shared;
    QVariantList values;
    // A table without an id column keys its rows by their row number, which
    // comes back with them.
    const QString rowid = QString::fromUtf8("rowid");
    if (!m_columns.contains(QString::fromUtf8("id")) && row.contains(rowid)) {
        shared << rowid;
        values << row.value(rowid);
    }
    for (const QString &column : m_columns) {
        if (row.contains(column)) {
            shared << column;
            values << row.value(column);
        }
    }
    if (shared.isEmpty())
        return Failure{QString::fromUtf8("no column of the row is a column of %1").arg(m_table)};
    // With the id alone the SET list would be empty, which is not valid SQL; without it ON
    // CONFLICT(id) has nothing to match.
    if (existing == Existing::Overwritten && (!shared.contains(QString::fromUtf8("id")) || shared.size() < 2))
        return Failure{QString::fromUtf8("a row of %1 is overwritten by its id and at least one value").arg(m_table)};
    if (const Status stored = m_connection.execute(statementFor(shared, existing), values); !stored)
        return stored.failure();
    // An ignored insert succeeds but changes no row, so the count tells a stored row from one that
    // was passed over.
    return m_connection.changes() > 0;
}

} // namespace tavimo::db
