#include "services/report.h"

#include "models/json_read.h"
#include "services/api_v1.h"
#include "services/service_util.h"

#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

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

// The key of a report's list of orders; none for the stock and expense reports.
const char *orderListKey(ReportType type)
{
    switch (type) {
    case ReportType::stock:
    case ReportType::expense: return nullptr;
    case ReportType::purchase: return "purchase";
    case ReportType::estimate: return "estimates";
    // the backend tells sales and sale returns apart by the type; both come under "sales"
    default: return "sales";
    }
}

// A large report's orders, read one by one on the reading thread while the reply arrives, each as soon as it
// is whole; the first that does not read fails the report, as reading them from the tree does.
class ArrivingOrders {
public:
    explicit ArrivingOrders(const char *key)
    {
        m_taker.key = key;
        m_taker.take = [this](Json &&element) { take(std::move(element)); };
    }
    ArrivingOrders(const ArrivingOrders &) = delete;
    ArrivingOrders &operator=(const ArrivingOrders &) = delete;

    wire::ListTaker *taker() { return &m_taker; }
    QList<Order> orders()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(m_orders);
    }

private:
    void take(Json &&element)
    {
        if (m_error)
            return;
        try {
            m_orders.append(Order::fromMap(element, m_products));
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    wire::ListTaker m_taker;
    QList<Order> m_orders;
    ProductReader m_products;
    std::exception_ptr m_error;
};

[[nodiscard]] QCoro::Task<ReportsView> fetch(QString path, Query query, ReportType type)
{
    const char *key = orderListKey(type);
    std::optional<ArrivingOrders> arriving;
    wire::ListTaker *taker = nullptr;
    if (key) {
        arriving.emplace(key);
        taker = arriving->taker();
    }
    ApiReply reply = co_await ApiV1Service::getRequest(path, query, taker);
    ReportsView view;
    if (reply.listTaken)
        view.orders = arriving->orders();
    else
        view = ReportService::readReport(type, reply.body);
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
    default: view.orders = readOrders(body, orderListKey(type)); break;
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
