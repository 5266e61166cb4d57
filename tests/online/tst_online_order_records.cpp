// The online-order records read and written as the backend's "/myorders" replies carry them, and the services'
// refusal of a reply that is no list of orders.
#include "await_task.h"
#include "scripted_responder.h"

#include "models/online_order.h"
#include "services/api_v1.h"
#include "services/order_services.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

// Tests OnlineOrder and Items read from and written to JSON in the backend's reply shape, and
// tests that the order services refuse any reply that cannot be read as orders.
class TstOnlineOrderRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so the service code cannot touch the
    // user's real directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aFullOrderReadsAndWritesBackInTheRecordsOrder()
    {
        const Json reply = Json::parse(R"({
            "addresses": {"name": "Asha", "state": "Maharashtra", "city": "Pune", "phoneNumber": 9876543210,
                          "pinCode": "411005", "streetAddress": "4 Lake Road", "additionalInfo": null,
                          "landmark": "Near the school", "latitude": "18.52", "longitude": "73.85"},
            "_id": "6601aa",
            "items": [{"productId": "p1", "productName": "Tea Powder 250 g", "productPrice": 145,
                       "productImage": null, "quantity": 2, "status": "pending", "sellerId": "s1",
                       "sellerName": "Demo Shop", "_id": "l1"}],
            "consumer": "Asha", "createdAt": "2026-03-10T18:05:00.250", "__v": 0})");
        const OnlineOrder order = OnlineOrder::fromJson(reply);
        QCOMPARE(order.id, std::optional<QString>("6601aa"));
        // The phone number is above the 32-bit range, so it must be read as a 64-bit whole number.
        QCOMPARE(order.addresses->phoneNumber, std::optional<qint64>(9876543210LL));
        QVERIFY(!order.addresses->additionalInfo);
        QCOMPARE(order.items->size(), 1);
        QCOMPARE(order.items->first().productPrice, std::optional<qint64>(145));
        QCOMPARE(order.items->first().quantity, std::optional<qint64>(2));
        // The backend's "__v" key is read into revision.
        QCOMPARE(order.revision, std::optional<qint64>(0));
        // Key for key and in order, as it came.
        QCOMPARE(wire::dump(order.toJson()), wire::dump(reply));
    }

    void absentValuesStayAbsent()
    {
        // The reply has only a consumer; every other field must stay empty instead of taking a
        // default value.
        const OnlineOrder order = OnlineOrder::fromJson(Json::parse(R"({"consumer": "Ravi"})"));
        QVERIFY(!order.items);
        QVERIFY(!order.addresses);
        // No "items" and no "addresses" written; the other keys always, as null.
        QCOMPARE(QByteArray::fromStdString(wire::dump(order.toJson())),
                 QByteArray(R"({"_id":null,"consumer":"Ravi","createdAt":null,"__v":null})"));
        // An empty list of lines is a list, not an absence.
        QCOMPARE(QByteArray::fromStdString(
                     wire::dump(OnlineOrder::fromJson(Json::parse(R"({"items":[]})")).toJson())),
                 QByteArray(R"({"_id":null,"items":[],"consumer":null,"createdAt":null,"__v":null})"));
        // A default Items writes all nine of its keys, each as null, in a fixed order.
        QCOMPARE(
            QByteArray::fromStdString(wire::dump(Items{}.toJson())),
            QByteArray(R"({"productId":null,"productName":null,"productPrice":null,"productImage":null,)"
                       R"("quantity":null,"status":null,"sellerId":null,"sellerName":null,"_id":null})"));
    }

    // Each row holds one value of the wrong JSON type. A whole number written as 12.0 counts as a
    // double and is refused too.
    void aValueOfAnotherTypeFailsTheRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("fractional price") << QByteArray(R"({"items":[{"productPrice":12.5}]})");
        QTest::newRow("whole price as a double") << QByteArray(R"({"items":[{"productPrice":12.0}]})");
        QTest::newRow("quantity as text") << QByteArray(R"({"items":[{"quantity":"2"}]})");
        QTest::newRow("numeric id") << QByteArray(R"({"_id":7})");
        QTest::newRow("revision as text") << QByteArray(R"({"__v":"0"})");
        QTest::newRow("phone as text") << QByteArray(R"({"addresses":{"phoneNumber":"98765"}})");
        QTest::newRow("items not a list") << QByteArray(R"({"items":{"productName":"Tea"}})");
        QTest::newRow("a line not an object") << QByteArray(R"({"items":["Tea"]})");
    }

    void aValueOfAnotherTypeFailsTheRead()
    {
        QFETCH(QByteArray, json);
        // The read has to throw ReadError; it must not skip or coerce the bad value.
        QVERIFY_THROWS_EXCEPTION(ReadError, OnlineOrder::fromJson(Json::parse(json.toStdString())));
    }

    void oneBadLineFailsTheWholeList()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        // The first order reads cleanly and the second has a fractional price, so the test shows
        // that one bad line fails the whole history and is not dropped on its own.
        responder.on("GET", "/api/v1/myorders",
                     ScriptedReply::json(200,
                                         R"([{"_id":"a","items":[{"productPrice":10,"quantity":1}]},)"
                                         R"({"_id":"b","items":[{"productPrice":12.5,"quantity":1}]}])"));
        const auto history = awaitTask(OrderServices::shared().orderHistory());
        QVERIFY(!history);
        QCOMPARE(history.failure().kind, Failure::Kind::unreadable);
        // The slash in the id is percent-encoded, so the id travels as a single path segment. The
        // reply object holds no list of orders, so reading it fails.
        responder.on("GET", "/api/v1/myorders/acceptall/a%2Fb", ScriptedReply::json(200, R"({"orders":[]})"));
        const auto settled = awaitTask(OrderStatus::shared().orderAcceptAll(QStringLiteral("a/b")));
        QVERIFY(!settled);
        QCOMPARE(settled.failure().kind, Failure::Kind::unreadable);
        // Each failed read made exactly one request; nothing was retried.
        QCOMPARE(responder.lines(),
                 (QStringList{"GET /api/v1/myorders", "GET /api/v1/myorders/acceptall/a%2Fb"}));
    }
};

VANTREL_QTEST_MAIN(TstOnlineOrderRecords)
#include "tst_online_order_records.moc"
