// A party's credit ledger on the real server over loopback: its entries and balance on both sides, manual
// entries written, changed and deleted apart from orders, refused bodies, real orders refused, other shops.

#include "shop_client.h"

#include <QTest>

using shop::Json;
using shop::Shop;

Q_DECLARE_METATYPE(std::string)

namespace {

std::string idOf(const Json &record) { return record["_id"].get<std::string>(); }

Json entryBody(const std::string &partyId, const char *mode, const Json &amount,
               const Json &createdAt = "2024-03-05T10:00:00.000")
{
    // the body as the till sends it: a party record holding the entry
    return Json{{"name", nullptr},        {"phoneNumber", nullptr}, {"_id", partyId},   {"type", nullptr},
                {"createdAt", createdAt}, {"modeOfPayment", mode},  {"amount", amount}, {"total", amount},
                {"address", nullptr},     {"balance", nullptr},     {"__v", nullptr}};
}

struct Ledger {
    const Shop &shop;
    std::string side; // "sales" or "purchase"

    std::string partySide() const { return side == "sales" ? "sale" : "purchase"; }
    std::string orderPath() const { return side == "sales" ? "salesOrder" : "purchaseOrder"; }

    Json entries(const std::string &partyId) const
    {
        return bodyOf(shop.get("/" + side + "/credit-history/" + shop::segment(partyId)))["data"];
    }
    Json party(const std::string &partyId) const
    {
        return bodyOf(shop.get("/party/" + partySide() + "/credit/" + shop::segment(partyId)))["data"];
    }
    std::string balance(const std::string &partyId) const { return party(partyId)["balance"].dump(); }
    Json add(const std::string &partyId, const char *mode, double amount,
             const Json &createdAt = "2024-03-05T10:00:00.000") const
    {
        return shop.created("/" + side + "/credit-history/" + shop::segment(partyId),
                            entryBody(partyId, mode, amount, createdAt), "entry");
    }
    httplib::Result change(const std::string &entryId, const Json &body) const
    {
        return shop.put("/upd/" + orderPath() + "/" + shop::segment(entryId), body);
    }
    httplib::Result remove(const std::string &entryId) const
    {
        return shop.del("/" + orderPath() + "/" + shop::segment(entryId));
    }
};

} // namespace

class TestLedgerServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The customer ledger: sales paid partly on credit and the manual entries, oldest first; the balance counts
    // the credit payments and manual credit, less what was settled. Manual entries take no invoice number.
    void customerLedger()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const Ledger sales{a, "sales"};
        const auto tea = a.product("Tea", "100");
        const auto asha = a.party("Asha", "customer");
        const auto id = idOf(asha);
        const auto onCredit = a.created("/salesOrder/new",
                                        shop::saleBody({shop::saleLine(tea, 1)}, "1",
                                                       Json::array({{{"mode", "Cash"}, {"amount", 600.0}},
                                                                    {{"mode", "Credit"}, {"amount", 400.0}}}),
                                                       id),
                                        "salesOrder");
        a.created("/salesOrder/new",
                  shop::saleBody({shop::saleLine(tea, 1)}, "2",
                                 Json::array({{{"mode", "Cash"}, {"amount", 118.0}}}), id),
                  "salesOrder");
        QCOMPARE(sales.balance(id), std::string("400"));

        const auto settled = sales.add(id, "Settle", 250, "2024-03-05T11:00:00.000");
        const auto credited = sales.add(id, "Credit", 99.75, "2024-03-05 12:30");
        QCOMPARE(settled["orderItems"].dump(), std::string("[]"));
        QCOMPARE(settled["modeOfPayment"].dump(), std::string(R"([{"mode":"Settle","amount":250}])"));
        QCOMPARE(settled["total"].dump(), std::string("250"));
        // the time comes back exactly as sent
        QCOMPARE(settled["createdAt"].get<std::string>(), std::string("2024-03-05T11:00:00.000"));
        QCOMPARE(credited["createdAt"].get<std::string>(), std::string("2024-03-05 12:30"));

        const auto entries = sales.entries(id);
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(idOf(entries[0]), idOf(onCredit));
        QCOMPARE(entries[0]["orderItems"].size(), std::size_t(1));
        QCOMPARE(entries[0]["invoiceNum"].get<std::string>(), std::string("1"));
        QCOMPARE(idOf(entries[1]), idOf(settled));
        QCOMPARE(idOf(entries[2]), idOf(credited));
        QCOMPARE(sales.balance(id), std::string("249.75"));
        const auto party = sales.party(id);
        QCOMPARE(party["name"].get<std::string>(), std::string("Asha"));
        QVERIFY(party["createdAt"].is_string());
        // the party list shows the same balance
        QCOMPARE(bodyOf(a.get("/party/sale/credit"))["data"][0]["balance"].dump(), std::string("249.75"));

        // counted, looked up and numbered: only the two sales
        QCOMPARE(bodyOf(a.get("/salesNum"))["numSales"].dump(), std::string("2"));
        QCOMPARE(a.get("/salesOrder/3")->status, 404);
        // the supplier side of the same party has nothing of this
        const Ledger purchases{a, "purchase"};
        QCOMPARE(purchases.entries(id).size(), std::size_t(0));
        QCOMPARE(purchases.balance(id), std::string("0"));
    }

    // The supplier ledger: purchases with a credit payment and the supplier side's own manual entries.
    void supplierLedger()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const Ledger purchases{a, "purchase"};
        const auto tea = a.product("Tea", "100");
        const auto id = idOf(a.party("Rajan", "supplier"));
        a.created("/purchaseOrder/new",
                  shop::purchaseBody({shop::purchaseLine(tea, 1)}, "P1",
                                     Json::array({{{"mode", "Credit"}, {"amount", 59.0}}}), id),
                  "purchaseOrder");
        const auto given = purchases.add(id, "Settle", 100);
        QCOMPARE(purchases.entries(id).size(), std::size_t(2));
        QCOMPARE(purchases.balance(id), std::string("-41"));
        QCOMPARE(bodyOf(a.get("/party/purchase/credit"))["data"][0]["balance"].dump(), std::string("-41"));
        QCOMPARE(bodyOf(a.get("/purchasesNum"))["numPurchases"].dump(), std::string("1"));
        // a supplier entry is not reached through the customer paths
        const Ledger sales{a, "sales"};
        QCOMPARE(sales.change(idOf(given), Json{{"total", 5}})->status, 404);
        QCOMPARE(sales.remove(idOf(given))->status, 404);
        QCOMPARE(purchases.entries(id).size(), std::size_t(2));
    }

    // A change sets the total and the payment's amount together; a deletion removes the entry and its amount.
    void changeAndDelete()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const Ledger sales{a, "sales"};
        const auto id = idOf(a.party("Asha", "customer"));
        const auto entry = sales.add(id, "Credit", 500);
        const auto r = sales.change(idOf(entry), Json{{"total", 750.5}});
        QCOMPARE(r->status, 200);
        const auto changed = sales.entries(id)[0];
        QCOMPARE(changed["total"].dump(), std::string("750.5"));
        QCOMPARE(changed["modeOfPayment"][0]["amount"].dump(), std::string("750.5"));
        QCOMPARE(changed["createdAt"].dump(), entry["createdAt"].dump());
        QCOMPARE(sales.balance(id), std::string("750.5"));

        QCOMPARE(sales.remove(idOf(entry))->status, 200);
        QCOMPARE(sales.entries(id).size(), std::size_t(0));
        QCOMPARE(sales.balance(id), std::string("0"));
        QCOMPARE(sales.remove(idOf(entry))->status, 404);
        QCOMPARE(sales.change(idOf(entry), Json{{"total", 1}})->status, 404);
    }

    // A stored sale or purchase on the entry paths is refused: its invoice number is counted, and a deleted
    // one would see its number given twice.
    void realOrdersStay()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto tea = a.product("Tea", "100");
        const auto asha = idOf(a.party("Asha", "customer"));
        const auto rajan = idOf(a.party("Rajan", "supplier"));
        const auto sale = a.created("/salesOrder/new",
                                    shop::saleBody({shop::saleLine(tea, 1)}, "1",
                                                   Json::array({{{"mode", "Credit"}, {"amount", 118.0}}}),
                                                   asha),
                                    "salesOrder");
        const auto purchase = a.created(
            "/purchaseOrder/new",
            shop::purchaseBody({shop::purchaseLine(tea, 1)}, "P1",
                               Json::array({{{"mode", "Credit"}, {"amount", 59.0}}}), rajan),
            "purchaseOrder");
        const Ledger sales{a, "sales"};
        const Ledger purchases{a, "purchase"};
        for (const auto &r :
             {sales.remove(idOf(sale)), sales.change(idOf(sale), Json{{"total", 1}}),
              purchases.remove(idOf(purchase)), purchases.change(idOf(purchase), Json{{"total", 1}}),
              purchases.remove(idOf(sale))}) {
            QVERIFY(r);
            QCOMPARE(r->status, 400);
            QVERIFY(shop::hasMessage(r));
        }
        QCOMPARE(bodyOf(a.get("/salesNum"))["numSales"].dump(), std::string("1"));
        QCOMPARE(bodyOf(a.get("/salesOrder/1"))["salesOrder"]["total"].dump(), std::string("118"));
        QCOMPARE(sales.balance(asha), std::string("118"));
        QCOMPARE(purchases.balance(rajan), std::string("59"));
    }

    void refusedEntries_data()
    {
        QTest::addColumn<std::string>("key");
        QTest::addColumn<std::string>("value");
        QTest::newRow("amount as text") << std::string("amount") << std::string(R"("500")");
        QTest::newRow("amount of letters") << std::string("amount") << std::string(R"("abc")");
        QTest::newRow("amount 0") << std::string("amount") << std::string("0");
        QTest::newRow("negative amount") << std::string("amount") << std::string("-5");
        QTest::newRow("no amount or total") << std::string("both") << std::string("null");
        QTest::newRow("amount and total differ") << std::string("total") << std::string("600");
        QTest::newRow("unknown mode") << std::string("modeOfPayment") << std::string(R"("Cash")");
        QTest::newRow("no mode") << std::string("modeOfPayment") << std::string("null");
        QTest::newRow("time of words") << std::string("createdAt") << std::string(R"("yesterday")");
        QTest::newRow("no such day") << std::string("createdAt") << std::string(R"("2023-02-29T10:00:00")");
        QTest::newRow("no such hour") << std::string("createdAt") << std::string(R"("2024-03-05T24:00:00")");
        QTest::newRow("time not a text") << std::string("createdAt") << std::string("1709632800000");
    }
    void refusedEntries()
    {
        QFETCH(std::string, key);
        QFETCH(std::string, value);
        TestServer s;
        Shop a(s, "a@shop.in");
        const Ledger sales{a, "sales"};
        const auto id = idOf(a.party("Asha", "customer"));
        auto body = entryBody(id, "Credit", 500);
        if (key == "both")
            body["amount"] = body["total"] = nullptr;
        else
            body[key] = Json::parse(value);
        const auto r = a.post("/sales/credit-history/" + id, body);
        QCOMPARE(r->status, 400);
        QVERIFY(shop::hasMessage(r));
        QCOMPARE(sales.entries(id).size(), std::size_t(0));
        QCOMPARE(sales.balance(id), std::string("0"));
    }

    void refusedChanges_data()
    {
        QTest::addColumn<std::string>("body");
        QTest::newRow("total as text") << std::string(R"({"total":"750"})");
        QTest::newRow("total 0") << std::string(R"({"total":0})");
        QTest::newRow("negative total") << std::string(R"({"total":-1})");
        QTest::newRow("no total") << std::string(R"({"amount":750})");
        QTest::newRow("not an object") << std::string("[750]");
    }
    void refusedChanges()
    {
        QFETCH(std::string, body);
        TestServer s;
        Shop a(s, "a@shop.in");
        const Ledger sales{a, "sales"};
        const auto id = idOf(a.party("Asha", "customer"));
        const auto entry = sales.add(id, "Credit", 500);
        const auto r = s.client()->Put(("/api/v1/upd/salesOrder/" + idOf(entry)).c_str(), withToken(a.token),
                                       body, "application/json");
        QCOMPARE(r->status, 400);
        QVERIFY(shop::hasMessage(r));
        QCOMPARE(sales.balance(id), std::string("500"));
    }

    // Another shop's party and entries answer 404 on every path; nothing of them changes.
    void otherShops()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        Shop b(s, "b@shop.in");
        const Ledger mine{a, "sales"};
        const Ledger theirs{b, "sales"};
        const auto id = idOf(a.party("Asha", "customer"));
        const auto entry = mine.add(id, "Credit", 500);
        const auto path = shop::segment(id);
        for (const auto &r :
             {b.get("/sales/credit-history/" + path), b.get("/party/sale/credit/" + path),
              b.get("/purchase/credit-history/" + path), b.get("/party/purchase/credit/" + path),
              b.post("/sales/credit-history/" + path, entryBody(id, "Settle", 500)),
              theirs.change(idOf(entry), Json{{"total", 1}}), theirs.remove(idOf(entry))}) {
            QVERIFY(r);
            QCOMPARE(r->status, 404);
            QVERIFY(shop::hasMessage(r));
        }
        QCOMPARE(mine.entries(id).size(), std::size_t(1));
        QCOMPARE(mine.balance(id), std::string("500"));
        QCOMPARE(s.client()->Get(("/api/v1/sales/credit-history/" + path).c_str())->status, 401);
    }
};

QTEST_GUILESS_MAIN(TestLedgerServer)
#include "tst_ledger_server.moc"
