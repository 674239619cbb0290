#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace tavimo::db {

// One result row: column name to value (null, qint64, double, QString or
// QByteArray), in the column order of the statement. Rows of one result share
// their column names.
class Row {
public:
    Row() : m_columns(std::make_shared<QStringList>()) {}
    Row(std::shared_ptr<const QStringList> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    const QStringList &columns() const { return *m_columns; }
    const QVariantList &values() const { return m_values; }
    int size() const { return m_values.size(); }
    bool contains(const QString &column) const { return m_columns->contains(column); }
    QVariant value(const QString &column) const
    {
        const qsizetype i = m_columns->indexOf(column);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    QVariant operator[](const QString &column) const { return value(column); }
    // Sets a column, adding it at the end when the row lacks it.
    void set(const QString &column, const QVariant &value);

private:
    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

using Rows = QList<Row>;

// Column name and value pairs, in the order the caller gives them.
using ColumnValues = QList<std::pair<QString, QVariant>>;

} // namespace tavimo::db
