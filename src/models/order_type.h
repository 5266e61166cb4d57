#pragma once
// The kind of order a screen works on; `none` is browsing the catalogue.
#include <QString>

enum class OrderType { sale, purchase, estimate, saleReturn, none };

// "OrderType." followed by the value's name.
inline QString orderTypeText(OrderType type)
{
    switch (type) {
    case OrderType::sale: return QStringLiteral("OrderType.sale");
    case OrderType::purchase: return QStringLiteral("OrderType.purchase");
    case OrderType::estimate: return QStringLiteral("OrderType.estimate");
    case OrderType::saleReturn: return QStringLiteral("OrderType.saleReturn");
    case OrderType::none: return QStringLiteral("OrderType.none");
    }
    return QStringLiteral("OrderType.none");
}
