// Sales, purchases, estimates and sale returns against the real server on loopback: what is stored and read
// back, the document counts, stock, duplicate numbers, refused bodies and other shops.

#include "shop_client.h"

#include <QRegularExpression>
#include <QTest>

#include <set>

using shop::Json;
using shop::Shop;

Q_DECLARE_METATYPE(std::string)

class TestServerOrders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Creates a sale of two units with two payments and checks the stored fields. It then reads
    // the sale back by invoice number and creates a second sale that carries a KOT id.
    void saleIsStoredAndReadBack()
    {
        // Each test starts its own server and shops, so counts, invoice numbers and stock begin
        // empty and no test depends on another.
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto tea = a.product("Green Tea", "10");
        // The second payment's amount is a text, to check that amounts are stored in whatever JSON
        // form they arrive in.
        const Json payments = Json::array(
            {{{"mode", "Cash"}, {"amount", 200.0}}, {{"mode", "UPI"}, {"amount", "0"}}});
        const auto sale = a.created("/salesOrder/new",
                                    shop::saleBody({shop::saleLine(tea, 2)}, "1", payments), "salesOrder");

        QVERIFY(!sale.contains("kotId")); // a sale that never was a pending bill
        QCOMPARE(sale["invoiceNum"].get<std::string>(), std::string("1"));
        QCOMPARE(sale["user"]["_id"].get<std::string>(), a.id);
        // Comparing dump() text checks the JSON form as well as the value. Two units at 118 give
        // 236, which must come back as a bare whole number, not as a text or a number with a
        // fraction.
        QCOMPARE(sale["total"].dump(), std::string("236"));
        QCOMPARE(sale["reciverName"].get<std::string>(), std::string("Asha"));
        QCOMPARE(sale["gst"].get<std::string>(), std::string("23AAAAA0000A1Z5"));
        // With no party argument given to saleBody, the stored party is null rather than an
        // embedded record.
        QVERIFY(sale["party"].is_null());
        // createdAt must have exactly three fractional digits and nothing after them, so a
        // trailing zone marker would fail the match.
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")
                    .match(QString::fromStdString(sale["createdAt"].get<std::string>()))
                    .hasMatch());

        // the line keeps its price, quantity and GST texts, with the product embedded
        const auto &line = sale["orderItems"][0];
        // The unit price is 118: a base of 100.00 plus 9.00 CGST and 9.00 SGST, which together
        // equal the 18.00 IGST rate.
        QCOMPARE(line["price"].dump(), std::string("118"));
        QCOMPARE(line["quantity"].dump(), std::string("2"));
        // The three GST values stay quoted texts with two decimals, so dump() includes the quotes.
        // IGST is 18.00 and the other two are 9.00.
        for (const char *key : {"saleCGST", "saleSGST", "saleIGST"})
            QCOMPARE(line[key].dump(),
                     std::string(key == std::string("saleIGST") ? "\"18.00\"" : "\"9.00\""));
        // 118 divided by 1.18 gives the 100.00 base. Like the discount, it is stored as a text.
        QCOMPARE(line["baseSellingPrice"].get<std::string>(), std::string("100.00"));
        QCOMPARE(line["discountAmt"].get<std::string>(), std::string("0"));
        // Comparing dump() of both ids works whatever JSON type the id has.
        QCOMPARE(line["product"]["_id"].dump(), tea["_id"].dump());
        QCOMPARE(line["product"]["name"].get<std::string>(), std::string("Green Tea"));
        // The embedded product is the full record, including its own timestamp, not only its id
        // and name.
        QVERIFY(line["product"]["createdAt"].is_string());

        // every payment has an id of its own; the amounts stay as sent
        QCOMPARE(sale["modeOfPayment"].size(), std::size_t(2));
        // The payments keep the order they were sent in.
        QCOMPARE(sale["modeOfPayment"][0]["mode"].get<std::string>(), std::string("Cash"));
        QCOMPARE(sale["modeOfPayment"][1]["amount"].dump(), std::string("\"0\""));
        // Each payment gets an id made by the server, and the two ids must differ.
        QVERIFY(sale["modeOfPayment"][0]["_id"].is_string());
        QVERIFY(sale["modeOfPayment"][0]["_id"] != sale["modeOfPayment"][1]["_id"]);

        // looked up by its invoice number, it reads the same
        const auto found = bodyOf(a.get("/salesOrder/1"))["salesOrder"];
        // The lookup must return the same JSON text as the creation reply, so field order and
        // number forms must match too.
        QCOMPARE(found.dump(), sale.dump());
        // Only the first sale exists at this point, so the count is 1.
        QCOMPARE(bodyOf(a.get("/salesNum"))["numSales"].dump(), std::string("1"));

        // a sale from a pending bill keeps the bill's KOT id
        const auto fromBill = a.created(
            "/salesOrder/new",
            shop::saleBody({shop::saleLine(tea, 1)}, "2", Json::array(), nullptr, "2024-03-05 14:07:09.120"),
            "salesOrder");
        // The fifth saleBody argument becomes kotId verbatim, space separator included, while the
        // earlier sale has no such key.
        QCOMPARE(fromBill["kotId"].get<std::string>(), std::string("2024-03-05 14:07:09.120"));
    }

    // One row per document type, giving the expected stock of the product and of its component
    // after four units move.
    void stockMoves_data()
    {
        QTest::addColumn<std::string>("kind");
        QTest::addColumn<double>("product");
        QTest::addColumn<double>("component");
        // 10 in stock, the component 20; 4 are moved, the component by 4 x 0.25
        QTest::newRow("sale lowers") << std::string("sale") << 6.0 << 19.0;
        QTest::newRow("purchase raises") << std::string("purchase") << 14.0 << 21.0;
        QTest::newRow("sale return raises") << std::string("saleReturn") << 14.0 << 21.0;
        // An estimate moves no stock. Only converting it into a sale does.
        QTest::newRow("estimate leaves") << std::string("estimate") << 10.0 << 20.0;
        QTest::newRow("converted estimate lowers") << std::string("converted") << 6.0 << 19.0;
    }
    // Builds a product with one component, then posts the document the row names. Any kind other
    // than sale, purchase and saleReturn creates an estimate, and "converted" also turns that
    // estimate into a sale.
    void stockMoves()
    {
        QFETCH(std::string, kind);
        QFETCH(double, product);
        QFETCH(double, component);
        TestServer s;
        Shop a(s, "a@shop.in");
        // The component is created first because the product's component list needs its id.
        const auto leaf = a.product("Leaf", "20");
        // The third argument lists the components: each unit of Tea uses 0.25 of Leaf, linked by
        // inventoryId.
        const auto tea = a.product(
            "Tea", "10",
            Json::array({{{"name", "Leaf"}, {"inventoryId", leaf["_id"]}, {"quantity", "0.25"}}}));
        if (kind == "sale") {
            a.created("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 4)}, "1"), "salesOrder");
        } else if (kind == "purchase") {
            a.created("/purchaseOrder/new", shop::purchaseBody({shop::purchaseLine(tea, 4)}, "P-1"),
                      "purchaseOrder");
        } else if (kind == "saleReturn") {
            // The return names this shop as user and carries a total of 472, which is four units
            // at 118.
            a.created("/salesOrder/return",
                      shop::saleReturnBody({shop::saleReturnLine(tea, 4)}, "050324140709", 472, a.id),
                      "salesReturn");
        } else {
            const auto estimate = a.created("/estimate/new",
                                            shop::estimateBody({shop::saleLine(tea, 4)}, "1"), "estimate");
            // Posting payments, an invoice number and a party to an estimate's record path
            // converts the estimate, and the reply holds a salesOrder.
            if (kind == "converted")
                a.created("/estimate/" + estimate["_id"].get<std::string>(),
                          Json{{"modeOfPayment", Json::array()}, {"invoiceNum", "1"}, {"party", nullptr}},
                          "salesOrder");
        }
        // a.stock gives a double, so these rows compare numbers, unlike the text comparison in
        // fractionalStockMoves.
        QCOMPARE(a.stock(tea), product);
        QCOMPARE(a.stock(leaf), component);
    }

    // Sales of fractions leave the stock at four decimals, and a whole stock is written whole.
    void fractionalStockMoves_data()
    {
        // The stock is a text because a.product takes it as one.
        QTest::addColumn<std::string>("stock");
        QTest::addColumn<QList<double>>("sales");
        QTest::addColumn<std::string>("product");   // the quantity as the reply writes it
        QTest::addColumn<std::string>("component"); // 1 in stock, 0.2 of it per product
        // Tea goes 2 − 0.8 − 0.8 = 0.4, and Leaf goes 1 − 1.6 × 0.2 = 0.68. Comparing texts
        // catches any stray trailing digits.
        QTest::newRow("two sales of 0.8 from 2")
            << std::string("2") << QList<double>{0.8, 0.8} << std::string("0.4") << std::string("0.68");
        // Tea goes 1 − 0.3 = 0.7, and Leaf goes 1 − 0.3 × 0.2 = 0.94.
        QTest::newRow("three of 0.1 from 1")
            << std::string("1") << QList<double>{0.1, 0.1, 0.1} << std::string("0.7") << std::string("0.94");
        // Tea goes 3 − 1.0 = 2 and must read "2" with no fraction. Leaf goes 1 − 0.2 = 0.8.
        QTest::newRow("back to a whole number")
            << std::string("3") << QList<double>{0.1, 0.1, 0.8} << std::string("2") << std::string("0.8");
        // A single whole sale: Tea goes 5 − 3 = 2, and Leaf goes 1 − 3 × 0.2 = 0.4.
        QTest::newRow("one sale of 3")
            << std::string("5") << QList<double>{3} << std::string("2") << std::string("0.4");
    }
    void fractionalStockMoves()
    {
        QFETCH(std::string, stock);
        QFETCH(QList<double>, sales);
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto leaf = a.product("Leaf", "1");
        const auto tea = a.product(
            "Tea", stock,
            Json::array({{{"name", "Leaf"}, {"inventoryId", leaf["_id"]}, {"quantity", "0.2"}}}));
        // Invoice numbers count up from 1, so each sale has its own number and none is refused as
        // a duplicate.
        int invoice = 0;
        for (const double quantity : sales)
            a.created("/salesOrder/new",
                      shop::saleBody({shop::saleLine(tea, quantity)}, std::to_string(++invoice)),
                      "salesOrder");
        // Reads the inventory record directly and takes dump() of its quantity, so the JSON text
        // itself is compared with the row.
        const auto quantityText = [&](const Json &product) {
            return bodyOf(a.get("/inventory/"
                                + shop::segment(product["_id"].get<std::string>())))["inventory"]["quantity"]
                .dump();
        };
        // QTEST fetches the named column of the current row and compares it with the first
        // argument.
        QTEST(quantityText(tea), "product");
        QTEST(quantityText(leaf), "component");
    }

    // Checks that each count endpoint counts only its own document type. The setup makes two
    // sales, one purchase and one estimate, then converts the estimate into a third sale.
    void countsPerDocumentType()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto tea = a.product("Tea", "100");
        a.created("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "1"), "salesOrder");
        a.created("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "2"), "salesOrder");
        a.created("/purchaseOrder/new", shop::purchaseBody({shop::purchaseLine(tea, 1)}, "1"),
                  "purchaseOrder");
        const auto estimate = a.created("/estimate/new", shop::estimateBody({shop::saleLine(tea, 1)}, "1"),
                                        "estimate");
        // a converted estimate is a sale; the estimate stays counted
        a.created("/estimate/" + estimate["_id"].get<std::string>(),
                  Json{{"modeOfPayment", Json::array()}, {"invoiceNum", "3"}, {"party", nullptr}},
                  "salesOrder");

        // Two direct sales plus one converted estimate give 3.
        QCOMPARE(bodyOf(a.get("/salesNum"))["numSales"].dump(), std::string("3"));
        QCOMPARE(bodyOf(a.get("/purchasesNum"))["numPurchases"].dump(), std::string("1"));
        QCOMPARE(bodyOf(a.get("/estimatesNum"))["numEstimates"].dump(), std::string("1"));

        // a refused sale is not counted
        QCOMPARE(a.post("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "3"))->status, 409);
        // Invoice 3 already belongs to the converted estimate's sale, which is why the post above
        // gets 409.
        QCOMPARE(bodyOf(a.get("/salesNum"))["numSales"].dump(), std::string("3"));
    }

    // Numbers must be unique within one shop and one document type. A refused document must leave
    // stock and the stored original untouched.
    void duplicateNumbers()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        Shop b(s, "b@shop.in");
        const auto tea = a.product("Tea", "10");
        a.created("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "7"), "salesOrder");

        // This reuses number 7 with quantity 5. Had it gone through, stock would fall to 4 and the
        // stored line would read 5.
        const auto again = a.post("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 5)}, "7"));
        QCOMPARE(again->status, 409);
        QVERIFY(shop::hasMessage(again));
        // Only the first sale's unit is gone: 10 − 1.
        QCOMPARE(a.stock(tea), 9.0); // the refused sale moved nothing
        QCOMPARE(bodyOf(a.get("/salesOrder/7"))["salesOrder"]["orderItems"][0]["quantity"].dump(),
                 std::string("1"));

        // numbers are per document type and per shop
        a.created("/purchaseOrder/new", shop::purchaseBody({shop::purchaseLine(tea, 1)}, "7"),
                  "purchaseOrder");
        // Shop B sells under number 7 too, using its own product, because A's product is refused
        // for B, as otherShops checks.
        const auto bTea = b.product("Tea", "10");
        b.created("/salesOrder/new", shop::saleBody({shop::saleLine(bTea, 1)}, "7"), "salesOrder");

        // e1 is kept so it can later be renumbered onto the second estimate's number.
        const auto e1 = a.created("/estimate/new", shop::estimateBody({shop::saleLine(tea, 1)}, "1"),
                                  "estimate");
        a.created("/estimate/new", shop::estimateBody({shop::saleLine(tea, 1)}, "2"), "estimate");
        // A second estimate numbered 2 is refused, just as a duplicate sale is.
        QCOMPARE(a.post("/estimate/new", shop::estimateBody({shop::saleLine(tea, 1)}, "2"))->status, 409);
        // an estimate renumbered onto another's number is refused
        QCOMPARE(a.put("/estimate/" + e1["_id"].get<std::string>(),
                       shop::estimateBody({shop::saleLine(tea, 1)}, "2"))
                     ->status,
                 409);
    }

    // Updates an estimate, finds it by number and converts it into a sale. It then shows that a
    // second conversion is refused without moving stock.
    void estimateUpdateLookupAndConversion()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto tea = a.product("Tea", "10");
        const auto rusk = a.product("Rusk", "10");
        const auto customer = a.party("Asha", "customer");
        // The estimate starts with one line, which the update below replaces.
        const auto estimate = a.created("/estimate/new", shop::estimateBody({shop::saleLine(tea, 1)}, "4"),
                                        "estimate");
        const auto id = estimate["_id"].get<std::string>();
        QCOMPARE(estimate["estimateNum"].get<std::string>(), std::string("4"));

        // the update replaces the lines and bill-to texts; addressed by record id, found by number
        auto update = shop::estimateBody({shop::saleLine(rusk, 2), shop::saleLine(tea, 3)}, "4");
        // The update also changes the bill-to name, to check that texts are replaced, not only the
        // lines.
        update["reciverName"] = "Ravi";
        // The PUT addresses the record id, while the GET below addresses estimate number 4.
        const auto r = a.put("/estimate/" + id, update);
        QCOMPARE(r->status, 200);
        const auto stored = bodyOf(a.get("/estimate/4"))["estimate"];
        QCOMPARE(stored["_id"].get<std::string>(), id);
        QCOMPARE(stored["reciverName"].get<std::string>(), std::string("Ravi"));
        QCOMPARE(stored["orderItems"].size(), std::size_t(2));
        // The lines keep the body's order, so Rusk comes first.
        QCOMPARE(stored["orderItems"][0]["product"]["name"].get<std::string>(), std::string("Rusk"));
        QCOMPARE(a.get("/estimate/" + id)->status, 404); // a record id is no estimate number

        // 590 is the whole estimate at 118 a unit: 2 Rusk plus 3 Tea gives 5 × 118.
        const Json conversion = {{"modeOfPayment", Json::array({{{"mode", "Credit"}, {"amount", 590.0}}})},
                                 {"invoiceNum", "12"},
                                 {"party", customer["_id"]}};
        // The sale takes its lines and bill-to name from the stored estimate, and its invoice
        // number, payments and party from this body.
        const auto sale = a.created("/estimate/" + id, conversion, "salesOrder");
        QCOMPARE(sale["invoiceNum"].get<std::string>(), std::string("12"));
        QCOMPARE(sale["reciverName"].get<std::string>(), std::string("Ravi"));
        QCOMPARE(sale["party"]["name"].get<std::string>(), std::string("Asha"));
        QCOMPARE(sale["total"].dump(), std::string("590"));
        QCOMPARE(sale["orderItems"][1]["quantity"].dump(), std::string("3"));
        // Conversion moves stock like a sale: Rusk goes 10 − 2 and Tea goes 10 − 3.
        QCOMPARE(a.stock(rusk), 8.0);
        QCOMPARE(a.stock(tea), 7.0);
        // The converted sale is found by its invoice number like any other sale.
        QCOMPARE(bodyOf(a.get("/salesOrder/12"))["salesOrder"]["_id"].dump(), sale["_id"].dump());

        // converting it again would sell the same goods twice
        auto twice = conversion;
        // A fresh invoice number is used, so the 409 can only come from the estimate already being
        // converted.
        twice["invoiceNum"] = "13";
        const auto refused = a.post("/estimate/" + id, twice);
        QCOMPARE(refused->status, 409);
        QVERIFY(shop::hasMessage(refused));
        // Stock stays at 7 and sale 13 does not exist, so the refusal moved nothing.
        QCOMPARE(a.stock(tea), 7.0);
        QCOMPARE(a.get("/salesOrder/13")->status, 404);
    }

    // A sale return belongs to the session's shop, whatever user id its body names.
    void saleReturnBelongsToTheSession()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        Shop b(s, "b@shop.in");
        const auto tea = a.product("Tea", "10");
        // the body names shop B as its user; the return is A's all the same
        const auto stored = a.created(
            "/salesOrder/return",
            shop::saleReturnBody({shop::saleReturnLine(tea, 1)}, "050324140709", 1180, b.id), "salesReturn");
        QCOMPARE(stored["user"]["_id"].get<std::string>(), a.id);
        // The total is stored as sent and comes back as a whole number.
        QCOMPARE(stored["total"].dump(), std::string("1180"));
        QCOMPARE(stored["orderItems"][0]["_id"].get<std::string>(), std::string("657442744ee866a10928da95"));
        // A return adds stock: 10 + 1.
        QCOMPARE(a.stock(tea), 11.0);
    }

    // Each row gives a path, one body key, and the JSON text that replaces that key's value in an
    // otherwise valid body.
    void refusedBodies_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<std::string>("key");
        QTest::addColumn<std::string>("value");
        // The JSON text "null" sets the key to null; it does not remove the key.
        QTest::newRow("no lines") << std::string("/salesOrder/new") << std::string("orderItems")
                                  << std::string("null");
        QTest::newRow("empty lines") << std::string("/salesOrder/new") << std::string("orderItems")
                                     << std::string("[]");
        QTest::newRow("line not an object")
            << std::string("/salesOrder/new") << std::string("orderItems") << std::string("[\"x\"]");
        // A text that only starts with digits is refused outright.
        QTest::newRow("price not a number")
            << std::string("/salesOrder/new") << std::string("orderItems")
            << std::string(R"([{"price": "12a", "quantity": 1, "product": null}])");
        QTest::newRow("quantity not a number")
            << std::string("/purchaseOrder/new") << std::string("orderItems")
            << std::string(R"([{"price": 1, "quantity": "", "product": null}])");
        // A product must be given as an id, and a bare number is refused.
        QTest::newRow("product not an id") << std::string("/purchaseOrder/new") << std::string("orderItems")
                                           << std::string(R"([{"price": 1, "quantity": 1, "product": 5}])");
        QTest::newRow("payment amount not a number")
            << std::string("/salesOrder/new") << std::string("modeOfPayment")
            << std::string(R"([{"mode": "Cash", "amount": "ten"}])");
        // An object in place of the payment list is refused.
        QTest::newRow("payments not a list")
            << std::string("/purchaseOrder/new") << std::string("modeOfPayment")
            << std::string(R"({"mode": "Cash"})");
        QTest::newRow("no invoice number")
            << std::string("/salesOrder/new") << std::string("invoiceNum") << std::string("null");
        // An empty invoice number counts as missing.
        QTest::newRow("empty invoice number")
            << std::string("/purchaseOrder/new") << std::string("invoiceNum") << std::string("\"\"");
        QTest::newRow("party not an id")
            << std::string("/salesOrder/new") << std::string("party") << std::string("{\"name\": \"x\"}");
        QTest::newRow("return total not a number")
            << std::string("/salesOrder/return") << std::string("total") << std::string("\"abc\"");
        QTest::newRow("estimate without number")
            << std::string("/estimate/new") << std::string("estimateNum") << std::string("\"\"");
    }
    void refusedBodies()
    {
        QFETCH(std::string, path);
        QFETCH(std::string, key);
        QFETCH(std::string, value);
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto tea = a.product("Tea", "10");
        // Picks a valid body for the path. Any path other than the first three falls through to a
        // sale return with a total of 118 for one unit.
        Json body = path == "/salesOrder/new"      ? shop::saleBody({shop::saleLine(tea, 1)}, "1")
                    : path == "/purchaseOrder/new" ? shop::purchaseBody({shop::purchaseLine(tea, 1)}, "1")
                    : path == "/estimate/new"
                        ? shop::estimateBody({shop::saleLine(tea, 1)}, "1")
                        : shop::saleReturnBody({shop::saleReturnLine(tea, 1)}, "1", 118, a.id);
        // Json::parse turns the row's text into JSON, so "null" becomes null and "\"\"" becomes an
        // empty string.
        body[key] = Json::parse(value);
        const auto r = a.post(path, body);
        // An absent reply fails here instead of being dereferenced at r->status.
        QVERIFY(r);
        QCOMPARE(r->status, 400);
        QVERIFY(shop::hasMessage(r));
        // The refused post must move no stock and add no sale or purchase.
        QCOMPARE(a.stock(tea), 10.0);
        QCOMPARE(bodyOf(a.get("/salesNum"))["numSales"].dump(), std::string("0"));
        QCOMPARE(bodyOf(a.get("/purchasesNum"))["numPurchases"].dump(), std::string("0"));
    }

    // Shop B reaches none of A's sales, estimates, products or parties, and every attempt leaves
    // A's data unchanged.
    void otherShops()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        Shop b(s, "b@shop.in");
        const auto tea = a.product("Tea", "10");
        const auto customer = a.party("Asha", "customer");
        a.created("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 1)}, "1"), "salesOrder");
        const auto estimate = a.created("/estimate/new", shop::estimateBody({shop::saleLine(tea, 1)}, "1"),
                                        "estimate");
        // The record-id path of A's estimate, used by B's update and conversion attempts below.
        const auto estimatePath = "/estimate/" + estimate["_id"].get<std::string>();

        // All of these requests are sent while the list is built, before the loop checks any
        // reply.
        for (const auto &r :
             {b.get("/salesOrder/1"), b.get("/estimate/1"),
              b.put(estimatePath, shop::estimateBody({shop::saleLine(tea, 5)}, "9")),
              b.post(estimatePath, Json{{"modeOfPayment", nullptr}, {"invoiceNum", "1"}, {"party", nullptr}}),
              // B's orders cannot name A's product or party
              b.post("/salesOrder/new", shop::saleBody({shop::saleLine(tea, 3)}, "1")),
              b.post("/purchaseOrder/new", shop::purchaseBody({shop::purchaseLine(tea, 3)}, "1")),
              b.post("/estimate/new", shop::estimateBody({shop::saleLine(tea, 3)}, "1"))}) {
            QVERIFY(r);
            QCOMPARE(r->status, 404);
            QVERIFY(shop::hasMessage(r));
        }
        const auto bTea = b.product("Tea", "10");
        // The product here is B's own and only the party is A's, so this 404 comes from the party
        // alone.
        const auto withAsParty = b.post("/salesOrder/new", shop::saleBody({shop::saleLine(bTea, 1)}, "1",
                                                                          Json::array(), customer["_id"]));
        QCOMPARE(withAsParty->status, 404);

        // A's stock shows only A's own sale, 10 − 1, and B's attempts with 3 and 5 units moved
        // nothing.
        QCOMPARE(a.stock(tea), 9.0);
        QCOMPARE(b.stock(bTea), 10.0);
        // B's update to quantity 5 did not reach A's estimate.
        QCOMPARE(bodyOf(a.get("/estimate/1"))["estimate"]["orderItems"][0]["quantity"].dump(),
                 std::string("1"));
        // B's refused sales and estimate left B's counts at zero.
        QCOMPARE(bodyOf(b.get("/salesNum"))["numSales"].dump(), std::string("0"));
        QCOMPARE(bodyOf(b.get("/estimatesNum"))["numEstimates"].dump(), std::string("0"));
        // without a session nothing is answered
        QCOMPARE(s.client()->Get("/api/v1/salesNum")->status, 401);
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestServerOrders)
#include "tst_server_orders.moc"
