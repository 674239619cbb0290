#pragma once

#include <QString>

namespace tavimo::results {

// `value` written with exactly `decimals` decimals, taken from the exact
// binary value; a true tie goes to the larger number (62.5 gives "63", where
// printf would give "62").
QString formatFixed(double value, int decimals);

// The nearest integer, halves away from zero (12.5 gives 13).
int roundHalfAwayFromZero(double value);

} // namespace tavimo::results
