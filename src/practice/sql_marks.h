#pragma once

#include <QString>
#include <QStringList>

namespace tavimo::practice {

// "?, ?, ?": the bound-value marks of an IN list of `n` values.
inline QString sqlMarks(qsizetype n)
{
    QStringList list;
    for (qsizetype i = 0; i < n; ++i)
        list << QString::fromUtf8("?");
    return list.join(QString::fromUtf8(", "));
}

} // namespace tavimo::practice
