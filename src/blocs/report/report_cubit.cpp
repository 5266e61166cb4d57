#include "blocs/report/report_cubit.h"

#include "services/report.h"
#include "services/service_util.h"

#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace {

template <class T> QList<T> readList(const Json &body, const char *key)
{
    QList<T> list;
    for (const Json &element : svc::listAt(body, key))
        list.append(T::fromMap(element));
    return list;
}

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
// which a worker spends off the way to the grid.
void freeAside(Json tree)
{
    auto held = std::make_shared<Json>(std::move(tree));
    QThreadPool::globalInstance()->start([held]() mutable { held.reset(); });
}

} // namespace

ReportsView ReportCubit::readReport(ReportType type, const Json &body)
{
    ReportsView view;
    switch (type) {
    case ReportType::stock: view.product = readList<Product>(body, "inventories"); break;
    case ReportType::expense: view.expenses = readList<Expense>(body, "expense"); break;
    case ReportType::purchase: view.orders = readOrders(body, "purchase"); break;
    case ReportType::estimate: view.orders = readOrders(body, "estimates"); break;
    // the backend tells sales and sale returns apart by the type; both come under "sales"
    default: view.orders = readOrders(body, "sales"); break;
    }
    return view;
}

QCoro::Task<> ReportCubit::getReport(ReportInput input)
{
    QPointer<ReportCubit> self(this);
    emitState(ReportLoading{});
    const ReportType type = input.type.value_or(ReportType::sale);
    ApiReply reply;
    if (type == ReportType::stock)
        reply = co_await ReportService::getStockReport();
    else
        reply = co_await ReportService::getAllReport(input);
    ReportsView view = readReport(type, reply.body);
    if (!self)
        co_return;
    emitState(std::move(view));
    // after the screen has built its table: freed while it paints, not beside the building
    freeAside(std::move(reply.body));
}
