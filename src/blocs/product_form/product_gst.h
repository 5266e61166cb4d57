#pragma once
// The product form's arithmetic, kept apart from its widgets: the GST split of the selling and purchase
// prices, the checks of its number fields, and the link of a sub-product row to catalogue products.
//
// All figures are texts of the write form; numbers are computed in double precision without rounding
// in between, and written with two decimals (halves away from zero) or as the shortest number text.
#include "models/input/product_form_input.h"
#include "models/product.h"
#include "models/sub_product.h"

#include <QList>
#include <QString>

#include <optional>

namespace product_form {

// How the selling price is entered: including GST (the base is derived) or excluding it (the selling
// price is derived from the base). The purchase price always includes GST.
enum class GstMode { included = 1, excluded = 2 };

// What the form's price fields are to show after a calculation; no value leaves a field as it is.
struct ShownPrices {
    std::optional<QString> sellingPrice;     // the "Selling Price" field (excluded mode)
    std::optional<QString> baseSellingPrice; // the "Base Selling Price" field (included mode)
};

// Brings the sale and purchase GST figures of `input` in line with its prices and rate. Does nothing
// while the GST details are off (`condition` false) or the rate is no number; stops at the first price
// it needs that is no number, keeping what it wrote before.
ShownPrices calculate(ProductFormInput &input, GstMode mode);
// The purchase part of calculate() alone: the GST split of the purchase price, while the GST details are on
// and the rate and price are numbers.
void splitPurchase(ProductFormInput &input);

// The number a field's text holds: optional sign, digits, at most one point. Anything else, the empty
// text and "null" included, is none.
std::optional<double> asNumber(const std::optional<QString> &text);

namespace messages {
inline const QString comma = QStringLiteral("(,) characters are not allowed");
inline const QString sellingPrice = QStringLiteral("Please enter selling price");
inline const QString rate = QStringLiteral("Enter Rate");
inline const QString maximum = QStringLiteral("Maximum value is 99999");
inline const QString notNumber = QStringLiteral("Enter a valid number");
} // namespace messages

// The checks of the number fields; each answers the message to show, or none. An empty text passes
// where the field may stay empty.
std::optional<QString> checkSellingPrice(const QString &text);
std::optional<QString> checkPurchasePrice(const QString &text);
std::optional<QString> checkRate(const QString &text);
std::optional<QString> checkQuantity(const QString &text);
// MRP and the base selling price: may be empty, otherwise a number.
std::optional<QString> checkOptionalNumber(const QString &text);

// A sub-product row's links: one per search result named exactly as the row (case and blanks count),
// each with the row's quantity. No value when a result matches but the quantity is no number.
std::optional<QList<SubProduct>> linkSubProducts(const QString &name, const QString &quantityText,
                                                 const QList<Product> &results);

// The name field of a sub-product row asks for suggestions only for a text that is neither empty nor,
// trimmed, a whole number.
bool wantsSuggestions(const QString &text);

} // namespace product_form
