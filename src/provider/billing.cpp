#include "provider/billing.h"

void Billing::removeAll()
{
    m_salesBilling.clear();
    m_purchaseBillingMap.clear();
    Q_EMIT changed();
}
