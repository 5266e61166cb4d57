// Product look-ups of one shop holding 100,000 products, through the real HTTP server on loopback: a page of
// the list, a keyword search and a barcode look-up. Each iteration is one request; the median and the 99th
// percentile of the request times are reported as counters (milliseconds).

#include "core/database.h"
#include "server.h"
#include "store/product_store.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kProducts = 100'000;
const char *const kItems[] = {"Basmati Rice",
                              "Toor Dal",
                              "Sunflower Oil",
                              "Tea Powder",
                              "Glucose Biscuits",
                              "Bath Soap",
                              "Toothpaste",
                              "Toned Milk",
                              "Wheat Flour",
                              "Sugar",
                              "Rock Salt",
                              "Turmeric Powder",
                              "Chilli Powder",
                              "Coriander Seeds",
                              "Cumin Seeds",
                              "Mustard Oil",
                              "Ghee",
                              "Paneer",
                              "Curd",
                              "Butter"};

std::string barcodeOf(int i) { return std::to_string(8900000000000LL + i); }

// One shop with its catalogue on a temporary database, and a signed-in client.
struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<vserver::Server> server;
    std::unique_ptr<httplib::Client> client;
    httplib::Headers headers;

    Catalogue()
    {
        const auto database = dir.filePath("bench.sqlite").toStdString();
        vserver::AccountDetails account;
        account.email = "bench@shop.in";
        account.password = "benchmark password";
        account.businessName = "Bench Stores";
        const auto owner = vserver::createAccount(database, account);
        {
            vserver::Connection db(database);
            vserver::Transaction tx(db);
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            for (int i = 0; i < kProducts; ++i) {
                vserver::ProductFields f;
                f.name = std::string(kItems[i % std::size(kItems)]) + " #" + std::to_string(i);
                f.sellingPrice = 100 + i % 400;
                f.purchasePrice = 80 + i % 300;
                f.barCode = barcodeOf(i);
                f.quantity = i % 50;
                f.hsn = "0902";
                f.gstRate = "18";
                f.saleSGST = f.saleCGST = "9.00";
                f.saleIGST = "18.00";
                f.baseSellingPrice = "100.00";
                f.gstIncluded = true;
                if (i % 10 == 0)
                    f.expiryDate = "2030-06-30T00:00:00.000";
                vserver::product_store::insert(db, owner, f, now + i);
            }
            tx.commit();
        }
        vserver::Config config;
        config.database = database;
        config.log = [](const std::string &) {};
        server = std::make_unique<vserver::Server>(config);
        const int port = server->start();
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        const auto login = client->Post(
            "/api/v1/login", nlohmann::json{{"email", account.email}, {"password", account.password}}.dump(),
            "application/json");
        if (!login || login->status != 200)
            throw std::runtime_error("sign-in failed");
        headers = {{"Cookie", "token=" + nlohmann::json::parse(login->body)["token"].get<std::string>()}};
    }

    static Catalogue &instance()
    {
        static Catalogue catalogue;
        return catalogue;
    }
};

// Runs one GET per iteration with the path that next() gives, and reports the median and the 99th percentile.
template <class Next> void timeRequests(benchmark::State &state, Next next)
{
    auto &c = Catalogue::instance();
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(state.max_iterations));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string path = next();
        const auto start = std::chrono::steady_clock::now();
        const auto r = c.client->Get(path.c_str(), c.headers);
        const auto end = std::chrono::steady_clock::now();
        if (!r || r->status != 200) {
            state.SkipWithError(("request failed: " + path).c_str());
            return;
        }
        bytes += r->body.size();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["reply_bytes"] = static_cast<double>(bytes) / static_cast<double>(ms.size());
}

void pageFetch(benchmark::State &state)
{
    std::mt19937 random(1);
    std::uniform_int_distribution<int> page(1, kProducts / 20);
    timeRequests(state,
                 [&] { return "/api/v1/inventory/me?page=" + std::to_string(page(random)) + "&limit=20"; });
}

void firstPageFetch(benchmark::State &state)
{
    timeRequests(state, [] { return std::string("/api/v1/inventory/me?page=1&limit=20"); });
}

// "#4217" matches "… #4217" and "… #42170" to "… #42179": a handful, like a typed search
void keywordSearch(benchmark::State &state)
{
    std::mt19937 random(2);
    std::uniform_int_distribution<int> number(1000, 9999);
    timeRequests(state, [&] { return "/api/v1/inventory/me?keyword=%23" + std::to_string(number(random)); });
}

void barcodeLookup(benchmark::State &state)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> product(0, kProducts - 1);
    timeRequests(state, [&] { return "/api/v1/inventory/barcode/" + barcodeOf(product(random)); });
}

} // namespace

BENCHMARK(firstPageFetch)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(pageFetch)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(keywordSearch)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(barcodeLookup)->Iterations(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
