// Sale reports of a shop's scale against the real server on loopback: sales of 3 lines over 200 products, each
// size in a fresh database, phase by phase and each beside its floor in the same run. A timed command, not a
// Google Benchmark loop: run as `bench_report_sale [lines...]` (default 27000 36500 100000; 10 gives a report
// of 10 lines). The click, its three floors and the client read take turns, five times; the other phases are
// medians of three.
//
//   SQL floor        the report's rows and the shop's products stepped through with the SQLite C API
//   write floor      a bare HTTP server on loopback answering the reply's bytes, taken by a plain client
//   parse floor      plain nlohmann::json::parse of the reply's bytes
//   client read      the client's reply reader and the report's records, from the same bytes
//   Submit to grid   a mouse click on the chooser's View button to the report table's grid painted, through the
//                    PIN status, the server's date, the report request and the table page
#include "app/navigator.h"
#include "app/routes.h"
#include "blocs/report/report_cubit.h"
#include "blocs/report/report_grids.h"
#include "core/database.h"
#include "models/json_read.h"
#include "pages/report_table.h"
#include "pages/reports.h"
#include "server.h"
#include "services/api_v1.h"
#include "services/auth.h"
#include "services/global.h"
#include "store/product_store.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"
#include "widgets/placeholder_page.h"
#include "widgets/report_grid_view.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kProducts = 200;
constexpr int kRepetitions = 3;
constexpr int kTurns = 5; // of the click and its floors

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

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double ms(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of kRepetitions runs of `once`, each answering its own time in ms.
double median(const std::function<double()> &once)
{
    std::vector<double> times;
    for (int i = 0; i < kRepetitions; ++i)
        times.push_back(once());
    return medianOf(std::move(times));
}

// Waits, with the event loop running, until `done` holds.
void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Shop {
    std::string database;
    std::string owner;
    int lines = 0;
    std::int64_t from = 0, to = 0; // the report's range in the database's milliseconds
};

// The catalogue and `lines` lines of sales (3 a sale, the last one what remains), written straight into the
// database in one transaction from an hour after today's local midnight, one sale every 0.3 s.
Shop makeShop(const QTemporaryDir &dir, int lines, const vserver::AccountDetails &account)
{
    Shop shop;
    shop.database = dir.filePath(QStringLiteral("bench-%1.sqlite").arg(lines)).toStdString();
    shop.owner = vserver::createAccount(shop.database, account);
    const std::int64_t dayStart = QDate::currentDate().startOfDay().toMSecsSinceEpoch() + 3600 * 1000;
    vserver::Connection db(shop.database, false);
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
        products.push_back(vserver::product_store::insert(db, shop.owner, f, dayStart));
    }
    for (int s = 0; shop.lines < lines; ++s) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (int l = 0; l < 3 && shop.lines < lines; ++l, ++shop.lines)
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
        const std::int64_t at = dayStart + std::int64_t(s) * 300;
        db.run("INSERT INTO orders (id, owner, kind, number, lines, payments, total, created_at, updated_at) "
               "VALUES (?, ?, 'sale', ?, ?, ?, ?, ?, ?)",
               "sale" + std::to_string(s), shop.owner, std::to_string(s + 1), items.dump(), payments.dump(),
               76.5, at, at);
        shop.to = at;
    }
    tx.commit();
    shop.from = dayStart;
    return shop;
}

// Every column of the report's orders and of the shop's products, stepped through with the C API.
double sqlFloorMs(const Shop &shop)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(shop.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer clock;
    clock.start();
    std::size_t bytes = 0;
    const auto stepAll = [&](sqlite3_stmt *s) {
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                sqlite3_column_text(s, c);
                bytes += std::size_t(sqlite3_column_bytes(s, c));
            }
        sqlite3_finalize(s);
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *orders = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT id, kind, number, kot_id, party, lines, payments, reciver_name, business_name, "
        "business_address, gst, total, converted_to, created_at, updated_at, revision FROM orders "
        "WHERE owner = ? AND kind = 'sale' AND created_at >= ? AND created_at <= ? "
        "ORDER BY created_at",
        -1, &orders, nullptr);
    sqlite3_bind_text(orders, 1, shop.owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(orders, 2, shop.from);
    sqlite3_bind_int64(orders, 3, shop.to);
    stepAll(orders);
    sqlite3_stmt *products = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM products WHERE owner = ?", -1, &products, nullptr);
    sqlite3_bind_text(products, 1, shop.owner.c_str(), -1, SQLITE_TRANSIENT);
    stepAll(products);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double elapsed = ms(clock);
    sqlite3_close(db);
    return bytes > 0 ? elapsed : -1;
}

