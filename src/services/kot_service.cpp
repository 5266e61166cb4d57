#include "services/kot_service.h"

#include "services/service_util.h"

Json KOTService::lines(const Kot &kot)
{
    Json list = Json::array();
    for (const Item &item : kot.item)
        list.push_back(item.toMap());
    return list;
}

QCoro::Task<ApiReply> KOTService::createKot(Kot kot)
{
    Json body = Json::object();
    body["kotId"] = wire::text(kot.kotId);
    body["item"] = lines(kot);
    co_return co_await ApiV1Service::postRequest(QStringLiteral("/kot/new"), body);
}

QCoro::Task<ApiReply> KOTService::updateKot(Kot kot)
{
    Json body = Json::object();
    body["item"] = lines(kot);
    co_return co_await ApiV1Service::putRequest(QStringLiteral("/kot/") + svc::segment(kot.kotId), body);
}

QCoro::Task<Json> KOTService::getKot(QString kotId)
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/kot/")
                                                             + wire::pathSegment(kotId));
    co_return reply.body;
}
