#pragma once
// The product lists of the picker: a page, a keyword search, the products about to expire.
#include "models/product.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class SearchProductServices {
public:
    // GET "/inventory/me?keyword=<keyword>"; the list under "inventories".
    [[nodiscard]] QCoro::Task<QList<Product>> searchproduct(QString keyword) const;
    // GET "/inventory/me?page=<page>&limit=20"; the list under "inventories".
    [[nodiscard]] QCoro::Task<QList<Product>> allproduct(int page) const;
    // The signed-in user (GET "/me"), then GET "/inventory/<user id>/expiring/<days>"; the list under
    // "expiringItems", empty when the reply has none.
    [[nodiscard]] QCoro::Task<QList<Product>> searchByExpiry(int days) const;
};
