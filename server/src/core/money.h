#pragma once
// Rounding of money and stock the server computes (sums of amounts, moved stock), as the till shows it.

namespace vserver {

// The value rounded to two decimals, halves away from zero, decided on the exact binary value (so 1.005, stored
// as 1.00499999..., gives 1.00, and -3.6e-16 gives 0); the nearest double to that decimal.
double roundToPaisa(double value);

// A quantity to four decimals as the till rounds one: value x 10000 to the nearest integer, halves away from
// zero, then / 10000; -0 gives 0.
double roundToQuantity(double value);

} // namespace vserver
