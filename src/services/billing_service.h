#pragma once
// Pending bills on the backend, keyed by their KOT id.
#include "models/order.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class BillingService {
public:
    virtual ~BillingService() = default;

    // The one instance the state holders share.
    static const BillingService &shared();

    // GET "/billingOrder/all"; the bills under "allBillingOrder", in the reply's order.
    [[nodiscard]] virtual QCoro::Task<Outcome<QList<Order>>> getAllBillingOrder() const;
    // DELETE "/billingOrder/<kot id>".
    [[nodiscard]] virtual QCoro::Task<Done> deleteBillingOrder(QString kotId) const;
    // PUT "/billingorder/<kot id>" with the pending-bill body.
    [[nodiscard]] virtual QCoro::Task<Done> updateBillingOrder(Order order) const;
    // POST "/billingorder/new" with the pending-bill body.
    [[nodiscard]] virtual QCoro::Task<Done> createBillingOrder(Order order) const;
};
