#pragma once
// One line of an order.
#include "models/product.h"
#include "models/wire.h"

#include <QString>

#include <optional>

struct OrderItemInput {
    double price = 0; // unit price as stored with a saved line; 0 on new lines
    double quantity = 0;
    std::optional<Product> product;
    // As stored with a saved line; the writers send the product's values instead.
    std::optional<QString> saleSGST;
    std::optional<QString> saleCGST;
    std::optional<QString> baseSellingPrice;
    std::optional<QString> saleIGST;
    QString discountAmt = QStringLiteral("0"); // discount of the whole line, as a number text

    static OrderItemInput fromMap(const Json &map);
    // The same, its product read through the reply's reader.
    static OrderItemInput fromMap(const Json &map, ProductReader &products);
    // A line with its whole product (the pending-bill body and line copies).
    Json toMapCopy() const;
    // A line of a sale or estimate body.
    Json toSaleMap() const;
    Json toPurchaseMap() const;
    Json toSaleReturnMap() const;

    bool operator==(const OrderItemInput &) const = default;

private:
    Json saleForm(Json product) const;
};
