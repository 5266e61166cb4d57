#include "services/sales.h"

#include "services/service_util.h"

Json SalesService::saleBody(const Order &order, const QString &invoiceNum)
{
    Json lines = Json::array();
    for (const OrderItemInput &line : order.orderItems)
        lines.push_back(line.toSaleMap());
    Json body = Json::object();
    body["kotId"] = wire::text(order.kotId);
    body["orderItems"] = std::move(lines);
    body["modeOfPayment"] = svc::payments(order);
    body["party"] = svc::partyId(order);
    body["invoiceNum"] = wire::text(invoiceNum);
    body["reciverName"] = wire::text(order.reciverName);
    body["businessName"] = wire::text(order.businessName);
    body["businessAddress"] = wire::text(order.businessAddress);
    body["gst"] = wire::text(order.gst);
    return body;
}

QCoro::Task<ApiReply> SalesService::createSalesOrder(Order order, QString invoiceNum)
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/salesOrder/new"),
                                                 saleBody(order, invoiceNum));
}

QCoro::Task<Json> SalesService::getNumberOfSales()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/salesNum"));
    co_return reply.body;
}

QCoro::Task<Json> SalesService::getSingleSaleOrder(QString invoiceNum)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/salesOrder/")
                                                             + wire::pathSegment(invoiceNum));
    co_return reply.body;
}
