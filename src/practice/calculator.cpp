/*
 * Works out the calculator's next display text from the present one and a key. applyKey hands the
 * text to evaluate or to a one-number function, or else edits the text itself. Those functions
 * read their operands with readNumber and write results with plainForm or fixedForm. Nothing is
 * kept between calls, so the returned text is the whole state and has to be passed back in with
 * the next key.
 */
#include "practice/calculator.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tavimo::practice::calculator {
namespace {

const QString kError = QStringLiteral("Error");

// Takes ASCII digits alone: QChar::isDigit also accepts those of other scripts, which from_chars
// cannot read.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// ECMAScript's Number::toString for a finite value.
QString ecmaString(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // -0 too
    char buf[64];
    // The shortest round-trip digits, in scientific form d.ddde±x.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.')
            digits += c;
    }
    const int k = int(digits.size());
    // 1234.5 arrives as "1.2345e+03": digits "12345", k = 5 and n = 4, so the point goes after the
    // fourth digit.
    const int n = std::stoi(sci.substr(e + 1)) + 1; // value = 0.digits × 10^n
    std::string out;
    // The four layouts by n: 1e20 has n = 21 and is padded to a whole number, 1234.5 is split at
    // the point, 0.000001 has n = -5 and gets five zeros after "0.", and 1e-7 has n = -6 and
    // becomes "1e-7".
    if (k <= n && n <= 21) {
        out = digits + std::string(n - k, '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, n) + '.' + digits.substr(n);
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(-n, '0') + digits;
    } else {
        const int exp = n - 1;
        out = digits.substr(0, 1);
        if (k > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += exp < 0 ? '-' : '+';
        out += std::to_string(std::abs(exp));
    }
    if (value < 0)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

// The power of ten of the first non-zero digit of a well-formed decimal
// number ("250" gives 2, "0.004" gives -3, "5e-9" gives -9).
long long leadingPowerOfTen(const std::string &number)
{
    const auto e = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const std::string digits = number.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        // The sign characters are skipped here, and the cap keeps a very long exponent from
        // overflowing.
        for (char c : digits) {
            if (c >= '0' && c <= '9')
                exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL); // far beyond any double
        }
        if (negative)
            exponent = -exponent;
    }
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return std::numeric_limits<long long>::min(); // zero
    const auto point = mantissa.find('.');
    const long long wholeDigits = point == std::string::npos ? (long long)(mantissa.size()) : (long long)(point);
    // The point takes up an index of its own, so only digits before it need the extra -1: "250"
    // gives 3 - 0 - 1 = 2, "0.004" gives 1 - 4 = -3.
    const long long position = (long long)(first) < wholeDigits ? wholeDigits - (long long)(first) - 1
                                                               : wholeDigits - (long long)(first);
    return position + exponent;
}

} // namespace

std::optional<double> readNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    const QStringView rest = QStringView(t).mid(i);
    // plainForm writes these words, so a result that shows one can be used as an operand again.
    if (rest == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (rest == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();

    const qsizetype start = i;
    qsizetype intDigits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++intDigits;
    }
    qsizetype fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++fracDigits;
        }
    }
    // "5." and ".5" pass, but a lone point, a lone sign and empty text do not.
    if (intDigits == 0 && fracDigits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++expDigits;
        }
        // An exponent mark needs digits after it: "2e" and "2e+" are refused.
        if (expDigits == 0)
            return std::nullopt;
    }
    // Anything left over, such as a bracket, an operator or a second point, makes the whole text
    // unreadable.
    if (i != t.size())
        return std::nullopt;

    // Only ASCII is left; from_chars reads it without regard to the locale.
    std::string number = t.mid(start).toStdString();
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small zero, as any reader would;
        // which one it is shows in the power of ten of the leading digit,
        // also for a long run of digits without an exponent.
        value = leadingPowerOfTen(number) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    // The sign was kept out of the parsed text, since from_chars accepts no leading plus, and is
    // applied here; an infinity from overflow gets it as well.
    return negative ? -value : value;
}

