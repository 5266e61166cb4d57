#include "models/amount_text.h"

#include "models/wire.h"

std::optional<QString> validateAmountText(const QString &text)
{
    if (text.contains(u','))
        return amountMessages::comma;
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> value = wire::parseStrictNumber(text);
    if (!value)
        return amountMessages::notNumber;
    if (*value > 99999)
        return amountMessages::maximum;
    return std::nullopt;
}
