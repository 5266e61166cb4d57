// What the server lets in against the real server on loopback: throttles that hold when attempts arrive at
// once, a sign-in that races a password change, the PIN lock per session, and amounts and dates that every till
// can read back.

#include "shop_client.h"

#include <QTest>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using shop::Json;
using shop::Shop;

Q_DECLARE_METATYPE(std::string)

namespace {

const std::string kEmail = "owner@shop.in";
const std::string kPassword = "correct horse";

using Send = std::function<httplib::Result(httplib::Client &, int index)>;

// n requests released together behind a barrier, each on a connection of its own opened beforehand; answers
// their statuses (0 for no reply).
std::vector<int> atOnce(TestServer &s, int n, const Send &send)
{
    std::barrier start(n);
    std::vector<int> statuses(static_cast<std::size_t>(n), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            auto c = s.client();
            c->set_keep_alive(true);
            c->Get("/api/v1/version/latest/vantrel"); // the connection stands before the barrier opens
            start.arrive_and_wait();
            const auto r = send(*c, i);
            statuses[static_cast<std::size_t>(i)] = r ? r->status : 0;
        });
    }
    for (auto &t : threads)
        t.join();
    return statuses;
}

int countOf(const std::vector<int> &statuses, int status)
{
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
}

httplib::Result login(httplib::Client &c, const std::string &password)
{
    return c.Post("/api/v1/login", Json{{"email", kEmail}, {"password", password}}.dump(),
                  "application/json");
}

httplib::Result verifyPin(httplib::Client &c, const std::string &token, int pin)
{
    return c.Post("/api/v1/verifypin", withToken(token), Json{{"pin", pin}}.dump(), "application/json");
}

httplib::Result changePassword(httplib::Client &c, const std::string &token, const std::string &from,
                               const std::string &to)
{
    return c.Put("/api/v1/password/update", withToken(token),
                 Json{{"oldPassword", from}, {"newPassword", to}, {"confirmPassword", to}}.dump(),
                 "application/json");
}

bool pinAccepted(TestServer &s, const std::string &token, int pin)
{
    const auto r = verifyPin(*s.client(), token, pin);
    return r && r->status == 200 && bodyOf(r)["success"] == true;
}

// Waits out a span without sleeping, so that racing requests start at chosen offsets.
void spin(std::chrono::nanoseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// A shop with a customer and a supplier, one manual entry on each side and one expense: what the write routes
// below change.
struct Books {
    TestServer server;
    Shop shop{server, kEmail};
    std::string customer = shop.party("Asha", "customer")["_id"].get<std::string>();
    std::string supplier = shop.party("Rajan", "supplier")["_id"].get<std::string>();
    std::string saleEntry = entry("sales", customer);
    std::string purchaseEntry = entry("purchase", supplier);
    std::string expense = shop.created("/add/expense", expenseBody(Json("250"), "2024-03-05T10:00:00.000"),
                                       "expense")["_id"]
                              .get<std::string>();

    static Json entryBody(const Json &amount, const Json &createdAt)
    {
        return Json{{"name", nullptr},        {"phoneNumber", nullptr},    {"type", nullptr},
                    {"createdAt", createdAt}, {"modeOfPayment", "Credit"}, {"amount", amount},
                    {"total", amount},        {"address", nullptr},        {"balance", nullptr}};
    }
    static Json expenseBody(const Json &amount, const Json &date)
    {
        return Json{{"header", "Milk"},        {"description", "morning"},
                    {"modeOfPayment", "Cash"}, {"amount", amount},
                    {"id", nullptr},           {"date", date}};
    }
    std::string entry(const std::string &side, const std::string &party)
    {
        return shop
            .created("/" + side + "/credit-history/" + shop::segment(party),
                     entryBody(500, "2024-03-05T10:00:00.000"), "entry")["_id"]
            .get<std::string>();
    }

    // Everything the routes may have changed, as the server answers it.
    std::string snapshot() const
    {
        return bodyOf(shop.get("/sales/credit-history/" + shop::segment(customer)))["data"].dump()
               + bodyOf(shop.get("/purchase/credit-history/" + shop::segment(supplier)))["data"].dump()
               + bodyOf(shop.get("/expense/all"))["allExpense"].dump()
               + bodyOf(shop.get("/party/sale/credit"))["data"].dump()
               + bodyOf(shop.get("/party/purchase/credit"))["data"].dump();
    }

    // Sends one write route with the amount (a JSON text, or something that is not JSON) and the date put in.
    httplib::Result write(const std::string &route, const std::string &amount, const Json &date)
    {
        const Json mark = "@amount@";
        Json body;
        std::string path;
        if (route == "add expense" || route == "edit expense") {
            body = expenseBody(mark, date);
            path = route == "edit expense" ? "/update/expense/" + expense : "/add/expense";
        } else if (route == "add sale entry") {
            body = entryBody(mark, date);
            path = "/sales/credit-history/" + customer;
        } else if (route == "add purchase entry") {
            body = entryBody(mark, date);
            path = "/purchase/credit-history/" + supplier;
        } else {
            body = Json{{"total", mark}};
            path = route == "edit sale entry" ? "/upd/salesOrder/" + saleEntry
                                              : "/upd/purchaseOrder/" + purchaseEntry;
        }
        std::string text = body.dump();
        for (std::size_t at; (at = text.find(mark.dump())) != std::string::npos;)
            text.replace(at, mark.dump().size(), amount);
        auto c = server.client();
        const auto headers = withToken(shop.token);
        if (route.rfind("edit", 0) == 0)
            return c->Put(("/api/v1" + path).c_str(), headers, text, "application/json");
        return c->Post(("/api/v1" + path).c_str(), headers, text, "application/json");
    }
};

const char *const kAmountRoutes[] = {"add sale entry",      "add purchase entry", "edit sale entry",
                                     "edit purchase entry", "add expense",        "edit expense"};

} // namespace

