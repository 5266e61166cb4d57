#pragma once
// Stored sales: creation, the count that numbers the next invoice, and one sale by invoice number.
#include "models/order.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class SalesService {
public:
    // POST "/salesOrder/new"; completes with the reply.
    [[nodiscard]] static QCoro::Task<ApiReply> createSalesOrder(Order order, QString invoiceNum);
    // GET "/salesNum"; the reply data, holding the count under "numSales".
    [[nodiscard]] static QCoro::Task<Json> getNumberOfSales();
    // GET "/salesOrder/<invoice number>"; the reply data, holding the sale under "salesOrder".
    [[nodiscard]] static QCoro::Task<Json> getSingleSaleOrder(QString invoiceNum);

    // The sale body, keys in wire order.
    static Json saleBody(const Order &order, const QString &invoiceNum);
};
