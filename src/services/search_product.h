#pragma once
// The product lists of the picker: a page, a keyword search, the products about to expire. Every call
// completes with its list or the Failure, logged once here.
#include "models/product.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class SearchProductServices {
public:
    virtual ~SearchProductServices() = default;

    // The one instance every caller shares.
    static const SearchProductServices &shared();

    // GET "/inventory/me?keyword=<keyword>"; the list under "inventories".
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Product>>> searchproduct(QString keyword) const;
    // GET "/inventory/me?page=<page>&limit=20"; the list under "inventories".
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Product>>> allproduct(int page) const;
    // The signed-in user (GET "/me"), then GET "/inventory/<user id>/expiring/<days>"; the list under
    // "expiringItems", empty when the reply has none.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Product>>> searchByExpiry(int days) const;
};
