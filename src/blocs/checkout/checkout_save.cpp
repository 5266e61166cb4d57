#include "blocs/checkout/checkout_save.h"

#include "blocs/billing/billing_cubit.h"
#include "platform/network_time.h"
#include "widgets/checkout_form.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

#include <chrono>
#include <memory>

CheckoutSave::CheckoutSave(CheckoutCubit &cubit, QObject *parent) : QObject(parent), m_cubit(cubit) {}

QCoro::Task<QDateTime> CheckoutSave::stamp()
{
    if (m_timeStamp.isValid())
        co_return m_timeStamp;
    platform::NetworkTime &source = platform::NetworkTime::instance();
    // Listen before asking: a query that fails at once answers before any wait could begin.
    auto answer = std::make_shared<QDateTime>();
    const QMetaObject::Connection listening =
        connect(&source, &platform::NetworkTime::ready, this, [answer](const QDateTime &time, bool) {
            if (!answer->isValid())
                *answer = time;
        });
    source.query();
    if (!answer->isValid())
        co_await qCoro(&source, &platform::NetworkTime::ready, std::chrono::milliseconds(m_waitMs));
    disconnect(listening);
    co_return answer->isValid() ? *answer : QDateTime::currentDateTime();
}

QCoro::Task<CheckoutOutcome> CheckoutSave::save(CheckoutInput in)
{
    if (m_busy || m_cubit.isSaving())
        co_return CheckoutOutcome::ignored;
    if (in.orderType == OrderType::none)
        co_return CheckoutOutcome::nothing;
    m_busy = true;
    QPointer<CheckoutSave> self(this);
    CheckoutCubit &cubit = m_cubit;

    Order order = std::move(in.order);
    if (in.orderType == OrderType::saleReturn)
        order.modeOfPayment = QList<Json>{Json{{"mode", ""},
                                                {"amount", wire::parseStrictNumber(in.grandTotal).value_or(0.0)}}};
    else
        order.modeOfPayment = checkout::paymentEntries(in.grandTotal, in.modes, in.amounts, in.singlePayment);

    // All three, in this order; without any of them nothing is saved.
    const std::optional<int> numSales = co_await cubit.getSalesNum();
    const std::optional<int> numPurchases = numSales ? co_await cubit.getPurchasesNum() : std::nullopt;
    const std::optional<int> numEstimates = numPurchases ? co_await cubit.getEstimateNum() : std::nullopt;
    if (!self)
        co_return CheckoutOutcome::failed;
    if (!numSales || !numPurchases || !numEstimates) {
        m_busy = false;
        co_return CheckoutOutcome::failed;
    }

    const bool amountsAgree = checkout::checkAmounts(in.grandTotal, in.amounts, in.singlePayment);
    const bool stored = order.estimateNum.has_value();
    const bool needsCheck = in.orderType == OrderType::sale || in.orderType == OrderType::purchase
        || (in.orderType == OrderType::estimate && stored && in.convertToSale);
    if (needsCheck && !amountsAgree) {
        m_busy = false;
        co_return CheckoutOutcome::mismatch;
    }

    switch (in.orderType) {
    case OrderType::purchase:
        co_await cubit.createPurchaseOrder(order, checkout::documentNumber(numPurchases));
        break;
    case OrderType::saleReturn: {
        const QDateTime time = co_await stamp();
        if (!self)
            co_return CheckoutOutcome::failed;
        co_await cubit.createSalesReturn(order, checkout::saleReturnNumber(time), in.grandTotal);
        break;
    }
    case OrderType::estimate:
        if (!stored)
            co_await cubit.createEstimateOrder(order, checkout::documentNumber(numEstimates));
        else if (in.convertToSale)
            co_await cubit.convertEstimateToSales(order, checkout::documentNumber(numSales));
        else
            co_await cubit.updateEstimateOrder(order);
        break;
    case OrderType::sale: {
        co_await cubit.createSalesOrder(order, checkout::documentNumber(numSales));
        // The pending bill goes only once its sale is stored; a sale never held as a bill has none.
        const QString kotId = order.kotId.value_or(QString());
        if (std::holds_alternative<CheckoutSuccess>(cubit.state()) && !kotId.isEmpty()
            && kotId != QLatin1String("null")) {
            BillingCubit billing;
            try {
                co_await billing.deleteBillingOrder(kotId);
            } catch (...) {
                // The sale stands; a bill left over is cleared from the bills list.
            }
        }
        break;
    }
    case OrderType::none:
        break;
    }
    if (!self)
        co_return CheckoutOutcome::failed;
    m_busy = false;
    co_return std::holds_alternative<CheckoutSuccess>(cubit.state()) ? CheckoutOutcome::saved
                                                                     : CheckoutOutcome::failed;
}