// The same bytes from a bare server on loopback to a plain client.
struct WriteFloor {
    httplib::Server bare;
    std::thread serving;
    std::unique_ptr<httplib::Client> client;
    const std::string &body;

    explicit WriteFloor(const std::string &replyBody) : body(replyBody)
    {
        bare.Get("/r", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(body, "application/json");
        });
        const int port = bare.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { bare.listen_after_bind(); });
        while (!bare.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_read_timeout(300, 0);
    }
    ~WriteFloor()
    {
        bare.stop();
        serving.join();
    }
    double once()
    {
        QElapsedTimer clock;
        clock.start();
        const auto reply = client->Get("/r");
        return reply && reply->body.size() == body.size() ? ms(clock) : -1.0;
    }
};

double parseFloorMs(const std::string &body)
{
    QElapsedTimer clock;
    clock.start();
    const nlohmann::json tree = nlohmann::json::parse(body);
    const double elapsed = ms(clock);
    return tree.is_object() ? elapsed : -1.0;
}

void setUpChooser(Navigator &navigator)
{
    auto pushed = navigator.push(QStringLiteral("/reports_page"));
    Q_UNUSED(pushed);
    waitFor([&] { return navigator.findChild<ReportsPage *>() != nullptr; });
    ReportsPage *chooser = navigator.findChild<ReportsPage *>();
    QTest::mouseClick(chooser->tile(ReportType::sale), Qt::LeftButton);
    for (CustomDatePicker *picker : {chooser->startDateField(), chooser->endDateField()}) {
        picker->openPicker();
        Q_EMIT picker->calendar()->clicked(QDate::currentDate());
    }
}

// A click on View to the grid painted; the table is closed again before the next.
double submitToGridMs(Navigator &navigator, int expectedRows)
{
    ReportsPage *chooser = navigator.findChild<ReportsPage *>();
    CustomButton *view = chooser->viewButton();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->buttonRect().center());
    ReportTable *table = nullptr;
    waitFor([&] {
        table = qobject_cast<ReportTable *>(navigator.topPage());
        return table && table->gridView()->model()->rowCount() == expectedRows && table->isVisible();
    });
    table->gridView()->viewport()->repaint();
    const double elapsed = ms(clock);
    navigator.pop();
    waitFor([&] { return navigator.topPage() == chooser; });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

