#pragma once
// The shop's online orders on the backend: the list, and accepting or rejecting one order's pending lines.
#include "models/online_order.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class OrderServices {
public:
    // GET "/myorders": the reply's list, in its order. Throws ApiError, or ReadError for a body that is no list
    // of orders.
    [[nodiscard]] static QCoro::Task<QList<OnlineOrder>> orderHistory();
};

// No state: the list screen makes one for its life.
class OrderStatus {
public:
    // GET "/myorders/acceptall/<id>": the shop's orders as they stand afterwards.
    [[nodiscard]] QCoro::Task<QList<OnlineOrder>> orderAcceptAll(QString id) const;
    // GET "/myorders/rejectall/<id>".
    [[nodiscard]] QCoro::Task<QList<OnlineOrder>> orderRejectAll(QString id) const;
};
