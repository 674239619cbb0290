#pragma once

#include <QString>

#include <optional>

namespace tavimo::practice {

// The practice calculator works on its display text alone: no memory, no
// operator precedence, one operator kind per expression. Every failure shows
// as the display text "Error".
namespace calculator {

// A number as the calculator reads it: optional blanks, optional sign, then
// "Infinity", "NaN" or a decimal number with an optional exponent.
std::optional<double> readNumber(const QString &text);
// The shortest text that reads back as the same double, written as
// ECMAScript writes numbers, with ".0" after a whole number ("8.0").
QString plainForm(double value);
// ECMAScript's toFixed(4): ties away from zero; the plain form from 1e21.
QString fixedForm(double value);

QString percent(const QString &display);
QString squareRoot(const QString &display);
QString log10(const QString &display);
QString evaluate(const QString &display);

// One key press: the new display.
QString applyKey(const QString &display, const QString &label);

} // namespace calculator
} // namespace tavimo::practice
