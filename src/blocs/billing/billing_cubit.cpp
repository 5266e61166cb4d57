#include "blocs/billing/billing_cubit.h"

#include "services/outcome.h"
#include "services/service_util.h"

#include <QPointer>

namespace {

QList<Order> readOrders(const Json &list)
{
    QList<Order> orders;
    orders.reserve(qsizetype(list.size()));
    for (const Json &element : list)
        orders.append(Order::fromMap(element));
    return orders;
}

[[nodiscard]] QCoro::Task<QList<Order>> readAll(const BillingService &service)
{
    const Json list = co_await service.getAllBillingOrder();
    co_return readOrders(list);
}

} // namespace

BillingCubit::BillingCubit(QObject *parent) : BillingCubit(BillingService::shared(), parent) {}

BillingCubit::BillingCubit(const BillingService &service, QObject *parent)
    : Cubit<BillingState>(BillingInitial{}, parent), m_service(service)
{
}

void BillingCubit::emitVerdict(const ApiReply &reply)
{
    if (svc::accepted(reply))
        emitState(BillingSuccess{});
    else
        emitState(BillingError{replyMessage(reply.body).value_or(QString())});
}

QCoro::Task<> BillingCubit::getBillingOrders()
{
    QPointer<BillingCubit> self(this);
    const quint64 ticket = ++m_listTicket;
    emitState(BillingLoading{});
    Outcome<QList<Order>> orders = co_await attempt(readAll(m_service), "Loading the pending bills");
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
    const Json list = co_await m_service.getAllBillingOrder();
    if (!self || ticket != m_listTicket)
        co_return;
    const QString wanted = tableNo.trimmed();
    QList<Order> matching;
    for (Order &order : readOrders(list)) {
        if (order.tableNo.value_or(QStringLiteral("null")).trimmed() == wanted)
            matching.append(std::move(order));
    }
    emitState(BillingListRender{std::move(matching)});
}

QCoro::Task<> BillingCubit::deleteBillingOrder(QString kotId)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    const ApiReply reply = co_await m_service.deleteBillingOrder(kotId);
    if (self)
        emitVerdict(reply);
}

QCoro::Task<ApiReply> BillingCubit::updateBillingOrder(Order order)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    ApiReply reply = co_await m_service.updateBillingOrder(std::move(order));
    if (self)
        emitVerdict(reply);
    co_return reply;
}

QCoro::Task<ApiReply> BillingCubit::createBillingOrder(Order order)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    ApiReply reply = co_await m_service.createBillingOrder(std::move(order));
    if (self)
        emitVerdict(reply);
    co_return reply;
}
