#include "blocs/online_order/online_order_cubit.h"

#include <QPointer>

#include <algorithm>

OnlineOrderCubit::OnlineOrderCubit(QObject *parent)
    : OnlineOrderCubit(OrderServices::shared(), OrderStatus::shared(), parent)
{
}

OnlineOrderCubit::OnlineOrderCubit(const OrderServices &orders, const OrderStatus &status, QObject *parent)
    : Cubit<OnlineOrderState>(OnlineOrderInitial{}, parent), m_orders(orders), m_status(status)
{
}

QCoro::Task<> OnlineOrderCubit::getOrderHistory()
{
    QPointer<OnlineOrderCubit> self(this);
    const quint64 load = ++m_loads;
    emitState(OnlineOrderLoading{});
    Outcome<QList<OnlineOrder>> fetched = co_await m_orders.orderHistory();
    if (!self || load != m_loads)
        co_return;
    if (!fetched) {
        emitState(OnlineOrderError{shownMessage(fetched.failure())});
        co_return;
    }
    std::reverse(fetched->begin(), fetched->end());
    emitState(OnlineOrderListRender{std::move(*fetched)});
}

QCoro::Task<> OnlineOrderCubit::settle(QString id, int index, bool accept)
{
    QPointer<OnlineOrderCubit> self(this);
    emitState(OnlineOrderLoading{});
    // No co_await inside ?:, so only the chosen request is made.
    QCoro::Task<Outcome<QList<OnlineOrder>>> request = accept ? m_status.orderAcceptAll(id)
                                                              : m_status.orderRejectAll(id);
    const Outcome<QList<OnlineOrder>> settled = co_await std::move(request);
    if (!self)
        co_return;
    if (settled)
        emitState(OnlineOrderSettled{std::move(id), index});
    else
        emitState(OnlineOrderError{shownMessage(settled.failure())});
}