void benchLines(int wanted, const QTemporaryDir &dir)
{
    vserver::AccountDetails account;
    account.email = "bench" + std::to_string(wanted) + "@shop.in";
    account.password = "benchmark password";
    account.businessName = "Bench Stores";
    account.taxFile = "monthly";
    const Shop shop = makeShop(dir, wanted, account);

    vserver::Config config;
    config.database = shop.database;
    config.log = [](const std::string &) {};
    vserver::Server server(config);
    const int port = server.start();

    const QDate today = QDate::currentDate();
    const ReportInput input{today.startOfDay(), today.startOfDay(), ReportType::sale};
    std::string query;
    for (const auto &[key, value] : input.toMap())
        query += (query.empty() ? "?" : "&") + key.toStdString() + "="
                 + wire::queryValue(value).toStdString();

    // the server alone: one plain HTTP client
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(300, 0);
    const auto login = http.Post(
        "/api/v1/login", nlohmann::json{{"email", account.email}, {"password", account.password}}.dump(),
        "application/json");
    const httplib::Headers cookie{
        {"Cookie", "token=" + nlohmann::json::parse(login->body)["token"].get<std::string>()}};
    std::string body;
    const double serverMs = median([&] {
        QElapsedTimer clock;
        clock.start();
        const auto reply = http.Get(("/api/v1/report" + query).c_str(), cookie);
        const double elapsed = ms(clock);
        if (!reply || reply->status != 200) {
            std::fprintf(stderr, "the report request failed: %d\n", reply ? reply->status : -1);
            std::exit(1);
        }
        body = reply->body;
        return elapsed;
    });

    WriteFloor writeFloor(body);
    // what the client did before: the ordered tree grown member by member, every line's product read anew
    const double orderedMs = median([&] {
        QElapsedTimer clock;
        clock.start();
        const Json tree = Json::parse(body);
        QList<Order> orders;
        for (const Json &sale : tree["sales"])
            orders.append(Order::fromMap(sale));
        return ms(clock);
    });
    int orderCount = 0;
    const auto clientReadMs = [&] {
        QElapsedTimer clock;
        clock.start();
        const std::optional<Json> tree = wire::parseJson(body);
        const ReportsView view = ReportService::readReport(ReportType::sale, *tree);
        const double elapsed = ms(clock);
        orderCount = int(view.orders->size());
        return elapsed;
    };

    // the grid phases on their own, from the client's records
    ApiV1Service::setBackendOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    run(ApiV1Service::initCookiesManager());
    if (!run(AuthService::shared().signInRequest(QString::fromStdString(account.email),
                                                 QString::fromStdString(account.password))))
        throw std::runtime_error("the benchmark's sign-in failed");
    const QList<Order> orders = *ReportService::readReport(ReportType::sale, *wire::parseJson(body)).orders;
    QElapsedTimer clock;
    clock.start();
    const report::ReportColumns columns = report::buildColumns(orders, report::saleType);
    const double rowsMs = ms(clock);
    ReportGridView grid;
    grid.resize(1200, 800);
    clock.restart();
    grid.setGrid(report::orderGrid(columns, report::saleType, {}));
    grid.show();
    grid.viewport()->repaint();
    const double gridMs = ms(clock);
    clock.restart();
    grid.scrollToBottom();
    grid.viewport()->repaint();
    grid.scrollToTop();
    grid.viewport()->repaint();
    const double scrollMs = ms(clock);
    const int rows = grid.model()->rowCount();
    grid.hide();

    // the whole way from the chooser's View button
    double submitMs = 0, sqlMs = 0, writeMs = 0, parseMs = 0, clientMs = 0;
    {
        Navigator navigator;
        navigator.setRouteFactory(
            [](const QString &name, const std::any &argument) -> std::unique_ptr<QWidget> {
                if (name == u"/reports_page" || name == u"/table_page")
                    return buildRoute(name, argument);
                return std::make_unique<PlaceholderPage>(name, argument);
            });
        navigator.resize(1200, 800);
        navigator.show();
        globalServices().navigatorKey->current = &navigator;
        auto root = navigator.push(QStringLiteral("/root"));
        Q_UNUSED(root);
        setUpChooser(navigator);
        // the click and its floors take turns, so that each sees the same moments of the machine
        std::vector<double> sql, write, parse, client, submit;
        for (int turn = 0; turn < kTurns; ++turn) {
            sql.push_back(sqlFloorMs(shop));
            write.push_back(writeFloor.once());
            parse.push_back(parseFloorMs(body));
            client.push_back(clientReadMs());
            submit.push_back(submitToGridMs(navigator, rows));
        }
        clientMs = medianOf(client);
        sqlMs = medianOf(sql);
        writeMs = medianOf(write);
        parseMs = medianOf(parse);
        submitMs = medianOf(submit);
        globalServices().navigatorKey->current = nullptr;
    }
    server.stop();

    const double floors = sqlMs + writeMs + parseMs;
    std::printf("lines %d (%d sales), reply %.1f MiB, grid rows %d\n", shop.lines, orderCount,
                double(body.size()) / (1024.0 * 1024.0), rows);
    std::printf("  server reply           %8.0f ms  (%.1f x SQL + write floors)\n", serverMs,
                serverMs / (sqlMs + writeMs));
    std::printf("  SQL floor              %8.1f ms\n", sqlMs);
    std::printf("  write floor            %8.1f ms\n", writeMs);
    std::printf("  parse floor            %8.1f ms\n", parseMs);
    std::printf("  client read            %8.1f ms  (%.2f x parse floor)\n", clientMs, clientMs / parseMs);
    std::printf("  before: ordered read   %8.1f ms  (%.2f x parse floor)\n", orderedMs, orderedMs / parseMs);
    std::printf("  row building           %8.1f ms\n", rowsMs);
    std::printf("  grid ready on screen   %8.1f ms\n", gridMs);
    std::printf("  scroll to end and back %8.1f ms\n", scrollMs);
    std::printf("  Submit to grid         %8.0f ms  (%.2f x the floors' sum %.0f ms)\n", submitMs,
                submitMs / floors, floors);
    std::printf("  peak memory so far (client and server in one process): %.0f MiB\n", peakMiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    vserver::useLightHashingForTests();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {27000, 36500, 100000};
    QTemporaryDir dir;
    for (const int lines : sizes)
        benchLines(lines, dir);
    ApiV1Service::endOpenRequests();
    return 0;
}
