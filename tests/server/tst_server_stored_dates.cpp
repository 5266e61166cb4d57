// Every date-time form the server stores comes back as sent and is read by the till's own readers, naming the
// instant the server takes it for (the expense report filters on it); a time those readers refuse is refused on
// the order, bill and KOT routes, and nothing is stored.

#include "shop_client.h"

#include "core/date_time.h"
#include "models/expense.h"
#include "models/kot.h"
#include "models/order.h"
#include "platform/time_zone.h"
#include "services/sales_return.h"

#include <QTest>

using shop::Json;
using shop::Shop;

Q_DECLARE_METATYPE(std::string)

namespace {

const std::string kEmail = "owner@shop.in";

// A shop with a product and the pending bill of table 4 with its KOT: what the order, bill and KOT routes
// below change.
struct Tables {
    TestServer server;
    Shop shop{server, kEmail};
    Json product = shop.product("Tea", "10");

    Tables()
    {
        shop.created("/billingorder/new", bill("k1"), "billingOrder");
        shop.created("/kot/new", kot("k1", "2024-03-05 14:07:09.120"), "kot");
    }

    // The pending-bill body as the sale screen writes it, its line holding the stored product.
    Json bill(const std::string &kotId) const
    {
        OrderItemInput line;
        line.product = Product::fromMap(product);
        line.quantity = 1;
        Order order;
        order.kotId = QString::fromStdString(kotId);
        order.tableNo = QStringLiteral("4");
        order.orderItems.append(line);
        return order.toMapForCopy();
    }
    static Json kot(const std::string &kotId, const Json &at)
    {
        return Json{{"kotId", kotId},
                    {"item", Json::array({{{"name", "Tea"}, {"quantity", 1}, {"createdAt", at}}})}};
    }
    // The sale-return body as the return screen writes it.
    Json saleReturn(const QString &at) const
    {
        Order order;
        order.orderItems.append(OrderItemInput::fromMap(bill("r")["orderItems"][0]));
        User user;
        user.id = QString::fromStdString(shop.id);
        return SalesReturnService::salesReturnBody(order, QStringLiteral("R-1"), QStringLiteral("118.00"),
                                                   user, at);
    }

    // Sends value where the route keeps a time; answers the reply.
    httplib::Result write(const std::string &route, const Json &value) const
    {
        if (route == "new KOT")
            return shop.post("/kot/new", kot("k2", value));
        if (route == "add to KOT")
            return shop.put("/kot/k1", kot("k1", value));
        if (route == "sale return") {
            auto body = saleReturn(QString());
            body["createdAt"] = value;
            return shop.post("/salesOrder/return", body);
        }
        auto body = bill(route == "edit bill" ? "k1" : "k2");
        if (route == "bill party")
            body["party"] = Json{{"_id", "65a0c0ffee0000000000beef"}, {"name", "Asha"}, {"createdAt", value}};
        else
            body["orderItems"][0]["product"][route == "bill expiry" ? "expiryDate" : "createdAt"] = value;
        return route == "edit bill" ? shop.put("/billingorder/k1", body)
                                    : shop.post("/billingorder/new", body);
    }

    // Everything the routes may have changed, as the server answers it.
    std::string snapshot() const
    {
        return bodyOf(shop.get("/billingOrder/all"))["allBillingOrder"].dump()
               + bodyOf(shop.get("/kot/k1"))["kot"].dump() + std::to_string(shop.get("/kot/k2")->status)
               + std::to_string(shop.stock(product));
    }
};

} // namespace

class TestServerStoredDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFormReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"2024-03-05", "2024-03-05T14:07", "2024-03-05T14:07:09", "2024-03-05T14:07:09.120",
              "2024-03-05 14:07:09.120345", "2024-03-05T14:07:09,5", "2024-03-05T14:07:09.123456789",
              "2024-03-05T08:37:09Z", "2024-03-05T08:37:09z", "2024-03-05T14:07:09+05:30",
              "2024-03-05T14:07:09+0530", "2024-03-05T13:37:09+05", "2024-03-05T03:37:09-05:00",
              "2024-03-05T22:37:09+14:00", "2024-03-05 08:37:09 Z", "2024-02-29T23:59:59.999",
              "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void everyFormReadsBack()
    {
        QFETCH(QString, text);
        const auto sent = text.toStdString();
        TestServer s;
        const Shop shop(s, kEmail);
        const auto customer = shop.party("Asha", "customer")["_id"].get<std::string>();
        const auto supplier = shop.party("Rajan", "supplier")["_id"].get<std::string>();
        const shop::Json entry{
            {"modeOfPayment", "Credit"}, {"amount", 75}, {"total", 75}, {"createdAt", sent}};
        QCOMPARE(shop.post("/sales/credit-history/" + shop::segment(customer), entry)->status, 201);
        QCOMPARE(shop.post("/purchase/credit-history/" + shop::segment(supplier), entry)->status, 201);
        QCOMPARE(shop.post("/add/expense", shop::Json{{"header", "Milk"}, {"amount", "75"}, {"date", sent}})
                     ->status,
                 201);
        QCOMPARE(
            shop.post("/kot/new",
                      shop::Json{{"kotId", "k1"},
                                 {"item", shop::Json::array(
                                              {{{"name", "Tea"}, {"quantity", 1}, {"createdAt", sent}}})}})
                ->status,
            201);

        // as sent, and read by the till's readers of each list
        const auto expenses = bodyOf(shop.get("/expense/all"))["allExpense"];
        const auto sales = bodyOf(shop.get("/sales/credit-history/" + shop::segment(customer)))["data"];
        const auto purchases = bodyOf(
            shop.get("/purchase/credit-history/" + shop::segment(supplier)))["data"];
        const auto kot = bodyOf(shop.get("/kot/k1"))["kot"];
        QCOMPARE(expenses[0]["date"].get<std::string>(), sent);
        QCOMPARE(sales[0]["createdAt"].get<std::string>(), sent);
        QCOMPARE(purchases[0]["createdAt"].get<std::string>(), sent);
        QCOMPARE(kot["item"][0]["createdAt"].get<std::string>(), sent);
        const auto expense = Expense::fromMap(expenses[0]);
        const auto sale = Order::fromMapForParty(sales[0]);
        const auto purchase = Order::fromMap(purchases[0]);
        const auto item = Item::fromMap(kot["item"][0]);

        // the same instant on both sides, in the machine's zone that both take for a wall-clock time
        const auto instant = vserver::instantOf(sent, vserver::TimeZone::load(""));
        QVERIFY(instant);
        QCOMPARE(expense.date.toMSecsSinceEpoch(), *instant);
        QCOMPARE(sale.createdAt->toMSecsSinceEpoch(), *instant);
        QCOMPARE(purchase.createdAt->toMSecsSinceEpoch(), *instant);
        QCOMPARE(item.createdAt.toMSecsSinceEpoch(), *instant);
    }

    // A time no till could read back is refused where an order, bill or KOT route keeps one.
    void unreadableOrderTimesAreRefused_data()
    {
        QTest::addColumn<std::string>("route");
        QTest::addColumn<std::string>("value");
        const Json times[] = {"abc",
                              "",
                              "2024-02-30 10:00:00.000000",
                              "0000-01-01 10:00:00.000000",
                              "2024-03-05T10:00:00+99:99",
                              "05/03/2024",
                              "2024-03-05 10:00:00.000 ",
                              20240305};
        for (const char *route :
             {"new bill", "edit bill", "bill party", "sale return", "new KOT", "add to KOT"})
            for (const auto &time : times)
                QTest::addRow("%s, %s", route, time.dump().c_str()) << std::string(route) << time.dump();
        // the till reads only the first ten characters of an expiry date
        for (const Json &date : {Json("abc"), Json(""), Json("2024-02-30"), Json("05/03/2024T00:00:00"),
                                 Json("0000-01-01T00:00:00"), Json(20250630)})
            QTest::addRow("bill expiry, %s", date.dump().c_str())
                << std::string("bill expiry") << date.dump();
    }
    void unreadableOrderTimesAreRefused()
    {
        QFETCH(std::string, route);
        QFETCH(std::string, value);
        const Tables tables;
        const auto before = tables.snapshot();
        const auto r = tables.write(route, Json::parse(value));
        QCOMPARE(r->status, 400);
        const auto text = shop::lowerMessage(r);
        QVERIFY2(text.find(route == "bill expiry" ? "expirydate" : "createdat") != std::string::npos,
                 text.c_str());
        QCOMPARE(tables.snapshot(), before);
    }

    // The forms the tills write are kept, read back by the bill reader, and what it writes again is taken.
    void orderTimesReadBack_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text :
             {"2024-03-05 14:07:09.120", "2024-03-05 14:07:09.120345", "2024-03-05 08:37:09.120Z",
              "2024-03-05T14:07:09.120", "2024-03-05T14:07:09+05:30"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void orderTimesReadBack()
    {
        QFETCH(QString, text);
        const auto sent = text.toStdString();
        const Tables tables;
        const auto &shop = tables.shop;
        auto body = tables.bill("k2");
        body["orderItems"][0]["product"]["createdAt"] = sent;
        body["orderItems"][0]["product"]["expiryDate"] = "2025-06-30T00:00:00.000";
        body["party"] = Json{{"_id", "65a0c0ffee0000000000beef"}, {"name", "Asha"}, {"createdAt", sent}};
        QCOMPARE(shop.post("/billingorder/new", body)->status, 201);
        QCOMPARE(shop.post("/salesOrder/return", tables.saleReturn(text))->status, 201);

        const auto bills = bodyOf(shop.get("/billingOrder/all"))["allBillingOrder"];
        QCOMPARE(bills[1]["orderItems"][0]["product"]["createdAt"].get<std::string>(), sent);
        const auto order = Order::fromMap(bills[1]);
        const auto instant = vserver::instantOf(sent, vserver::TimeZone::load(""));
        QVERIFY(instant);
        QCOMPARE(order.orderItems[0].product->createdAt->toMSecsSinceEpoch(), *instant);
        QCOMPARE(order.party->createdAt->toMSecsSinceEpoch(), *instant);
        QCOMPARE(*order.orderItems[0].product->expiryDate, QDate(2025, 6, 30));
        QCOMPARE(shop.put("/billingorder/k2", order.toMapForCopy())->status, 200);
        QCOMPARE(Order::fromMap(bodyOf(shop.get("/billingOrder/all"))["allBillingOrder"][1])
                     .orderItems[0]
                     .product->createdAt->toMSecsSinceEpoch(),
                 *instant);
    }
};

QTEST_GUILESS_MAIN(TestServerStoredDates)
#include "tst_server_stored_dates.moc"
