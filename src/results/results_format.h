#pragma once

#include <QString>

namespace tavimo::results {

// `value` written with exactly `decimals` decimals, taken from the exact
// binary value; a true tie goes to the larger number (62.5 gives "63", where
// printf would give "62").
QString formatFixed(double value, int decimals);

// The nearest integer, halves away from zero (12.5 gives 13).
int roundHalfAwayFromZero(double value);

// `part` out of `whole` (> 0) as a percentage. Multiplying before dividing
// keeps an exact half exact: 23 of 40 is 57.5, where 23 / 40 * 100 gives
// 57.49999999999999 and would round the wrong way.
double percentOf(double part, double whole);

} // namespace tavimo::results
