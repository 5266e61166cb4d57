#include "blocs/checkout/checkout_cubit.h"

#include "services/estimate.h"
#include "services/purchase.h"
#include "services/sales.h"
#include "services/sales_return.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <limits>

namespace {

// Runs the calls of one save; any exception ends it in CheckoutError.
template <class Run> QCoro::Task<> runSave(CheckoutCubit *cubit, Run run, std::function<void(CheckoutState)> emitter)
{
    QPointer<CheckoutCubit> self(cubit);
    emitter(CheckoutLoading{});
    bool ok = true;
    try {
        co_await run();
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    emitter(ok ? CheckoutState(CheckoutSuccess{}) : CheckoutState(CheckoutError{}));
}

std::optional<int> wholeCount(const Json &data, const char *key)
{
    if (!data.is_object() || !data.contains(key))
        return std::nullopt;
    const Json &v = data.at(key);
    if (v.is_number_integer()) {
        const auto n = v.get<long long>();
        if (n >= 0 && n < std::numeric_limits<int>::max())
            return int(n);
    }
    return std::nullopt;
}

} // namespace

CheckoutCubit::CheckoutCubit(QObject *parent) : Cubit<CheckoutState>(CheckoutInitial{}, parent) {}

#define CHECKOUT_SAVE(body)                                                                                       \
    if (isSaving())                                                                                               \
        co_return;                                                                                                \
    co_await runSave(this, body, [this](CheckoutState s) { emitState(std::move(s)); });

QCoro::Task<> CheckoutCubit::createSalesOrder(Order order, QString invoiceNum)
{
    CHECKOUT_SAVE([&]() -> QCoro::Task<> { co_await SalesService::createSalesOrder(order, invoiceNum); })
}

QCoro::Task<> CheckoutCubit::createPurchaseOrder(Order order, QString invoiceNum)
{
    CHECKOUT_SAVE([&]() -> QCoro::Task<> { co_await PurchaseService::createPurchaseOrder(order, invoiceNum); })
}

QCoro::Task<> CheckoutCubit::createSalesReturn(Order order, QString invoiceNum, QString total)
{
    CHECKOUT_SAVE(
        [&]() -> QCoro::Task<> { co_await SalesReturnService::createSalesReturnOrder(order, invoiceNum, total); })
}

QCoro::Task<> CheckoutCubit::createEstimateOrder(Order order, QString estimateNum)
{
    CHECKOUT_SAVE([&]() -> QCoro::Task<> { co_await EstimateService::createEstimateOrder(order, estimateNum); })
}

QCoro::Task<> CheckoutCubit::updateEstimateOrder(Order order)
{
    CHECKOUT_SAVE([&]() -> QCoro::Task<> { co_await EstimateService::updateEstimateOrder(order); })
}

QCoro::Task<> CheckoutCubit::convertEstimateToSales(Order order, QString invoiceNum)
{
    CHECKOUT_SAVE([&]() -> QCoro::Task<> {
        co_await EstimateService::updateEstimateOrder(order);
        co_await EstimateService::convertEstimateToSales(order, invoiceNum);
    })
}

#undef CHECKOUT_SAVE

namespace {

template <class Fetch>
QCoro::Task<std::optional<int>> readCount(CheckoutCubit *cubit, Fetch fetch, const char *key,
                                          std::function<void(CheckoutState)> emitter)
{
    QPointer<CheckoutCubit> self(cubit);
    std::optional<int> count;
    try {
        count = wholeCount(co_await fetch(), key);
    } catch (...) {
        count.reset();
    }
    // Without a count no number can be given, so nothing may be saved.
    if (!count && self)
        emitter(CheckoutError{});
    co_return count;
}

} // namespace

QCoro::Task<std::optional<int>> CheckoutCubit::getSalesNum()
{
    co_return co_await readCount(this, [] { return SalesService::getNumberOfSales(); }, "numSales",
                                 [this](CheckoutState s) { emitState(std::move(s)); });
}

QCoro::Task<std::optional<int>> CheckoutCubit::getPurchasesNum()
{
    co_return co_await readCount(this, [] { return PurchaseService::getNumberOfPurchases(); }, "numPurchases",
                                 [this](CheckoutState s) { emitState(std::move(s)); });
}

QCoro::Task<std::optional<int>> CheckoutCubit::getEstimateNum()
{
    co_return co_await readCount(this, [] { return EstimateService::getNumberOfEstimates(); }, "numEstimates",
                                 [this](CheckoutState s) { emitState(std::move(s)); });
}
