#pragma once
// States of the product list holder: the picker's and the catalogue's grid of products.
#include "models/product.h"

#include <QList>
#include <QString>

#include <memory>
#include <variant>

// Which list is shown, and where its next read comes from.
struct ProductListQuery {
    static inline const QString normalSearch = QStringLiteral("normalSearch"); // the catalogue, paged
    static inline const QString expiry = QStringLiteral("expiry"); // the products expiring within expiryDays

    // The last page of the catalogue asked for.
    int page = 1;
    QString mode = normalSearch;
    int expiryDays = 7;
};

// A record of the shown list. Shared, so a state that adds a page keeps the records it had, and the screen
// keeps the card of each.
using ShownProduct = std::shared_ptr<const Product>;

// The list's first read is under way; nothing is shown yet.
struct ProductListLoading {
    ProductListQuery query;
};
struct ProductListShown {
    ProductListQuery query;
    QList<ShownProduct> products; // in the order added
    bool loadingMore = false;     // the next page is being read
};
// The first read failed; "Retry" reads again.
struct ProductListFailed {
    ProductListQuery query;
    QString message;
};

using ProductListState = std::variant<ProductListLoading, ProductListShown, ProductListFailed>;
