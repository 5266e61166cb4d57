#pragma once
// The amount validator shared by checkout, the product form and the report dialogs.
#include <QString>

#include <optional>

// The validator of amount and quantity fields. An empty text is valid; a text with "," is refused,
// as is one that is no number (optional sign, digits, at most one point) or above 99999.
std::optional<QString> validateAmountText(const QString &text);

namespace amountMessages {
inline const QString comma = QStringLiteral("(,) character are not allowed");
inline const QString maximum = QStringLiteral("Maximum value is 99999");
inline const QString notNumber = QStringLiteral("Enter a valid number");
} // namespace amountMessages
