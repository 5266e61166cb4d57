#include "services/report.h"

#include "services/api_v1.h"
#include "services/service_util.h"

#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

// The orders of one report share its reader of products: each distinct product is read once.
QList<Order> readOrders(const Json &body, const char *key)
{
    QList<Order> list;
    ProductReader products;
    const auto &elements = svc::listAt(body, key);
    list.reserve(qsizetype(elements.size()));
    for (const Json &element : elements)
        list.append(Order::fromMap(element, products));
    return list;
}

// A month's reply is a tree of tens of MiB that is of no use once read; freeing it takes a tenth of a second,
// which a worker spends off the way to the grid. It goes once the event loop is back, after the holder's
// state has been shown.
void freeAside(Json tree)
{
    auto held = std::make_shared<Json>(std::move(tree));
    QTimer::singleShot(0, [held]() mutable {
        QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
    });
}

[[nodiscard]] QCoro::Task<ReportsView> fetch(QString path, Query query, ReportType type)
{
    ApiReply reply = co_await ApiV1Service::getRequest(path, query);
    ReportsView view = ReportService::readReport(type, reply.body);
    freeAside(std::move(reply.body));
    co_return view;
}

[[nodiscard]] QCoro::Task<QString> currentDate()
{
    const ApiReply reply = co_await ApiV1Service::getRequest(QStringLiteral("/current-date"));
    const Json *date = reply.body.is_object() ? wire::field(reply.body, "date") : nullptr;
    if (!date || !date->is_string())
        throw ReadError("\"date\": expected a text");
    co_return QString::fromStdString(date->get<std::string>());
}

} // namespace

const ReportService &ReportService::shared()
{
    static const ReportService instance;
    return instance;
}

ReportsView ReportService::readReport(ReportType type, const Json &body)
{
    ReportsView view;
    switch (type) {
    case ReportType::stock: view.product = svc::listOf<Product>(body, "inventories"); break;
    case ReportType::expense: view.expenses = svc::listOf<Expense>(body, "expense"); break;
    case ReportType::purchase: view.orders = readOrders(body, "purchase"); break;
    case ReportType::estimate: view.orders = readOrders(body, "estimates"); break;
    // the backend tells sales and sale returns apart by the type; both come under "sales"
    default: view.orders = readOrders(body, "sales"); break;
    }
    return view;
}

QCoro::Task<Outcome<ReportsView>> ReportService::getAllReport(ReportInput input) const
{
    const ReportType type = input.type.value_or(ReportType::sale);
    co_return co_await attempt(fetch(QStringLiteral("/report"), input.toMap(), type), "Fetching the report");
}

QCoro::Task<Outcome<ReportsView>> ReportService::getStockReport() const
{
    co_return co_await attempt(fetch(QStringLiteral("/report?type=report"), {}, ReportType::stock),
                               "Fetching the stock report");
}

QCoro::Task<Outcome<QString>> ReportService::getCurrentDate() const
{
    co_return co_await attempt(currentDate(), "Asking for today's date");
}
