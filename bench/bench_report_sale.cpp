// A sale report of 100,000 lines (40,000 sales of 2 or 3 lines) against the real server on loopback, phase by
// phase: the server's reply (time and size), the client's fetch and read into orders, the building of the
// report rows, the grid ready on screen, a scroll to the end, and the process's peak memory. A timed command,
// not a Google Benchmark loop: run as `bench_report_sale [sales]` (default 40000; 4 gives a report of 10 lines).

#include "blocs/report/report_cubit.h"
#include "core/database.h"
#include "pages/report_grids.h"
#include "server.h"
#include "services/api_v1.h"
#include "services/auth.h"
#include "store/product_store.h"
#include "widgets/report_grid_view.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kProducts = 200;

// Runs a task to its end in a local loop (a benchmark's driver; the application itself never nests loops).
template <class T> T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QEventLoop loop;
    auto runner = [](QCoro::Task<T> t, std::optional<T> &out, std::exception_ptr &err,
                     QEventLoop &l) -> QCoro::Task<> {
        try {
            out.emplace(co_await std::move(t));
        } catch (...) {
            err = std::current_exception();
        }
        l.quit();
    }(std::move(task), result, error, loop);
    if (!result && !error)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

QCoro::Task<bool> fetchReport(ReportCubit *cubit, ReportInput input)
{
    co_await cubit->getReport(input);
    co_return true;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40000;

    QTemporaryDir dir;
    const std::string database = dir.filePath("bench.sqlite").toStdString();
    vserver::useLightHashingForTests();
    vserver::AccountDetails account;
    account.email = "bench@shop.in";
    account.password = "benchmark password";
    account.businessName = "Bench Stores";
    account.taxFile = "monthly";
    const std::string owner = vserver::createAccount(database, account);

    // the shop's catalogue and its sales, written straight into the database in one transaction
    // from an hour after today's local midnight, one sale every 0.3 s
    const std::int64_t dayStart = QDate::currentDate().startOfDay().toMSecsSinceEpoch() + 3600 * 1000;
    int lines = 0;
    {
        vserver::Connection db(database);
        vserver::Transaction tx(db);
        std::vector<std::string> products;
        for (int i = 0; i < kProducts; ++i) {
            vserver::ProductFields f;
            f.name = "Masala Chai " + std::to_string(i);
            f.sellingPrice = 20 + i % 50;
            f.purchasePrice = 12 + i % 30;
            f.quantity = 1000;
            f.hsn = "0902";
            f.gstRate = "18";
            f.saleSGST = f.saleCGST = "1.53";
            f.saleIGST = "3.05";
            f.baseSellingPrice = "16.95";
            products.push_back(vserver::product_store::insert(db, owner, f, dayStart));
        }
        for (int s = 0; s < sales; ++s) {
            nlohmann::ordered_json items = nlohmann::ordered_json::array();
            const int count = s % 2 == 0 ? 3 : 2;
            for (int l = 0; l < count; ++l, ++lines)
                items.push_back({{"price", 25.5},
                                 {"quantity", 1 + l},
                                 {"product", products[(s * 3 + l) % kProducts]},
                                 {"saleCGST", "1.94"},
                                 {"saleSGST", "1.94"},
                                 {"baseSellingPrice", "21.61"},
                                 {"saleIGST", "3.89"},
                                 {"discountAmt", "0"},
                                 {"originalbaseSellingPrice", "21.61"}});
            nlohmann::ordered_json payments = {
                {{"mode", s % 3 ? "Cash" : "UPI"}, {"amount", 76.5}, {"_id", "pay" + std::to_string(s)}}};
            const std::string id = "sale" + std::to_string(s);
            db.run("INSERT INTO orders (id, owner, kind, number, lines, payments, total, created_at, "
                   "updated_at) "
                   "VALUES (?, ?, 'sale', ?, ?, ?, ?, ?, ?)",
                   id, owner, std::to_string(s + 1), items.dump(), payments.dump(), 76.5,
                   dayStart + std::int64_t(s) * 300, dayStart + std::int64_t(s) * 300);
        }
        tx.commit();
    }

    vserver::Config config;
    config.database = database;
    config.log = [](const std::string &) {};
    vserver::Server server(config);
    const int port = server.start();

    const QDate today = QDate::currentDate();
    const ReportInput input{today.startOfDay(), today.startOfDay(), ReportType::sale};
    std::string query;
    for (const auto &[key, value] : input.toMap())
        query += (query.empty() ? "?" : "&") + key.toStdString() + "="
                 + wire::queryValue(value).toStdString();

    // 1. the server alone: one plain HTTP client
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(300, 0);
    const auto login = http.Post(
        "/api/v1/login", nlohmann::json{{"email", account.email}, {"password", account.password}}.dump(),
        "application/json");
    const httplib::Headers cookie{
        {"Cookie", "token=" + nlohmann::json::parse(login->body)["token"].get<std::string>()}};
    QElapsedTimer clock;
    clock.start();
    const auto reply = http.Get(("/api/v1/report" + query).c_str(), cookie);
    const double serverMs = clock.nsecsElapsed() / 1e6;
    if (!reply || reply->status != 200) {
        std::fprintf(stderr, "the report request failed: %d\n", reply ? reply->status : -1);
        return 1;
    }

    // 2. the client: fetch through the API client, read every order
    ApiV1Service::setBackendOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    run(ApiV1Service::initCookiesManager());
    run(AuthService::signInRequest(QString::fromStdString(account.email),
                                   QString::fromStdString(account.password)));
    ReportCubit cubit;
    clock.restart();
    run(fetchReport(&cubit, input));
    const double fetchMs = clock.nsecsElapsed() / 1e6;
    const QList<Order> orders = *std::get<ReportsView>(cubit.state()).orders;

    // 3. the report rows
    clock.restart();
    const report::ReportColumns columns = report::buildColumns(orders, report::saleType);
    const double rowsMs = clock.nsecsElapsed() / 1e6;

    // 4. the grid on screen: model, widths, first paint
    ReportGridView view;
    view.resize(1200, 800);
    clock.restart();
    view.setGrid(report::orderGrid(columns, report::saleType, {}));
    view.show();
    view.viewport()->repaint();
    const double gridMs = clock.nsecsElapsed() / 1e6;

    // 5. to the end and back, each painted
    clock.restart();
    view.scrollToBottom();
    view.viewport()->repaint();
    view.scrollToTop();
    view.viewport()->repaint();
    const double scrollMs = clock.nsecsElapsed() / 1e6;

    std::printf("sales %d, lines %d, grid rows %d\n", sales, lines, view.model()->rowCount());
    std::printf("server reply: %.0f ms, %.1f MiB\n", serverMs,
                double(reply->body.size()) / (1024.0 * 1024.0));
    std::printf("client fetch and read: %.0f ms\n", fetchMs);
    std::printf("row building: %.0f ms\n", rowsMs);
    std::printf("grid ready on screen: %.0f ms\n", gridMs);
    std::printf("scroll to the end and back: %.1f ms\n", scrollMs);
    std::printf("peak memory (client and server in one process): %.0f MiB\n", peakMiB());
    server.stop();
    return 0;
}
