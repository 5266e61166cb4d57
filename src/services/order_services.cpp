#include "services/order_services.h"

#include "services/api_v1.h"
#include "services/service_util.h"

namespace {

QList<OnlineOrder> ordersOf(const ApiReply &reply)
{
    if (!reply.body.is_array())
        throw ReadError("the online orders are not a list");
    QList<OnlineOrder> orders;
    for (const Json &element : reply.body)
        orders.append(OnlineOrder::fromJson(element));
    return orders;
}

[[nodiscard]] QCoro::Task<QList<OnlineOrder>> ordersAt(QString path)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(path);
    co_return ordersOf(reply);
}

} // namespace

const OrderServices &OrderServices::shared()
{
    static const OrderServices instance;
    return instance;
}

QCoro::Task<Outcome<QList<OnlineOrder>>> OrderServices::orderHistory() const
{
    co_return co_await attempt(ordersAt(QStringLiteral("/myorders")), "Loading the online orders");
}

const OrderStatus &OrderStatus::shared()
{
    static const OrderStatus instance;
    return instance;
}

QCoro::Task<Outcome<QList<OnlineOrder>>> OrderStatus::orderAcceptAll(QString id) const
{
    co_return co_await attempt(ordersAt(QStringLiteral("/myorders/acceptall/") + svc::segment(id)),
                               "Accepting an online order");
}

QCoro::Task<Outcome<QList<OnlineOrder>>> OrderStatus::orderRejectAll(QString id) const
{
    co_return co_await attempt(ordersAt(QStringLiteral("/myorders/rejectall/") + svc::segment(id)),
                               "Rejecting an online order");
}
