#pragma once
// Estimates: creation, update, conversion into a sale, the count and one estimate by number.
#include "models/order.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class EstimateService {
public:
    // POST "/estimate/new"; completes with the reply.
    [[nodiscard]] static QCoro::Task<ApiReply> createEstimateOrder(Order order, QString estimateNum);
    // PUT "/estimate/<_id>" with the order's own estimate number; completes with the reply.
    [[nodiscard]] static QCoro::Task<ApiReply> updateEstimateOrder(Order order);
    // POST "/estimate/<_id>"; completes with the reply.
    [[nodiscard]] static QCoro::Task<ApiReply> convertEstimateToSales(Order order, QString invoiceNum);
    // GET "/estimatesNum"; the reply data, holding the count under "numEstimates".
    [[nodiscard]] static QCoro::Task<Json> getNumberOfEstimates();
    // GET "/estimate/<estimate number>"; the reply data, holding the estimate under "estimate".
    [[nodiscard]] static QCoro::Task<Json> getEstimate(QString estimateNum);

    static Json estimateBody(const Order &order, const std::optional<QString> &estimateNum);
    static Json conversionBody(const Order &order, const QString &invoiceNum);
};
