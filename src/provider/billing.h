#pragma once
// The app-wide store of open bills: one map of sale bills and one of purchase bills, keyed by text.
#include "models/order.h"

#include <QMap>
#include <QObject>
#include <QString>

class Billing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QMap<QString, Order> &salesBilling() const { return m_salesBilling; }
    // A copy: changing it leaves the store as it is.
    QMap<QString, Order> purchaseBilling() const { return m_purchaseBillingMap; }

    // Empties both maps and tells the listeners, even when they were empty already.
    void removeAll();

Q_SIGNALS:
    void changed();

private:
    QMap<QString, Order> m_salesBilling;
    QMap<QString, Order> m_purchaseBillingMap;
};

// The store of the run, registered in the locator at its first lookup when the application has not done so
// (screens tested on their own).
Billing &billingStore();
