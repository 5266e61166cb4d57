#pragma once
// Sale returns, sent on behalf of the signed-in user.
#include "models/order.h"
#include "models/user.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class SalesReturnService {
public:
    // Fetches the signed-in user (GET "/me"), then POSTs "/salesOrder/return"; completes with the
    // reply of the POST. Fails before posting when the user cannot be fetched or `total` is no number.
    [[nodiscard]] static QCoro::Task<ApiReply> createSalesReturnOrder(Order order, QString invoiceNum,
                                                                      QString total);

    // The sale-return body; throws std::invalid_argument when `total` is no number.
    static Json salesReturnBody(const Order &order, const QString &invoiceNum, const QString &total,
                                const User &user, const QString &createdAt);
};
