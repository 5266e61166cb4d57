#pragma once
// Pending bills on the backend, keyed by their KOT id.
#include "models/order.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class BillingService {
public:
    virtual ~BillingService() = default;

    // The one instance the state holders share.
    static const BillingService &shared();

    // GET "/billingOrder/all"; the list under "allBillingOrder" (throws ReadError when it is no list).
    [[nodiscard]] virtual QCoro::Task<Json> getAllBillingOrder() const;
    // DELETE "/billingOrder/<kot id>".
    [[nodiscard]] virtual QCoro::Task<ApiReply> deleteBillingOrder(QString kotId) const;
    // PUT "/billingorder/<kot id>" with the pending-bill body.
    [[nodiscard]] virtual QCoro::Task<ApiReply> updateBillingOrder(Order order) const;
    // POST "/billingorder/new" with the pending-bill body.
    [[nodiscard]] virtual QCoro::Task<ApiReply> createBillingOrder(Order order) const;
};
