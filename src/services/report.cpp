#include "services/report.h"

QCoro::Task<ApiReply> ReportService::getAllReport(ReportInput input)
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/report"), input.toMap());
}

QCoro::Task<ApiReply> ReportService::getStockReport()
{
    co_return co_await ApiV1Service::getRequest(QStringLiteral("/report?type=report"));
}

QCoro::Task<QString> ReportService::getCurrentDate()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/current-date"));
    const Json *date = reply.body.is_object() ? wire::field(reply.body, "date") : nullptr;
    if (!date || !date->is_string())
        throw ReadError("\"date\": expected a text");
    co_return QString::fromStdString(date->get<std::string>());
}
