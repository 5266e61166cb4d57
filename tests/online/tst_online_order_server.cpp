// The server's online orders: the shop's list, accepting and rejecting its pending lines, the intake of an order
// from outside (library and command line) and the demo shop's samples.

#include "../server/shop_client.h"

#include <QProcess>

#include <tuple>

using shop::Json;

namespace {

// Serializes an order with only a consumer, createdAt and items, the form that addOnlineOrder
// takes as text.
std::string order(const std::string &consumer, const std::string &createdAt, Json items)
{
    return Json{{"consumer", consumer}, {"createdAt", createdAt}, {"items", std::move(items)}}.dump();
}

// Builds one line with a product id derived from its name; the status defaults to pending.
Json line(const std::string &name, std::int64_t price, std::int64_t quantity, const char *status = "pending")
{
    return Json{{"productId", "p-" + name},
                {"productName", name},
                {"productPrice", price},
                {"quantity", quantity},
                {"status", status}};
}

// Collects the status of each line of an order, in line order, so a whole order's state can be
// compared at once.
std::vector<std::string> statuses(const Json &order)
{
    std::vector<std::string> out;
    for (const auto &item : order["items"])
        out.push_back(item["status"].get<std::string>());
    return out;
}

} // namespace

class TestOnlineOrderServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two orders go to shop a, the later one inserted first, and one order goes to shop b, so the
    // test checks both the sort order and the per-shop separation.
    void theListHoldsOnlyTheShopsOrdersOldestFirst()
    {
        TestServer server;
        shop::Shop a(server, "a@shop.in");
        shop::Shop b(server, "b@shop.in");
        const auto later = vserver::addOnlineOrder(
            server.database, "a@shop.in",
            order("Meena", "2026-03-11T09:30:00", Json::array({line("Tea", 145, 2)})));
        const auto earlier = vserver::addOnlineOrder(
            server.database, "a@shop.in",
            Json{{"addresses", {{"name", "Asha"}, {"city", "Pune"}, {"phoneNumber", 9876543210LL}}},
                 {"_id", "web-1001"},
                 {"consumer", "Asha"},
                 {"createdAt", "2026-03-10T18:05:00.250"},
                 {"items", Json::array({line("Rice", 120, 1), line("Dal", 165, 3)})}}
                .dump());
        vserver::addOnlineOrder(server.database, "b@shop.in",
                                order("Ravi", "2026-03-09T10:00:00", Json::array({line("Oil", 180, 1)})));

        const auto r = a.get("/myorders");
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const Json list = bodyOf(r);
        QVERIFY(list.is_array());
        QCOMPARE(list.size(), std::size_t(2));
        // The earlier order comes first even though it was inserted second, so the list is sorted
        // by createdAt ascending and not by insertion order.
        QCOMPARE(list[0]["_id"].get<std::string>(), earlier);
        // An _id given in the input is kept as the stored id.
        QCOMPARE(earlier, std::string("web-1001"));
        QCOMPARE(list[1]["_id"].get<std::string>(), later);
        // The keys in the record's order; the address only where there is one.
        std::vector<std::string> keys;
        // Reads the keys in the order they are stored, to check the record's key order and not
        // just its contents.
        for (const auto &entry : list[0].items())
            keys.push_back(entry.key());
        QCOMPARE(keys,
                 (std::vector<std::string>{"addresses", "_id", "items", "consumer", "createdAt", "__v"}));
        QVERIFY(!list[1].contains("addresses"));
        QCOMPARE(list[0]["createdAt"].get<std::string>(), std::string("2026-03-10T18:05:00.250"));
        QCOMPARE(list[0]["addresses"]["phoneNumber"].get<std::int64_t>(), 9876543210LL);
        // An address key missing from the input comes back as null.
        QVERIFY(list[0]["addresses"]["state"].is_null());
        const Json &dal = list[0]["items"][1];
        // The server fills in what the input left out: productImage as null, the seller id and
        // name from the shop, and a generated line _id, which is copied here because its value is
        // unknown.
        QCOMPARE(dal.dump(), Json({{"productId", "p-Dal"},
                                   {"productName", "Dal"},
                                   {"productPrice", 165},
                                   {"productImage", nullptr},
                                   {"quantity", 3},
                                   {"status", "pending"},
                                   {"sellerId", a.id},
                                   {"sellerName", "Sharma Stores"},
                                   {"_id", dal["_id"]}})
                                 .dump());
        QVERIFY(dal["_id"].is_string());

        const Json other = bodyOf(b.get("/myorders"));
        QCOMPARE(other.size(), std::size_t(1));
        QCOMPARE(other[0]["consumer"].get<std::string>(), std::string("Ravi"));
    }

    // Shop a has one mixed order and one fully pending order, and shop b has its own order, so the
    // test can check what accepting and rejecting change and what they leave alone.
    void acceptAndRejectSettleOnlyPendingLinesOfTheShop()
    {
        TestServer server;
        shop::Shop a(server, "a@shop.in");
        shop::Shop b(server, "b@shop.in");
        const auto mixed = vserver::addOnlineOrder(
            server.database, "a@shop.in",
            order("Asha", "2026-03-10T10:00:00",
                  Json::array({line("Rice", 120, 1), line("Dal", 165, 1, "delivered")})));
        const auto second = vserver::addOnlineOrder(
            server.database, "a@shop.in",
            order("Ravi", "2026-03-11T10:00:00", Json::array({line("Tea", 145, 2)})));
        const auto theirs = vserver::addOnlineOrder(
            server.database, "b@shop.in",
            order("Imran", "2026-03-12T10:00:00", Json::array({line("Oil", 180, 1)})));

        // shop::segment is used to put the id into the path as one URL segment.
        const auto accepted = a.get("/myorders/acceptall/" + shop::segment(mixed));
        QCOMPARE(accepted->status, 200);
        const Json afterAccept = bodyOf(accepted);
        QCOMPARE(afterAccept.size(), std::size_t(2));
        // Only the pending line becomes confirmed; the delivered line is left as it was. __v goes
        // up to 1.
        QCOMPARE(statuses(afterAccept[0]), (std::vector<std::string>{"confirmed", "delivered"}));
        QCOMPARE(afterAccept[0]["__v"].get<int>(), 1);
        // The shop's other order keeps its pending line.
        QCOMPARE(statuses(afterAccept[1]), (std::vector<std::string>{"pending"}));

        // Nothing is pending any more: refused, and nothing changes.
        const auto again = a.get("/myorders/rejectall/" + shop::segment(mixed));
        QCOMPARE(again->status, 409);
        QVERIFY(shop::hasMessage(again));
        QCOMPARE(statuses(bodyOf(a.get("/myorders"))[0]),
                 (std::vector<std::string>{"confirmed", "delivered"}));

        const auto rejected = a.get("/myorders/rejectall/" + shop::segment(second));
        QCOMPARE(rejected->status, 200);
        // Index 1 is the second order, because the list is sorted oldest first.
        QCOMPARE(statuses(bodyOf(rejected)[1]), (std::vector<std::string>{"rejected"}));

        // Another shop's order and an unknown id are not found, and the other shop's lines stay as they were.
        for (const std::string &id : {theirs, std::string("no-such-order"), std::string("../myorders")}) {
            const auto r = a.get("/myorders/acceptall/" + shop::segment(id));
            QCOMPARE(r->status, 404);
            QVERIFY(shop::hasMessage(r));
        }
        QCOMPARE(statuses(bodyOf(b.get("/myorders"))[0]), (std::vector<std::string>{"pending"}));
        // A request made without a shop's login is refused with 401.
        QCOMPARE(server.client()->Get("/api/v1/myorders")->status, 401);
    }

    void intakeRefusesWhatIsNoOrder_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        // Wraps a single line into an order whose only key is items.
        const auto with = [](const Json &l) {
            return QByteArray::fromStdString(Json{{"items", Json::array({l})}}.dump());
        };
        Json good = line("Tea", 145, 2);
        // Copies the good line and replaces or adds a single key, so each row differs from a valid
        // order in exactly one place.
        auto changed = [&](const char *key, Json value) {
            Json l = good;
            l[key] = std::move(value);
            return with(l);
        };
        QTest::newRow("fractional price")
            << changed("productPrice", 12.5) << "\"productPrice\" must be a whole number";
        QTest::newRow("whole price as a double")
            << changed("productPrice", 12.0) << "\"productPrice\" must be a whole number";
        QTest::newRow("price as text")
            << changed("productPrice", "145") << "\"productPrice\" must be a whole number";
        QTest::newRow("negative price") << changed("productPrice", -1) << "\"productPrice\" must be from 0";
        QTest::newRow("no quantity") << changed("quantity", nullptr) << "\"quantity\" is missing";
        QTest::newRow("quantity zero") << changed("quantity", 0) << "\"quantity\" must be from 1";
        QTest::newRow("numeric product id") << changed("productId", 42) << "\"productId\" must be a text";
        QTest::newRow("unknown status") << changed("status", "shipped") << "\"status\" must be one of";
        QTest::newRow("another seller")
            << changed("sellerId", "someone-else") << "\"sellerId\" is not the shop's id";
        QTest::newRow("misspelt key") << changed("quantitiy", 2) << "unknown key \"quantitiy\"";
        // The explicit length keeps the embedded NUL byte; the string has four characters.
        QTest::newRow("name with NUL") << changed("productName", std::string("Te\0a", 4)) << "NUL";
        QTest::newRow("no lines") << QByteArray(R"({"items":[]})")
                                  << "\"items\" must be a list of at least one line";
        QTest::newRow("no items key") << QByteArray(R"({"consumer":"Asha"})") << "\"items\" must be a list";
        QTest::newRow("bad date") << QByteArray(
            R"({"createdAt":"10/03/2026","items":[{"productName":"Tea","productPrice":1,"quantity":1}]})")
                                  << "\"createdAt\" must be a date-time";
        // The text looks like a date but names a day that does not exist, so it must still be
        // refused.
        QTest::newRow("no such day") << QByteArray(
            R"({"createdAt":"2026-02-30","items":[{"productName":"Tea","productPrice":1,"quantity":1}]})")
                                     << "\"createdAt\" must be a date-time";
        QTest::newRow("phone as text") << QByteArray(
            R"({"addresses":{"phoneNumber":"98765"},"items":[{"productName":"Tea","productPrice":1,"quantity":1}]})")
                                       << "\"phoneNumber\" must be a whole number";
        QTest::newRow("id with a slash")
            << QByteArray(R"({"_id":"a/b","items":[{"productName":"Tea","productPrice":1,"quantity":1}]})")
            << "\"_id\" must be 1 to 64";
        QTest::newRow("a list") << QByteArray("[]") << "must be a JSON object";
        QTest::newRow("not JSON") << QByteArray("{\"items\": [") << "not valid JSON";
    }

    void intakeRefusesWhatIsNoOrder()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        TestServer server;
        shop::Shop a(server, "a@shop.in");
        // Refusal must come as std::invalid_argument whose message contains the row's reason text.
        try {
            vserver::addOnlineOrder(server.database, "a@shop.in", json.toStdString());
            QFAIL("the order was taken");
        } catch (const std::invalid_argument &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
        }
        // A refused order must leave nothing stored for the shop.
        QVERIFY(bodyOf(a.get("/myorders")) == Json::array());
    }

    void anOrderIdIsStoredOnce()
    {
        TestServer server;
        shop::Shop a(server, "a@shop.in");
        const std::string json =
            R"({"_id":"web-7","items":[{"productName":"Tea","productPrice":5,"quantity":1}]})";
        // The call returns the id given in the input.
        QCOMPARE(vserver::addOnlineOrder(server.database, "a@shop.in", json), std::string("web-7"));
        // The same id cannot be stored twice, and an email with no shop is refused as well.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 vserver::addOnlineOrder(server.database, "a@shop.in", json));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 vserver::addOnlineOrder(server.database, "nobody@shop.in", json));
        // After the two refusals, exactly one order is stored.
        QCOMPARE(bodyOf(a.get("/myorders")).size(), std::size_t(1));
    }

    void theCommandLineReadsOneOrderFromStandardInput()
    {
        // The server program's path comes from the environment, and the test requires it to be
        // set.
        const QString program = qEnvironmentVariable("VANTREL_SERVER_BIN");
        QVERIFY(!program.isEmpty());
        TestServer server;
        shop::Shop a(server, "a@shop.in");
        // Runs the command once, writes the JSON to its standard input and closes the channel so
        // the program sees end of input. It waits up to 60 s and returns the exit code, standard
        // output and standard error.
        auto run = [&](const QByteArray &input, const QString &email) {
            QProcess p;
            p.start(program, {"add-online-order", "--database", QString::fromStdString(server.database),
                              "--email", email});
            p.waitForStarted();
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(60000);
            return std::make_tuple(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                                   QString::fromUtf8(p.readAllStandardError()));
        };
        const auto [okCode, okOut, okErr] = run(
            R"({"consumer":"Asha","items":[{"productName":"Tea","productPrice":145,"quantity":2}]})",
            "a@shop.in");
        QCOMPARE(okCode, 0);
        // Both output streams go into the failure message, so a failed run shows why.
        QVERIFY2(okOut.startsWith("stored online order "), qPrintable(okOut + okErr));
        const auto [badCode, badOut, badErr] = run(
            R"({"items":[{"productName":"Tea","productPrice":12.5,"quantity":2}]})", "a@shop.in");
        // A refused order exits with code 1 and writes the reason to standard error.
        QCOMPARE(badCode, 1);
        QVERIFY2(badErr.contains("\"productPrice\" must be a whole number"), qPrintable(badErr));
        const Json list = bodyOf(a.get("/myorders"));
        // Only the first order was stored, with its quantity intact.
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0]["items"][0]["quantity"].get<int>(), 2);
    }

    void theDemoShopHasSampleOnlineOrders()
    {
        QTemporaryDir dir;
        // Lighter hashing is switched on for the test before the demo shop is seeded.
        vserver::useLightHashingForTests();
        const std::string database = dir.filePath("demo.sqlite").toStdString();
        // seedDemoShop returns the demo shop's email and password, which are used below to log in.
        const auto demo = vserver::seedDemoShop(database);
        QVERIFY(demo);
        vserver::Config config;
        config.database = database;
        // The server's log lines are discarded.
        config.log = [](const std::string &) {};
        vserver::Server server(config);
        // start() returns the port the client must connect to.
        const int port = server.start();
        httplib::Client client("127.0.0.1", port);
        const auto login = client.Post("/api/v1/login",
                                       Json{{"email", demo->email}, {"password", demo->password}}.dump(),
                                       "application/json");
        QCOMPARE(login->status, 200);
        const auto token = Json::parse(login->body)["token"].get<std::string>();
        const Json list = bodyOf(client.Get("/api/v1/myorders", withToken(token)));
        // The demo shop has four sample orders; two of them have a pending first line.
        QCOMPARE(list.size(), std::size_t(4));
        int pending = 0;
        for (const auto &o : list)
            pending += statuses(o).front() == "pending";
        QCOMPARE(pending, 2);
        // The first order's createdAt text sorts before the last order's, matching the
        // oldest-first order of the list.
        QVERIFY(list[0]["createdAt"].get<std::string>() < list[3]["createdAt"].get<std::string>());
    }
};

QTEST_GUILESS_MAIN(TestOnlineOrderServer)
#include "tst_online_order_server.moc"
