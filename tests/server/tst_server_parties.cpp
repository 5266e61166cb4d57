// Parties against the real server on loopback: writing and soft deletion, the type-ahead search, the credit
// lists with their balances, refused bodies and other shops.

#include "shop_client.h"

#include <QTest>

using shop::Json;
using shop::Shop;

// Lets the data-driven tests hold std::string and vectors of names in QTest columns.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// A valid party body. The empty id is what a new party sends, and updates set it to the record id.
Json partyBody(const std::string &name, const std::string &type)
{
    return Json{
        {"name", name}, {"id", ""}, {"type", type}, {"phoneNumber", "9876543210"}, {"address", "Indore"}};
}

// Collects names in reply order, so comparisons check the order as well as the members.
std::vector<std::string> names(const Json &list)
{
    std::vector<std::string> out;
    for (const auto &p : list)
        out.push_back(p["name"].get<std::string>());
    return out;
}

// Runs the search with the text passed through shop::segment. The limit defaults to 10.
Json search(const Shop &s, const std::string &text, const std::string &type, int limit = 10)
{
    return bodyOf(s.get("/party/search?searchQuery=" + shop::segment(text) + "&limit=" + std::to_string(limit)
                        + "&type=" + type))["allParty"];
}

// side is "sale" for the customer list and "purchase" for the supplier list.
Json credit(const Shop &s, const std::string &side)
{
    return bodyOf(s.get("/party/" + side + "/credit"))["data"];
}

} // namespace

