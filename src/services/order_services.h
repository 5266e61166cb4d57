#pragma once
// The shop's online orders on the backend: the list, and accepting or rejecting one order's pending lines.
#include "models/online_order.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class OrderServices {
public:
    virtual ~OrderServices() = default;

    // The one instance every caller shares.
    static const OrderServices &shared();

    // GET "/myorders": the reply's list, in its order; a body that is no list of orders is unreadable.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<OnlineOrder>>> orderHistory() const;
};

class OrderStatus {
public:
    virtual ~OrderStatus() = default;

    // The one instance every caller shares.
    static const OrderStatus &shared();

    // GET "/myorders/acceptall/<id>": the shop's orders as they stand afterwards.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<OnlineOrder>>> orderAcceptAll(QString id) const;
    // GET "/myorders/rejectall/<id>".
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<OnlineOrder>>> orderRejectAll(QString id) const;
};
