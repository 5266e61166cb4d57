#pragma once
// Stored purchases: creation and the count that numbers the next one.
#include "models/order.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class PurchaseService {
public:
    // POST "/purchaseOrder/new"; completes with the reply.
    [[nodiscard]] static QCoro::Task<ApiReply> createPurchaseOrder(Order order, QString invoiceNum);
    // GET "/purchasesNum"; the reply data, holding the count under "numPurchases".
    [[nodiscard]] static QCoro::Task<Json> getNumberOfPurchases();

    static Json purchaseBody(const Order &order, const QString &invoiceNum);
};
