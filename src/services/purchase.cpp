#include "services/purchase.h"

#include "services/service_util.h"

Json PurchaseService::purchaseBody(const Order &order, const QString &invoiceNum)
{
    Json lines = Json::array();
    for (const OrderItemInput &line : order.orderItems)
        lines.push_back(line.toPurchaseMap());
    Json body = Json::object();
    body["orderItems"] = std::move(lines);
    body["modeOfPayment"] = svc::payments(order);
    body["party"] = svc::partyId(order);
    body["invoiceNum"] = wire::text(invoiceNum);
    return body;
}

QCoro::Task<ApiReply> PurchaseService::createPurchaseOrder(Order order, QString invoiceNum)
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/purchaseOrder/new"),
                                                 purchaseBody(order, invoiceNum));
}

QCoro::Task<Json> PurchaseService::getNumberOfPurchases()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/purchasesNum"));
    co_return reply.body;
}
