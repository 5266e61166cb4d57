#pragma once
// Rounding of money the server computes (sums of amounts), as the till shows it.

namespace vserver {

// The value rounded to two decimals, halves away from zero, decided on the exact binary value (so 1.005, stored
// as 1.00499999..., gives 1.00, and -3.6e-16 gives 0); the nearest double to that decimal.
double roundToPaisa(double value);

} // namespace vserver
