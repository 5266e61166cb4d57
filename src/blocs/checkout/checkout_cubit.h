#pragma once
// Saves the order of the checkout screen, one operation per kind of save, and reads the document counts
// that number new documents.
//
// Every failure ends in CheckoutError, whatever its cause, so the screen never waits on a spinner for
// good. A save asked while another runs is ignored, so one press cannot store a bill twice.
#include "app/cubit.h"
#include "blocs/checkout/checkout_state.h"
#include "models/order.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class CheckoutCubit : public Cubit<CheckoutState> {
    Q_OBJECT
public:
    explicit CheckoutCubit(QObject *parent = nullptr);

    bool isSaving() const { return std::holds_alternative<CheckoutLoading>(state()); }

    // CheckoutLoading, then CheckoutSuccess or CheckoutError.
    QCoro::Task<> createSalesOrder(Order order, QString invoiceNum);
    QCoro::Task<> createPurchaseOrder(Order order, QString invoiceNum);
    QCoro::Task<> createSalesReturn(Order order, QString invoiceNum, QString total);
    QCoro::Task<> createEstimateOrder(Order order, QString estimateNum);
    QCoro::Task<> updateEstimateOrder(Order order);
    // Updates the estimate, then converts it; a failed conversion leaves it updated.
    QCoro::Task<> convertEstimateToSales(Order order, QString invoiceNum);

    // The stored count; on failure, or when the reply holds no whole count, CheckoutError and no value.
    QCoro::Task<std::optional<int>> getSalesNum();
    QCoro::Task<std::optional<int>> getPurchasesNum();
    QCoro::Task<std::optional<int>> getEstimateNum();
};
