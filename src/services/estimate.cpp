#include "services/estimate.h"

#include "services/service_util.h"

Json EstimateService::estimateBody(const Order &order, const std::optional<QString> &estimateNum)
{
    Json lines = Json::array();
    for (const OrderItemInput &line : order.orderItems)
        lines.push_back(line.toSaleMap());
    Json body = Json::object();
    body["orderItems"] = std::move(lines);
    body["reciverName"] = wire::text(order.reciverName);
    body["businessName"] = wire::text(order.businessName);
    body["businessAddress"] = wire::text(order.businessAddress);
    body["gst"] = wire::text(order.gst);
    body["estimateNum"] = wire::text(estimateNum);
    return body;
}

Json EstimateService::conversionBody(const Order &order, const QString &invoiceNum)
{
    Json body = Json::object();
    body["modeOfPayment"] = svc::payments(order);
    body["invoiceNum"] = wire::text(invoiceNum);
    body["party"] = svc::partyId(order);
    return body;
}

QCoro::Task<ApiReply> EstimateService::createEstimateOrder(Order order, QString estimateNum)
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/estimate/new"),
                                                 estimateBody(order, estimateNum));
}

QCoro::Task<ApiReply> EstimateService::updateEstimateOrder(Order order)
{
    // A stored estimate is addressed by its record id, never by its number.
    co_return co_await ApiV1Service::putRequest(QStringLiteral("/estimate/") + svc::segment(order.objectId),
                                                estimateBody(order, order.estimateNum));
}

QCoro::Task<ApiReply> EstimateService::convertEstimateToSales(Order order, QString invoiceNum)
{
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/estimate/") + svc::segment(order.objectId),
                                                 conversionBody(order, invoiceNum));
}

QCoro::Task<Json> EstimateService::getNumberOfEstimates()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/estimatesNum"));
    co_return reply.body;
}

QCoro::Task<Json> EstimateService::getEstimate(QString estimateNum)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/estimate/")
                                                             + wire::pathSegment(estimateNum));
    co_return reply.body;
}
