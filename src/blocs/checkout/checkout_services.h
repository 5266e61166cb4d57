#pragma once
// The services a checkout reads and stores through, the shared instances unless a test gives its own (which
// must then outlive whatever holds them). Copied by value: it holds only references.
#include "services/billing_service.h"
#include "services/estimate.h"
#include "services/purchase.h"
#include "services/sales.h"
#include "services/sales_return.h"
#include "services/user.h"

struct CheckoutServices {
    const UserService &users = UserService::shared();
    const SalesService &sales = SalesService::shared();
    const PurchaseService &purchases = PurchaseService::shared();
    const EstimateService &estimates = EstimateService::shared();
    const SalesReturnService &salesReturns = SalesReturnService::shared();
    // The pending bill a stored sale leaves behind is removed through it.
    const BillingService &bills = BillingService::shared();
};
