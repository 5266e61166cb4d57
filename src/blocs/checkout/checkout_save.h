#pragma once
// The save of the checkout screen, apart from its widgets: payment entries, the three counts read in
// order, the action by order type, and the pending bill removed once its sale was stored.
//
// One save runs at a time: a press while a save or its count reads run does nothing.
#include "app/order_type.h"
#include "blocs/checkout/checkout_cubit.h"
#include "models/order.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QStringList>

struct CheckoutInput {
    OrderType orderType = OrderType::none;
    Order order;
    QString grandTotal; // two decimals
    QStringList modes;  // one per payment row; "" for no choice
    QStringList amounts;
    bool singlePayment = true;
    bool convertToSale = false;
};

enum class CheckoutOutcome { saved, failed, mismatch, ignored, nothing };

class CheckoutSave : public QObject {
    Q_OBJECT
public:
    explicit CheckoutSave(CheckoutCubit &cubit, QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The network time's answer, the number of a sale return.
    void setTimeStamp(const QDateTime &time) { m_timeStamp = time; }
    // How long a sale return waits for the network time before it takes the local clock.
    void setTimeWaitMs(int ms) { m_waitMs = ms; }

    QCoro::Task<CheckoutOutcome> save(CheckoutInput input);

private:
    QCoro::Task<QDateTime> stamp();

    CheckoutCubit &m_cubit;
    bool m_busy = false;
    int m_waitMs = 3000;
    QDateTime m_timeStamp;
};
