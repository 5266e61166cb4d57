#include "blocs/billing/billing_cubit.h"

#include <QPointer>

BillingCubit::BillingCubit(QObject *parent)
    : BillingCubit(BillingService::shared(), KOTService::shared(), parent)
{
}

BillingCubit::BillingCubit(const BillingService &service, const KOTService &kots, QObject *parent)
    : Cubit<BillingState>(BillingInitial{}, parent), m_service(service), m_kots(kots)
{
}

void BillingCubit::emitVerdict(const Done &written)
{
    if (written)
        emitState(BillingSuccess{});
    else
        emitState(BillingError{shownMessage(written.failure())});
}

QCoro::Task<> BillingCubit::getBillingOrders()
{
    QPointer<BillingCubit> self(this);
    const quint64 ticket = ++m_listTicket;
    emitState(BillingLoading{});
    Outcome<QList<Order>> orders = co_await m_service.getAllBillingOrder();
    if (!self || ticket != m_listTicket)
        co_return;
    if (orders)
        emitState(BillingListRender{std::move(*orders)});
    else
        emitState(BillingError{shownMessage(orders.failure())});
}

QCoro::Task<> BillingCubit::searchByTableNo(QString tableNo)
{
    QPointer<BillingCubit> self(this);
    const quint64 ticket = ++m_listTicket;
    Outcome<QList<Order>> orders = co_await m_service.getAllBillingOrder();
    if (!self || ticket != m_listTicket)
        co_return;
    if (!orders) {
        // A failed search leaves the list as it was; the failure has gone to the log. A list read it overtook
        // has left no list, only its spinner, which must end.
        if (std::holds_alternative<BillingLoading>(state()))
            emitState(BillingError{shownMessage(orders.failure())});
        co_return;
    }
    const QString wanted = tableNo.trimmed();
    QList<Order> matching;
    for (Order &order : *orders) {
        if (order.tableNo.value_or(QStringLiteral("null")).trimmed() == wanted)
            matching.append(std::move(order));
    }
    emitState(BillingListRender{std::move(matching)});
}

QCoro::Task<> BillingCubit::deleteBillingOrder(QString kotId)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    const Done deleted = co_await m_service.deleteBillingOrder(std::move(kotId));
    if (self)
        emitVerdict(deleted);
}

QCoro::Task<Done> BillingCubit::updateBillingOrder(Order order)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    Done updated = co_await m_service.updateBillingOrder(std::move(order));
    if (self)
        emitVerdict(updated);
    co_return updated;
}

QCoro::Task<Done> BillingCubit::createBillingOrder(Order order)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    Done created = co_await m_service.createBillingOrder(std::move(order));
    if (self)
        emitVerdict(created);
    co_return created;
}

QCoro::Task<Done> BillingCubit::sendKot(Kot kot, bool update) const
{
    // Plain ifs: GCC 12 miscompiles a co_await inside ?: (both arms run).
    if (update)
        co_return co_await m_kots.updateKot(std::move(kot));
    co_return co_await m_kots.createKot(std::move(kot));
}
