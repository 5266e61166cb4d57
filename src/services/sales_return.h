#pragma once
// Sale returns, sent on behalf of the signed-in user.
#include "models/order.h"
#include "models/user.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QString>

class SalesReturnService {
public:
    virtual ~SalesReturnService() = default;

    // The one instance every caller shares.
    static const SalesReturnService &shared();

    // Fetches the signed-in user (GET "/me"), then POSTs "/salesOrder/return". Fails before posting when the
    // user cannot be fetched or `total` is no number.
    [[nodiscard]] virtual QCoro::Task<Done> createSalesReturnOrder(Order order, QString invoiceNum,
                                                                   QString total) const;

    // The sale-return body; throws std::invalid_argument when `total` is no number.
    static Json salesReturnBody(const Order &order, const QString &invoiceNum, const QString &total,
                                const User &user, const QString &createdAt);
};
