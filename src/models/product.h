#pragma once
// An inventory item as the backend returns it; it also travels inside order lines.
#include "models/wire.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct Product {
    std::optional<QString> name;
    double sellingPrice = 0; // per unit, GST included
    std::optional<QString> barCode;
    double quantity = 0; // stock on hand
    std::optional<QString> user;
    std::optional<QString> image;
    std::optional<QString> id; // "_id"
    std::optional<DateTime> createdAt;
    std::optional<qint64> revision; // "__v"
    std::optional<QString> hsn;
    std::optional<double> mrp;
    double purchasePrice = 0; // per unit, GST included
    // GST rate and amounts per unit, and the taxable bases; "null" when the product has none.
    std::optional<QString> GSTRate;
    std::optional<QString> saleSGST;
    std::optional<QString> saleCGST;
    std::optional<QString> saleIGST;
    std::optional<QString> baseSellingPrice;
    std::optional<QString> purchaseSGST;
    std::optional<QString> purchaseCGST;
    std::optional<QString> purchaseIGST;
    std::optional<QString> basePurchasePrice;
    std::optional<QString> sellerName;
    std::optional<QString> batchNumber;
    std::optional<QDate> expiryDate;
    std::optional<double> quantityToBeSold; // picked for the order in progress

    static Product fromMap(const Json &map);
    // The product inside a line of the pending-bill body.
    Json toMapForBilling() const;

    bool operator==(const Product &) const = default;
};

// Reads the products of one reply. A report names the same few hundred products in every line: an object the
// same as one read before (see wire::sameJson) gives a copy of that record, unread, its texts shared.
class ProductReader {
public:
    Product read(const Json &map);

private:
    // A copy of each distinct product's text: the orders that named it may be gone (a report read while it
    // arrives frees each order once read).
    struct Seen {
        Json map;
        Product product;
    };
    std::unordered_map<std::string, std::vector<Seen>> m_seen; // by "_id"
};