QString plainForm(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    QString text = ecmaString(value);
    // Text with an exponent gets no ending: 8 becomes "8.0", but 1e21 stays "1e+21".
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString fixedForm(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e21)
        return plainForm(value);
    // The exact decimal expansion of the double (no double has more than
    // 1074 fractional digits), rounded by hand so that an exact tie goes
    // away from zero as toFixed does.
    char buf[1400];
    // Below 1e21 there are at most 21 whole digits; with the point and 1100 decimals that is 1122
    // characters, which fits the buffer.
    const double magnitude = std::fabs(value);
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 1100);
    std::string exact(buf, res.ptr);
    const auto point = exact.find('.');
    std::string whole = exact.substr(0, point);
    std::string frac = exact.substr(point + 1);
    std::string kept = whole + frac.substr(0, 4);
    const std::string dropped = frac.substr(4);
    // The digits are exact, so the first dropped one settles the rounding: 0.03125 keeps "00312",
    // drops a 5 and becomes 0.0313.
    if (!dropped.empty() && dropped[0] >= '5') {
        int j = int(kept.size()) - 1;
        while (j >= 0) {
            if (kept[j] == '9') {
                kept[j] = '0';
                --j;
            } else {
                ++kept[j];
                break;
            }
        }
        // The carry ran past the first digit: 9.99996 keeps "99999", which turns to "00000" and
        // then "100000", shown as "10.0000".
        if (j < 0)
            kept.insert(kept.begin(), '1');
    }
    std::string out = kept.substr(0, kept.size() - 4) + '.' + kept.substr(kept.size() - 4);
    if (value < 0)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

// Takes the whole display as one number: "50" gives "0.5", while an unevaluated "2*3" gives
// "Error".
QString percent(const QString &display)
{
    if (display.isEmpty())
        return display;
    const auto n = readNumber(display);
    return n ? plainForm(*n / 100) : kError;
}

QString squareRoot(const QString &display)
{
    if (display.isEmpty())
        return display;
    const auto n = readNumber(display);
    // Negative zero is not below zero, so it passes and gives "0.0000".
    if (!n || std::isnan(*n) || *n < 0)
        return kError;
    return fixedForm(std::sqrt(*n));
}

QString log10(const QString &display)
{
    if (display.isEmpty())
        return display;
    const auto n = readNumber(display);
    if (!n || std::isnan(*n) || !(*n > 0))
        return kError;
    // Rounding to four decimals hides the small error of the division, so "1000" gives "3.0000".
    return fixedForm(std::log(*n) / 2.302585092994046);
}

// Picks one operator, looking for +, -, * and / in that order, and applies it from left to right:
// "10-4-3" gives "3.0". Another operator stays inside a part, which then cannot be read, so
// "1+2*3" gives "Error". A minus at the very front does not count as the operator, so "-5*2" is
// split at the star and gives "-10.0".
QString evaluate(const QString &display)
{
    if (display.isEmpty())
        return display;
    QChar op;
    if (display.contains(u'+'))
        op = u'+';
    else if (display.contains(u'-') && display.indexOf(u'-') != 0)
        op = u'-';
    else if (display.contains(u'*'))
        op = u'*';
    else if (display.contains(u'/'))
        op = u'/';
    else
        return display;

    const QStringList parts = display.split(op);
    double result = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto n = readNumber(parts.at(i));
        // An operator with nothing after it lands here too: "5+" splits into "5" and an empty
        // part.
        if (!n)
            return kError;
        if (i == 0) {
            result = *n;
        } else if (op == u'+') {
            result += *n;
        } else if (op == u'-') {
            result -= *n;
        } else if (op == u'*') {
            result *= *n;
        } else {
            // Tested by hand because floating-point division by zero does not fail but yields
            // infinity or NaN.
            if (*n == 0)
                return kError;
            result /= *n;
        }
    }
    return plainForm(result);
}

QString applyKey(const QString &display, const QString &label)
{
    if (label == u"=")
        return evaluate(display);
    if (label == u"C")
        return QString();
    // chopped needs a count no larger than the text, hence the test for empty.
    if (label == u"⌫")
        return display.isEmpty() ? display : display.chopped(1);
    if (label == u"log")
        return log10(display);
    if (label == u"√")
        return squareRoot(display);
    if (label == u"%")
        return percent(display);
    // The key faces for divide, times and minus are typographic characters; they are stored as the
    // ASCII operators that evaluate looks for.
    if (label == u"÷")
        return display + u'/';
    if (label == u"×")
        return display + u'*';
    if (label == u"−")
        return display + u'-';
    // Digits, the point, plus and brackets are appended unchecked; malformed text is only noticed
    // when it is next read as a number.
    return display + label;
}

} // namespace tavimo::practice::calculator
