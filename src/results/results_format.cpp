#include "results_format.h"

#include <QRegularExpression>

#include <cmath>

namespace tavimo::results {

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // glibc writes the exact decimal expansion of a double, so 60 digits
    // after the point hold every digit that decides the rounding.
    const bool negative = std::signbit(value) && value != 0.0;
    QByteArray digits = QByteArray::number(std::fabs(value), 'f', 60);
    const qsizetype point = digits.indexOf('.');
    QByteArray whole = digits.left(point);
    QByteArray fraction = digits.mid(point + 1);
    QByteArray kept = whole + fraction.left(decimals);
    const char next = fraction.at(decimals);
    if (next >= '5') {
        // Round the kept digits up by one unit of the last place.
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i < 0)
            kept.prepend('1');
        else
            kept[i] = char(kept[i] + 1);
    }
    const qsizetype wholeLength = kept.size() - decimals;
    QString text = QString::fromLatin1(kept.left(wholeLength));
    if (decimals > 0)
        text += QLatin1Char('.') + QString::fromLatin1(kept.mid(wholeLength));
    if (negative && text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.prepend(QLatin1Char('-'));
    return text;
}

int roundHalfAwayFromZero(double value)
{
    return int(std::round(value));
}

double percentOf(double part, double whole)
{
    return part * 100.0 / whole;
}

} // namespace tavimo::results
