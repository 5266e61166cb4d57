// Expenses against the real server on loopback: the wire form, the amount typed as text, the date kept as
// sent, refused amounts, and other shops.

#include "shop_client.h"

#include <QTest>

using shop::Json;
using shop::Shop;

Q_DECLARE_METATYPE(std::string)

namespace {

Json expenseBody(const Json &amount, const Json &date = "2024-03-05T10:00:00.000")
{
    return Json{{"header", "Milk"},        {"description", "2 litres"},
                {"modeOfPayment", "Cash"}, {"amount", amount},
                {"id", nullptr},           {"date", date}};
}

Json all(const Shop &s) { return bodyOf(s.get("/expense/all"))["allExpense"]; }

} // namespace

class TestServerExpenses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeReadAndDelete()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        const auto added = a.created("/add/expense", expenseBody("12.50"), "expense");
        const auto id = added["_id"].get<std::string>();
        QCOMPARE(id.size(), std::size_t(24));

        const auto r = a.get("/expense/" + id);
        QCOMPARE(r->status, 200);
        // the keys in the client's order, the amount a number, the date exactly as sent
        const Json head = {{"_id", id},
                           {"header", "Milk"},
                           {"amount", 12.5},
                           {"description", "2 litres"},
                           {"modeOfPayment", "Cash"},
                           {"date", "2024-03-05T10:00:00.000"},
                           {"user", a.id}};
        std::string prefix = head.dump();
        prefix.back() = ',';
        QVERIFY2(r->body.find(prefix) != std::string::npos, r->body.c_str());
        const auto expense = bodyOf(r)["expense"];
        QVERIFY(expense["createdAt"].is_string());
        QCOMPARE(expense["updatedAt"].dump(), expense["createdAt"].dump());
        QCOMPARE(expense["__v"].dump(), std::string("0"));

        // an edit follows the path's id; the body's copy names another expense
        const auto other = a.created("/add/expense", expenseBody("80", "2024-03-01T09:00:00.000"), "expense");
        auto edited = expenseBody("1234.5", "2024-03-05T10:00:00.000");
        edited["id"] = other["_id"];
        edited["header"] = nullptr;
        edited["description"] = "";
        QCOMPARE(a.put("/update/expense/" + id, edited)->status, 200);
        const auto list = all(a);
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0]["_id"].get<std::string>(), id);
        QCOMPARE(list[0]["amount"].dump(), std::string("1234.5"));
        QCOMPARE(list[0]["header"].dump(), std::string("null"));
        QCOMPARE(list[0]["description"].get<std::string>(), std::string());
        QCOMPARE(list[1]["amount"].dump(), std::string("80"));
        QCOMPARE(list[1]["header"].get<std::string>(), std::string("Milk"));

        QCOMPARE(a.del("/del/expense/" + id)->status, 200);
        QCOMPARE(a.get("/expense/" + id)->status, 404);
        QCOMPARE(a.del("/del/expense/" + id)->status, 404);
        QCOMPARE(a.put("/update/expense/" + id, edited)->status, 404);
        QCOMPARE(all(a).size(), std::size_t(1));
    }

    void amounts_data()
    {
        QTest::addColumn<std::string>("amount"); // the JSON of the "amount" value
        QTest::addColumn<int>("status");
        QTest::addColumn<std::string>("stored");
        QTest::newRow("typed text") << std::string(R"("12.50")") << 201 << std::string("12.5");
        QTest::newRow("whole") << std::string(R"("500")") << 201 << std::string("500");
        QTest::newRow("leading point") << std::string(R"(".5")") << 201 << std::string("0.5");
        QTest::newRow("a number") << std::string("99.25") << 201 << std::string("99.25");
        QTest::newRow("empty") << std::string(R"("")") << 400 << std::string();
        QTest::newRow("absent") << std::string() << 400 << std::string();
        QTest::newRow("null") << std::string("null") << 400 << std::string();
        QTest::newRow("letters") << std::string(R"("12a")") << 400 << std::string();
        QTest::newRow("two points") << std::string(R"("1.2.3")") << 400 << std::string();
        QTest::newRow("a sign alone") << std::string(R"("-")") << 400 << std::string();
        QTest::newRow("comma") << std::string(R"("1,000")") << 400 << std::string();
        QTest::newRow("blank") << std::string(R"(" 12")") << 400 << std::string();
        QTest::newRow("exponent") << std::string(R"("1e400")") << 400 << std::string();
        QTest::newRow("infinity") << std::string(R"("inf")") << 400 << std::string();
        QTest::newRow("nan") << std::string(R"("NaN")") << 400 << std::string();
        QTest::newRow("too large") << "\"" + std::string(400, '9') + "\"" << 400 << std::string();
        QTest::newRow("a list") << std::string("[1]") << 400 << std::string();
    }
    void amounts()
    {
        QFETCH(std::string, amount);
        QFETCH(int, status);
        QFETCH(std::string, stored);
        TestServer s;
        Shop a(s, "a@shop.in");
        Json body = expenseBody(nullptr);
        if (amount.empty())
            body.erase("amount");
        else
            body["amount"] = Json::parse(amount);
        const auto r = a.post("/add/expense", body);
        QCOMPARE(r->status, status);
        if (status != 201) {
            QVERIFY(shop::hasMessage(r));
            QCOMPARE(all(a).size(), std::size_t(0));
            // an edit is refused the same way and keeps what was stored
            const auto kept = a.created("/add/expense", expenseBody("7"), "expense");
            QCOMPARE(a.put("/update/expense/" + kept["_id"].get<std::string>(), body)->status, 400);
            QCOMPARE(all(a)[0]["amount"].dump(), std::string("7"));
            return;
        }
        QCOMPARE(bodyOf(r)["expense"]["amount"].dump(), stored);
    }

    void otherShops()
    {
        TestServer s;
        Shop a(s, "a@shop.in");
        Shop b(s, "b@shop.in");
        const auto mine = a.created("/add/expense", expenseBody("40"), "expense");
        const auto id = mine["_id"].get<std::string>();
        QCOMPARE(all(b).size(), std::size_t(0));
        QCOMPARE(b.get("/expense/" + id)->status, 404);
        QCOMPARE(b.put("/update/expense/" + id, expenseBody("1"))->status, 404);
        QCOMPARE(b.del("/del/expense/" + id)->status, 404);
        QCOMPARE(all(a)[0]["amount"].dump(), std::string("40"));
        QCOMPARE(all(a)[0]["user"].get<std::string>(), a.id);
        // without a session nothing is read
        QCOMPARE(s.client()->Get("/api/v1/expense/all")->status, 401);
    }
};

QTEST_GUILESS_MAIN(TestServerExpenses)
#include "tst_server_expenses.moc"
