#pragma once
// States of the pending-bills holder; only the list carries data.
#include "models/order.h"

#include <QList>
#include <QString>

#include <variant>

struct BillingInitial {};
struct BillingLoading {};
// The last create, update or delete was accepted.
struct BillingSuccess {};
// The last create, update or delete was refused, or the list did not load; `message` says why when known.
struct BillingError {
    QString message;
};
struct BillingListRender {
    QList<Order> orders;
};

using BillingState =
    std::variant<BillingInitial, BillingLoading, BillingSuccess, BillingError, BillingListRender>;
