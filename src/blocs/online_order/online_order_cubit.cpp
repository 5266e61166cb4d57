#include "blocs/online_order/online_order_cubit.h"

#include "services/outcome.h"

#include <QPointer>

#include <algorithm>

OnlineOrderCubit::OnlineOrderCubit(QObject *parent) : Cubit<OnlineOrderState>(OnlineOrderInitial{}, parent) {}

QCoro::Task<> OnlineOrderCubit::getOrderHistory()
{
    QPointer<OnlineOrderCubit> self(this);
    const quint64 load = ++m_loads;
    emitState(OnlineOrderLoading{});
    Outcome<QList<OnlineOrder>> fetched = co_await attempt(OrderServices::orderHistory(),
                                                           "Loading the online orders");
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
    QCoro::Task<QList<OnlineOrder>> request = accept ? m_service.orderAcceptAll(id)
                                                     : m_service.orderRejectAll(id);
    const Outcome<QList<OnlineOrder>> settled = co_await attempt(std::move(request),
                                                                 "Settling an online order");
    if (!self)
        co_return;
    if (settled)
        emitState(OnlineOrderSettled{std::move(id), index});
    else
        emitState(OnlineOrderError{shownMessage(settled.failure())});
}