class TestServerIntegrity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // However many wrong attempts arrive together, no more than the limit are judged; the rest are refused
    // without a hash, and afterwards the right secret waits for the window too.
    void burstsAreJudgedUpToTheLimit_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("judged"); // the status of a judged wrong attempt
        QTest::newRow("30 wrong passwords") << "sign-in" << 30 << 10 << 401;
        QTest::newRow("64 wrong passwords") << "sign-in" << 64 << 10 << 401;
        QTest::newRow("20 wrong PINs on one session") << "PIN" << 20 << 5 << 200;
        QTest::newRow("64 wrong PINs on one session") << "PIN" << 64 << 5 << 200;
        QTest::newRow("30 wrong current passwords") << "password change" << 30 << 10 << 403;
    }
    void burstsAreJudgedUpToTheLimit()
    {
        QFETCH(QString, what);
        QFETCH(int, sent);
        QFETCH(int, limit);
        QFETCH(int, judged);
        TestServer s;
        s.account();
        const auto token = s.signIn();
        constexpr int kPin = 482913;
        if (what == "PIN")
            QCOMPARE(s.client()
                         ->Post("/api/v1/getpin", withToken(token), R"({"pin":482913})", "application/json")
                         ->status,
                     200);

        const auto wrong = [&](httplib::Client &c, int i) {
            const auto guess = "guess " + std::to_string(i);
            if (what == "sign-in")
                return login(c, guess);
            if (what == "PIN")
                return verifyPin(c, token, 100000 + i);
            return changePassword(c, token, guess, "battery staple");
        };
        const auto statuses = atOnce(s, sent, wrong);
        QCOMPARE(countOf(statuses, judged), limit);
        QCOMPARE(countOf(statuses, 429), sent - limit);

        const auto right = [&] {
            auto c = s.client();
            if (what == "sign-in")
                return login(*c, kPassword)->status;
            if (what == "PIN") {
                const auto r = verifyPin(*c, token, kPin);
                return r->status == 200 && bodyOf(r)["success"] != true ? -1 : r->status;
            }
            return changePassword(*c, token, kPassword, "battery staple")->status;
        };
        QCOMPARE(right(), 429);
        s.advance(std::chrono::minutes(14));
        QCOMPARE(right(), 429);
        s.advance(std::chrono::minutes(2));
        QCOMPARE(right(), 200);
    }

    // A sign-in with the old password that overlaps a password change, started at offsets spread across one
    // hash time on either side: once the change has answered, no session made with the old password works.
    void signInRacingAPasswordChangeKeepsNoOldSession()
    {
        TestServer s;
        s.account();
        // one sign-in's time stands for one hash time (and the little the request adds)
        const auto begun = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!s.signIn().empty());
        const auto hashTime = (std::chrono::steady_clock::now() - begun) / 5;

        constexpr int kRounds = 40;
        std::string password = kPassword;
        int signedIn = 0;
        for (int round = 0; round < kRounds; ++round) {
            const auto changer = s.signIn(kEmail, password);
            QVERIFY(!changer.empty());
            const std::string next = "new password " + std::to_string(round);
            // from a whole hash time before the change to a whole hash time after it
            const auto offset = hashTime * (2 * round - kRounds) / kRounds;
            std::barrier start(2);
            std::optional<httplib::Result> signIn;
            std::thread signer([&] {
                auto c = s.client();
                c->set_keep_alive(true);
                c->Get("/api/v1/version/latest/vantrel");
                start.arrive_and_wait();
                if (offset.count() > 0)
                    spin(offset);
                signIn = login(*c, password);
            });
            auto c = s.client();
            c->set_keep_alive(true);
            c->Get("/api/v1/version/latest/vantrel");
            start.arrive_and_wait();
            if (offset.count() < 0)
                spin(-offset);
            const auto changed = changePassword(*c, changer, password, next);
            signer.join();
            QCOMPARE(changed->status, 200);
            QVERIFY(signIn && *signIn);
            const auto &answer = *signIn;
            QVERIFY2(answer->status == 200 || answer->status == 401, answer->body.c_str());
            if (answer->status == 200) {
                ++signedIn;
                const auto token = bodyOf(answer)["token"].get<std::string>();
                QVERIFY2(s.client()->Get("/api/v1/me", withToken(token))->status == 401,
                         ("round " + std::to_string(round)).c_str());
            }
            QCOMPARE(s.client()->Get("/api/v1/me", withToken(changer))->status, 200);
            password = next;
            s.advance(std::chrono::minutes(16)); // the old password's refusals leave the window
        }
        QVERIFY(signedIn > 0); // the early offsets signed in before the change
    }

    // Wrong PINs lock the session that typed them; other tills of the shop go on, until the shop's ceiling.
    void wrongPinsLockTheirSessionUpToTheShopsCeiling()
    {
        TestServer s;
        s.account();
        constexpr int kPin = 482913;
        const auto first = s.signIn();
        QCOMPARE(s.client()
                     ->Post("/api/v1/getpin", withToken(first), R"({"pin":482913})", "application/json")
                     ->status,
                 200);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!pinAccepted(s, first, i));
        QCOMPARE(verifyPin(*s.client(), first, kPin)->status, 429);
        const auto second = s.signIn();
        QVERIFY(pinAccepted(s, second, kPin));

        // 25 wrong PINs in the window, spread over sessions, lock every session of the shop
        std::vector<std::string> sessions{first};
        for (int n = 1; n < 5; ++n) {
            sessions.push_back(s.signIn());
            for (int i = 0; i < 5; ++i)
                QVERIFY(!pinAccepted(s, sessions.back(), i));
        }
        const auto fresh = s.signIn();
        const auto refused = verifyPin(*s.client(), fresh, kPin);
        QCOMPARE(refused->status, 429);
        QVERIFY(!shop::lowerMessage(refused).empty());
        QCOMPARE(verifyPin(*s.client(), second, kPin)->status, 429);
        QCOMPARE(s.client()->Get("/api/v1/pinstatus", withToken(fresh))->status, 200);
        s.advance(std::chrono::minutes(16));
        QVERIFY(pinAccepted(s, fresh, kPin));
        QVERIFY(pinAccepted(s, first, kPin));
    }

    // One amount rule on every ledger and expense write route: finite, above 0, at most 1e12.
    void amountsOnEveryWriteRoute_data()
    {
        QTest::addColumn<std::string>("route");
        QTest::addColumn<std::string>("amount"); // as it goes into the body
        QTest::addColumn<bool>("accepted");
        const std::pair<const char *, bool> amounts[] = {
            {"1000000000001", false}, {"1e13", false}, {"1e308", false},   {"-1e308", false},
            {"-100", false},          {"0", false},    {"\"abc\"", false}, {"NaN", false},
            {"1e12", true},           {"0.01", true},
        };
        for (const char *route : kAmountRoutes)
            for (const auto &[amount, accepted] : amounts)
                QTest::addRow("%s, %s", route, amount)
                    << std::string(route) << std::string(amount) << accepted;
        // the expense amount travels as the text typed
        for (const char *route : {"add expense", "edit expense"})
            for (const auto &[amount, accepted] :
                 {std::pair{"\"1000000000001\"", false}, std::pair{"\"-100\"", false},
                  std::pair{"\"0\"", false}, std::pair{"\"-0.5\"", false},
                  std::pair{"\"1000000000000\"", true}})
                QTest::addRow("%s, typed %s", route, amount)
                    << std::string(route) << std::string(amount) << accepted;
    }
    void amountsOnEveryWriteRoute()
    {
        QFETCH(std::string, route);
        QFETCH(std::string, amount);
        QFETCH(bool, accepted);
        Books books;
        const auto before = books.snapshot();
        const auto r = books.write(route, amount, "2024-03-05T11:00:00.000");
        QVERIFY(r);
        if (accepted) {
            QVERIFY2(r->status == 200 || r->status == 201, r->body.c_str());
            QVERIFY(books.snapshot() != before);
            return;
        }
        QCOMPARE(r->status, 400);
        const auto text = shop::lowerMessage(r);
        const bool named = text.find("amount") != std::string::npos || text.find("total") != std::string::npos
                           || text.find("json") != std::string::npos; // NaN is no JSON at all
        QVERIFY2(named, text.c_str());
        QCOMPARE(books.snapshot(), before);
    }

    // Balances are bounded by the amounts and rounded to the paisa, in the list and the ledger alike.
    void balancesAreRoundedAndNeverNull()
    {
        Books books;
        const auto &shop = books.shop;
        const auto path = "/sales/credit-history/" + shop::segment(books.customer);
        const auto add = [&](const char *mode, double amount) {
            auto body = Books::entryBody(amount, "2024-03-05T12:00:00.000");
            body["modeOfPayment"] = mode;
            QCOMPARE(shop.post(path, body)->status, 201);
        };
        const auto balance = [&] {
            const auto one = bodyOf(
                shop.get("/party/sale/credit/" + shop::segment(books.customer)))["data"]["balance"];
            const auto listed = bodyOf(shop.get("/party/sale/credit"))["data"][0]["balance"];
            return one.dump() == listed.dump() ? one.dump() : one.dump() + " / " + listed.dump();
        };
        add("Settle", 500); // the entry of 500 made by the fixture is settled
        QCOMPARE(balance(), std::string("0"));
        add("Credit", 10.20);
        add("Settle", 10.10);
        add("Settle", 0.10);
        QCOMPARE(balance(), std::string("0")); // not -3.608224830031759e-16
        add("Credit", 10.1);
        add("Credit", 20.2);
        QCOMPARE(balance(), std::string("30.3"));
        add("Credit", 1e12);
        add("Credit", 1e12);
        QCOMPARE(balance(), std::string("2000000000030.3"));
    }

    // A date no till could read back is refused on every route that stores one, and nothing is stored.
    void unreadableDatesAreRefused_data()
    {
        QTest::addColumn<std::string>("route");
        QTest::addColumn<std::string>("date");
        const char *const dates[] = {"abc",
                                     "",
                                     "2024-02-30T10:00:00",
                                     "0000-01-01T10:00:00",
                                     "2024-03-05T10:00:00+99:99",
                                     "2024-03-05T10:00:00+15:00",
                                     "05/03/2024",
                                     "2024-03-05Z",
                                     "2024-03-05T10:00:00 "};
        for (const char *route : {"add sale entry", "add purchase entry", "add expense", "edit expense"})
            for (const char *date : dates)
                QTest::addRow("%s, \"%s\"", route, date) << std::string(route) << std::string(date);
    }
    void unreadableDatesAreRefused()
    {
        QFETCH(std::string, route);
        QFETCH(std::string, date);
        Books books;
        const auto before = books.snapshot();
        const auto r = books.write(route, "75", date);
        QCOMPARE(r->status, 400);
        const auto text = shop::lowerMessage(r);
        QVERIFY2(text.find("date") != std::string::npos || text.find("createdat") != std::string::npos,
                 text.c_str());
        QCOMPARE(books.snapshot(), before);
    }

    void unreadableKotTimesAreRefused()
    {
        TestServer s;
        const Shop shop(s, kEmail);
        for (const char *at : {"t", "", "2024-02-30 10:00:00.000", "0000-01-01 10:00:00.000"}) {
            const Json body{{"kotId", "k1"},
                            {"item", Json::array({{{"name", "Tea"}, {"quantity", 1}, {"createdAt", at}}})}};
            QCOMPARE(shop.post("/kot/new", body)->status, 400);
        }
        QCOMPARE(shop.get("/kot/k1")->status, 404);
        const Json body{
            {"kotId", "k1"},
            {"item",
             Json::array({{{"name", "Tea"}, {"quantity", 1}, {"createdAt", "2024-03-05 14:07:09.120345"}}})}};
        QCOMPARE(shop.post("/kot/new", body)->status, 201);
    }
};

QTEST_GUILESS_MAIN(TestServerIntegrity)
#include "tst_server_integrity.moc"
