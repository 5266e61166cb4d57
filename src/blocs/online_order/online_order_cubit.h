#pragma once
// The online-order list's holder: loading the shop's orders, and accepting or rejecting one. Every failure
// ends in OnlineOrderError, so the list can say why and load again.
#include "blocs/cubit.h"
#include "blocs/online_order/online_order_state.h"
#include "services/order_services.h"

#include <qcoro/qcorotask.h>

class OnlineOrderCubit : public Cubit<OnlineOrderState> {
    Q_OBJECT
public:
    explicit OnlineOrderCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    OnlineOrderCubit(const OrderServices &orders, const OrderStatus &status, QObject *parent = nullptr);

    // OnlineOrderLoading, then OnlineOrderListRender (newest first) or OnlineOrderError. Of overlapping
    // loads only the latest is shown.
    [[nodiscard]] QCoro::Task<> getOrderHistory();
    // OnlineOrderLoading, then OnlineOrderSettled or OnlineOrderError (a 409 for an order another till
    // settled first gives the backend's message).
    [[nodiscard]] QCoro::Task<> settle(QString id, int index, bool accept);

private:
    const OrderServices &m_orders;
    const OrderStatus &m_status;
    quint64 m_loads = 0;
};
