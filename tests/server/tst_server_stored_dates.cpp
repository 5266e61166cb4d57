// Every date-time form the server stores comes back as sent and is read by the till's own readers, naming the
// instant the server takes it for (the expense report filters on it).

#include "shop_client.h"

#include "core/date_time.h"
#include "models/expense.h"
#include "models/kot.h"
#include "models/order.h"
#include "platform/time_zone.h"

#include <QTest>

using shop::Shop;

namespace {

const std::string kEmail = "owner@shop.in";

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
};

QTEST_GUILESS_MAIN(TestServerStoredDates)
#include "tst_server_stored_dates.moc"