class TestServerParties : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Creates a party, updates it, uses it in a sale, then soft-deletes it.
    void writeAndDelete()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto party = a.created("/party/new", partyBody("Asha Traders", "customer"), "party");
        const auto id = party["_id"].get<std::string>();
        QCOMPARE(party["name"].get<std::string>(), std::string("Asha Traders"));
        QCOMPARE(party["type"].get<std::string>(), std::string("customer"));
        QCOMPARE(party["phoneNumber"].get<std::string>(), std::string("9876543210"));
        QCOMPARE(party["address"].get<std::string>(), std::string("Indore"));
        QVERIFY(party["createdAt"].is_string());
        // __v starts at 0, and the update below raises it to 1.
        QCOMPARE(party["__v"].dump(), std::string("0"));

        auto changed = partyBody("Asha & Sons", "customer");
        changed["id"] = id;
        // An empty phone number is accepted and stored as empty.
        changed["phoneNumber"] = "";
        const auto r = a.put("/update/party/" + id, changed);
        QCOMPARE(r->status, 200);
        // "sons" finds "Asha & Sons", so the search ignores case and matches inside the name.
        const auto found = search(a, "sons", "customer");
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0]["phoneNumber"].get<std::string>(), std::string());
        QCOMPARE(found[0]["__v"].dump(), std::string("1"));
        // The update keeps the original createdAt.
        QCOMPARE(found[0]["createdAt"].dump(), party["createdAt"].dump());

        // a sale of the party embeds it; after deletion the sale still does, while lists and search skip it
        const auto tea = a.product("Tea", "10");
        a.created("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "1", Json::array(), id),
                  "salesOrder");
        // The sale was made after the rename, so after deletion it still embeds "Asha & Sons".
        QCOMPARE(a.del("/del/party/" + id)->status, 200);
        QCOMPARE(search(a, "asha", "customer").size(), std::size_t(0));
        QCOMPARE(credit(a, "sale").size(), std::size_t(0));
        QCOMPARE(bodyOf(a.get("/salesOrder/1"))["salesOrder"]["party"]["name"].get<std::string>(),
                 std::string("Asha & Sons"));
        // a deleted party is gone for writing and for new orders
        QCOMPARE(a.del("/del/party/" + id)->status, 404);
        // Updating a deleted party, or selling to it, gets 404, as the second delete does.
        QCOMPARE(a.put("/update/party/" + id, changed)->status, 404);
        QCOMPARE(a.post("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "2", Json::array(), id))
                     ->status,
                 404);
    }

    // Each row gives a search text, a party type, a limit and the expected names in order.
    void searches_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::string>("type");
        QTest::addColumn<int>("limit");
        QTest::addColumn<std::vector<std::string>>("found");
        // "RA" matches three customers, listed by name regardless of case.
        QTest::newRow("any case, part of the name, by name")
            << std::string("RA") << std::string("customer") << 10
            << std::vector<std::string>{"Asha Rao", "Prakash", "ravi kumar"};
        QTest::newRow("by type") << std::string("ra") << std::string("supplier") << 10
                                 << std::vector<std::string>{"Rajan Agencies"};
        // Five customers contain "a". In name order the first two are a_b Mart and Asha Rao, since
        // '_' sorts before letters.
        QTest::newRow("at most the limit") << std::string("a") << std::string("customer") << 2
                                           << std::vector<std::string>{"a_b Mart", "Asha Rao"};
        // If % were a wildcard, "500 Off Store" would match as well, and it must not.
        QTest::newRow("percent matches itself") << std::string("50%") << std::string("customer") << 10
                                                << std::vector<std::string>{"50% Off Store"};
        // Likewise, "axb Mart" would match if the underscore were a wildcard.
        QTest::newRow("underscore matches itself")
            << std::string("a_b") << std::string("customer") << 10 << std::vector<std::string>{"a_b Mart"};
        // Empty text returns every party of the type, up to the limit.
        QTest::newRow("empty text finds all of the type")
            << std::string("") << std::string("supplier") << 10 << std::vector<std::string>{"Rajan Agencies"};
        QTest::newRow("nothing") << std::string("zz") << std::string("customer") << 10
                                 << std::vector<std::string>{};
    }
    void searches()
    {
        QFETCH(std::string, text);
        QFETCH(std::string, type);
        QFETCH(int, limit);
        QFETCH(std::vector<std::string>, found);
        TestServer s;
        Shop a(s, "a@shop.in");
        // "500 Off Store" and "axb Mart" match no row and serve only as decoys for the wildcard
        // rows.
        for (const auto &[name, kind] :
             std::vector<std::pair<std::string, std::string>>{{"ravi kumar", "customer"},
                                                              {"Prakash", "customer"},
                                                              {"Rajan Agencies", "supplier"},
                                                              {"Asha Rao", "customer"},
                                                              {"50% Off Store", "customer"},
                                                              {"a_b Mart", "customer"},
                                                              {"axb Mart", "customer"},
                                                              {"500 Off Store", "customer"}})
            a.party(name, kind);
        QCOMPARE(names(search(a, text, type, limit)), found);
    }

    // A customer's balance is the sum of the Credit payments on its sales. Cash does not count,
    // and parties with no sales are still listed.
    void creditBalances()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto tea = a.product("Tea", "100");
        const auto asha = a.party("Asha", "customer");
        const auto ravi = a.party("Ravi", "customer");
        const auto rajan = a.party("Rajan", "supplier");
        a.created("/salesOrder/new",
                  shop::saleBody({shop::saleLine(tea, 1)}, "1",
                                 Json::array({{{"mode", "Cash"}, {"amount", 20.0}},
                                              {{"mode", "Credit"}, {"amount", 98.0}}}),
                                 asha["_id"]),
                  "salesOrder");
        // Asha's balance is 98 + 52.50 = 150.5: the text amount is summed as a number and the Cash
        // 20 is left out.
        a.created("/salesOrder/new",
                  shop::saleBody({shop::saleLine(tea, 1)}, "2",
                                 Json::array({{{"mode", "Credit"}, {"amount", "52.50"}}}), asha["_id"]),
                  "salesOrder");
        // a purchase on credit from a customer's id counts for neither list's customer side
        a.created("/purchaseOrder/new",
                  shop::purchaseBody({shop::purchaseLine(tea, 1)}, "P1",
                                     Json::array({{{"mode", "Credit"}, {"amount", 59.0}}}), rajan["_id"]),
                  "purchaseOrder");

        const auto customers = credit(a, "sale");
        // Ravi has no sales, yet he appears after Asha with a balance of 0.
        QCOMPARE(names(customers), (std::vector<std::string>{"Asha", "Ravi"}));
        QCOMPARE(customers[0]["balance"].dump(), std::string("150.5"));
        QCOMPARE(customers[1]["balance"].dump(), std::string("0"));
        const auto suppliers = credit(a, "purchase");
        QCOMPARE(names(suppliers), (std::vector<std::string>{"Rajan"}));
        // The supplier list holds only Rajan, with his 59 purchase on credit.
        QCOMPARE(suppliers[0]["balance"].dump(), std::string("59"));
        QCOMPARE(suppliers[0]["_id"].dump(), rajan["_id"].dump());
        // ravi is created only so that he appears in the customer list.
        Q_UNUSED(ravi);
    }

    // Each row replaces one key of a valid party body.
    void refusedBodies_data()
    {
        QTest::addColumn<std::string>("key");
        QTest::addColumn<std::string>("value");
        QTest::newRow("no name") << std::string("name") << std::string("null");
        QTest::newRow("blank name") << std::string("name") << std::string("\"  \"");
        QTest::newRow("unknown type") << std::string("type") << std::string("\"vendor\"");
        QTest::newRow("no type") << std::string("type") << std::string("null");
        QTest::newRow("address not a text") << std::string("address") << std::string("[1]");
    }
    // Each bad body is refused both on create and on update of an existing party.
    void refusedBodies()
    {
        QFETCH(std::string, key);
        QFETCH(std::string, value);
        TestServer s;
        Shop a(s, "a@shop.in");
        auto body = partyBody("Asha", "customer");
        body[key] = Json::parse(value);
        const auto r = a.post("/party/new", body);
        QCOMPARE(r->status, 400);
        QVERIFY(shop::hasMessage(r));
        // Nothing was created, so the customer credit list stays empty.
        QCOMPARE(credit(a, "sale").size(), std::size_t(0));

        const auto party = a.party("Kept", "customer");
        QCOMPARE(a.put("/update/party/" + party["_id"].get<std::string>(), body)->status, 400);
        // The refused update left the party and its name as they were.
        QCOMPARE(names(credit(a, "sale")), std::vector<std::string>{"Kept"});
    }

    // Each query leaves out or breaks one parameter. The type must be customer or supplier, and
    // the limit must be a number other than zero.
    void searchQueries_data()
    {
        QTest::addColumn<std::string>("query");
        QTest::newRow("no type") << std::string("searchQuery=a&limit=10");
        QTest::newRow("unknown type") << std::string("searchQuery=a&limit=10&type=vendor");
        QTest::newRow("limit not a number") << std::string("searchQuery=a&limit=ten&type=customer");
        QTest::newRow("limit zero") << std::string("searchQuery=a&limit=0&type=customer");
    }
    void searchQueries()
    {
        QFETCH(std::string, query);
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto r = a.get("/party/search?" + query);
        QCOMPARE(r->status, 400);
        QVERIFY(shop::hasMessage(r));
    }

    // Shop B can neither change nor delete A's party, and B's search and credit list do not show
    // it.
    void otherShops()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        Shop b(s, "b@shop.in");
        const auto party = a.party("Asha", "customer");
        const auto path = shop::segment(party["_id"].get<std::string>());
        for (const auto &r :
             {b.put("/update/party/" + path, partyBody("Taken", "customer")), b.del("/del/party/" + path)}) {
            QVERIFY(r);
            QCOMPARE(r->status, 404);
            QVERIFY(shop::hasMessage(r));
        }
        QCOMPARE(search(b, "asha", "customer").size(), std::size_t(0));
        QCOMPARE(credit(b, "sale").size(), std::size_t(0));
        // A still finds Asha unchanged after B's attempts.
        QCOMPARE(names(search(a, "asha", "customer")), std::vector<std::string>{"Asha"});
        // A client with no session gets 401 for the credit list.
        QCOMPARE(s.client()->Get("/api/v1/party/sale/credit")->status, 401);
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestServerParties)
#include "tst_server_parties.moc"
