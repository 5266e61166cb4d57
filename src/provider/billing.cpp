#include "provider/billing.h"

#include "services/locator.h"

void Billing::removeAll()
{
    m_salesBilling.clear();
    m_purchaseBillingMap.clear();
    Q_EMIT changed();
}

Billing &billingStore()
{
    if (!locator().isRegistered<Billing>())
        locator().registerLazySingleton<Billing>([] { return std::make_unique<Billing>(); });
    return locator().get<Billing>();
}
