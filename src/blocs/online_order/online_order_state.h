#pragma once
// States of the online-order list's holder.
#include "models/online_order.h"

#include <QList>
#include <QString>

#include <variant>

struct OnlineOrderInitial {};
// The list loads, or an order is being accepted or rejected.
struct OnlineOrderLoading {};
// The shop's orders, newest first.
struct OnlineOrderListRender {
    QList<OnlineOrder> orders;
};
// The order `id` was accepted or rejected; the screen drops it from its lists.
struct OnlineOrderSettled {
    QString id;
    int index = -1; // its position among the orders shown when it was settled
};
// A load, accept or reject failed: the backend's message or the network's reason.
struct OnlineOrderError {
    QString message;
};

using OnlineOrderState = std::variant<OnlineOrderInitial, OnlineOrderLoading, OnlineOrderListRender,
                                      OnlineOrderSettled, OnlineOrderError>;
