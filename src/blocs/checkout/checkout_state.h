#pragma once
// States of the checkout holder; none carries data.
#include <variant>

struct CheckoutInitial {};
// A save is under way.
struct CheckoutLoading {};
// The last save was accepted.
struct CheckoutSuccess {};
// The last save or count request failed.
struct CheckoutError {};

using CheckoutState = std::variant<CheckoutInitial, CheckoutLoading, CheckoutSuccess, CheckoutError>;
