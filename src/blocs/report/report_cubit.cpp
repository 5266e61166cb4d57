#include "blocs/report/report_cubit.h"

#include "services/report.h"
#include "services/service_util.h"

#include <QPointer>

namespace {

template <class T> QList<T> readList(const Json &body, const char *key)
{
    QList<T> list;
    for (const Json &element : svc::listAt(body, key))
        list.append(T::fromMap(element));
    return list;
}

} // namespace

QCoro::Task<> ReportCubit::getReport(ReportInput input)
{
    QPointer<ReportCubit> self(this);
    emitState(ReportLoading{});
    const ReportType type = input.type.value_or(ReportType::sale);
    ReportsView view;
    if (type == ReportType::stock) {
        const ApiReply reply = co_await ReportService::getStockReport();
        view.product = readList<Product>(reply.body, "inventories");
    } else {
        const ApiReply reply = co_await ReportService::getAllReport(input);
        switch (type) {
        case ReportType::expense: view.expenses = readList<Expense>(reply.body, "expense"); break;
        case ReportType::purchase: view.orders = readList<Order>(reply.body, "purchase"); break;
        case ReportType::estimate: view.orders = readList<Order>(reply.body, "estimates"); break;
        // the backend tells sales and sale returns apart by the type; both come under "sales"
        default: view.orders = readList<Order>(reply.body, "sales"); break;
        }
    }
    if (!self)
        co_return;
    emitState(std::move(view));
}
