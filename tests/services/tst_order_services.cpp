// The order services and the open-bill store against a scripted responder: method, path and exact
// body bytes of every request, what each completes with, and what fails before anything is sent.
#include "await_task.h"
#include "fixtures.h"
#include "scripted_responder.h"

#include "provider/billing.h"
#include "services/api_v1.h"
#include "services/estimate.h"
#include "services/purchase.h"
#include "services/sales.h"
#include "services/sales_return.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

using namespace fixtures;

namespace {

Order storedEstimate()
{
    Order o = sale();
    o.kotId.reset();
    o.objectId = QStringLiteral("e/1 x"); // the record id travels as one segment
    o.estimateNum = QStringLiteral("41");
    return o;
}

// Every call under test, by the name its data row gives; each completes with what the caller gets
// (the reply's body for operations that complete with the reply).
const QHash<QString, std::function<Json()>> &calls()
{
    static const QHash<QString, std::function<Json()>> table = {
        {"sale", [] { return awaitTask(SalesService::createSalesOrder(sale(), "12")).body; }},
        {"sale from the sale screen",
         [] {
             Order o = sale();
             o.kotId = QString();
             o.party.reset();
             return awaitTask(SalesService::createSalesOrder(o, "13")).body;
         }},
        {"sale count", [] { return awaitTask(SalesService::getNumberOfSales()); }},
        {"single sale", [] { return awaitTask(SalesService::getSingleSaleOrder("12/3 a?")); }},
        {"purchase",
         [] {
             Order o = sale();
             o.orderItems = {line(2, "5.00")};
             return awaitTask(PurchaseService::createPurchaseOrder(o, "7")).body;
         }},
        {"purchase count", [] { return awaitTask(PurchaseService::getNumberOfPurchases()); }},
        {"new estimate",
         [] {
             Order o = sale();
             o.modeOfPayment.reset();
             o.party.reset();
             return awaitTask(EstimateService::createEstimateOrder(o, "42")).body;
         }},
        {"estimate update",
         [] { return awaitTask(EstimateService::updateEstimateOrder(storedEstimate())).body; }},
        {"estimate conversion",
         [] { return awaitTask(EstimateService::convertEstimateToSales(storedEstimate(), "15")).body; }},
        {"estimate count", [] { return awaitTask(EstimateService::getNumberOfEstimates()); }},
        {"single estimate", [] { return awaitTask(EstimateService::getEstimate("E 7/b#")); }},
    };
    return table;
}

} // namespace

class TestOrderServices : public QObject {
    Q_OBJECT

    ScriptedResponder *responder = nullptr;

    void meAnswers(const QByteArray &userId)
    {
        responder->on(
            "GET", "/api/v1/me",
            ScriptedReply::json(200, QByteArray(R"({"user":{"_id":")" + userId + R"(","email":"s@x.in"}})")));
        responder->on("GET", "/api/v1/get-token", ScriptedReply::json(200, R"({"token":"t1"})"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        responder = new ScriptedResponder(this);
    }

    void init()
    {
        ApiV1Service::setBackendOrigin(responder->origin());
        responder->reset();
    }

    void requests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("body");
        const QByteArray saleLine = teaSaleLine();
        const QByteArray cash = R"([{"mode":"Cash","amount":236.0}])";

        QTest::newRow("sale")
            << "sale" << QByteArray("POST /api/v1/salesOrder/new")
            << R"({"kotId":"2024-03-05 14:07:09.120345","orderItems":[)" + saleLine + R"(],"modeOfPayment":)"
                   + cash
                   + R"(,"party":"c1","invoiceNum":"12","reciverName":"R","businessName":"B",)"
                     R"("businessAddress":"A","gst":"G"})";
        QTest::newRow("sale without bill or party")
            << "sale from the sale screen" << QByteArray("POST /api/v1/salesOrder/new")
            << R"({"kotId":"","orderItems":[)" + saleLine + R"(],"modeOfPayment":)" + cash
                   + R"(,"party":null,"invoiceNum":"13","reciverName":"R","businessName":"B",)"
                     R"("businessAddress":"A","gst":"G"})";
        QTest::newRow("sale count") << "sale count" << QByteArray("GET /api/v1/salesNum") << QByteArray();
        QTest::newRow("single sale") << "single sale" << QByteArray("GET /api/v1/salesOrder/12%2F3%20a%3F")
                                     << QByteArray();
        QTest::newRow("purchase: purchase price, discount 0")
            << "purchase" << QByteArray("POST /api/v1/purchaseOrder/new")
            << R"({"orderItems":[{"price":100.0,"discount":0,"quantity":2.0,"product":"p1"}],"modeOfPayment":)"
                   + cash + R"(,"party":"c1","invoiceNum":"7"})";
        QTest::newRow("purchase count")
            << "purchase count" << QByteArray("GET /api/v1/purchasesNum") << QByteArray();
        QTest::newRow("new estimate")
            << "new estimate" << QByteArray("POST /api/v1/estimate/new")
            << R"({"orderItems":[)" + saleLine
                   + R"(],"reciverName":"R","businessName":"B","businessAddress":"A",)"
                     R"("gst":"G","estimateNum":"42"})";
        QTest::newRow("estimate update by record id")
            << "estimate update" << QByteArray("PUT /api/v1/estimate/e%2F1%20x")
            << R"({"orderItems":[)" + saleLine
                   + R"(],"reciverName":"R","businessName":"B","businessAddress":"A","gst":"G","estimateNum":"41"})";
        QTest::newRow("estimate conversion by record id")
            << "estimate conversion" << QByteArray("POST /api/v1/estimate/e%2F1%20x")
            << R"({"modeOfPayment":)" + cash + R"(,"invoiceNum":"15","party":"c1"})";
        QTest::newRow("estimate count")
            << "estimate count" << QByteArray("GET /api/v1/estimatesNum") << QByteArray();
        QTest::newRow("single estimate")
            << "single estimate" << QByteArray("GET /api/v1/estimate/E%207%2Fb%23") << QByteArray();
    }

    void requests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, body);
        const Json answer = Json::parse(R"({"numSales":3,"note":"as sent"})");
        responder->enqueue(ScriptedReply::json(200, answer));

        const Json result = calls().value(call)();

        QCOMPARE(responder->lines(), QStringList{QString::fromUtf8(line)});
        QCOMPARE(responder->requests().first().body, body);
        if (!body.isEmpty())
            QCOMPARE(responder->requests().first().header("content-type"), QByteArray("application/json"));
        QCOMPARE(wire::dump(result), wire::dump(answer));
    }

    // The services catch nothing: the backend's refusal reaches the caller as the client raised it.
    void refusalsPropagate_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *name : {"sale", "purchase", "estimate conversion", "sale count"})
            QTest::newRow(name) << name;
    }

    void refusalsPropagate()
    {
        QFETCH(QString, call);
        responder->enqueue(ScriptedReply::json(500, R"({"message":"down"})"));
        try {
            calls().value(call)();
            QFAIL("the refusal did not reach the caller");
        } catch (const ApiError &e) {
            QCOMPARE(e.status(), 500);
        }
        QCOMPARE(responder->requests().size(), 1);
    }

    void saleReturn()
    {
        meAnswers("u9");
        responder->on("POST", "/api/v1/salesOrder/return", ScriptedReply::json(201, R"({"success":true})"));
        Order o;
        o.id = QStringLiteral("0");
        o.orderItems = {line(1), OrderItemInput{}};
        o.modeOfPayment = QList<Json>{Json{{"mode", "Cash"}, {"amount", "0"}}};
        o.tableNo = QStringLiteral("-1");

        const ApiReply reply = awaitTask(
            SalesReturnService::createSalesReturnOrder(o, "050324140709", "1180.00"));

        QCOMPARE(reply.status, 201);
        QCOMPARE(responder->lines(),
                 (QStringList{"GET /api/v1/me", "GET /api/v1/get-token", "POST /api/v1/salesOrder/return"}));
        QString createdAt;
        const QByteArray body = maskCreatedAt(responder->requests().last().body, &createdAt);
        QCOMPARE(
            body,
            QByteArray(
                R"({"orderItems":[{"price":118.0,"quantity":1.0,"product":"p1","_id":"657442744ee866a10928da95"},)"
                R"({"price":1,"quantity":0.0,"product":null,"_id":"657442744ee866a10928da95"}],)"
                R"("modeOfPayment":[{"mode":"Cash","amount":"0"}],"party":null,"invoiceNum":"050324140709",)"
                R"("reciverName":null,"businessName":null,"businessAddress":null,"createdAt":"<now>","gst":null,)"
                R"("user":"u9","total":1180.0})"));
        // The local time form, read back as a local time close to now.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?$)")
                     .match(createdAt)
                     .hasMatch(),
                 qPrintable(createdAt));
        const auto parsed = wire::parseDateTime(createdAt);
        QVERIFY(parsed);
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        QVERIFY(qAbs(parsed->secsTo(QDateTime::currentDateTime())) < 600);
    }

    void saleReturnFailsBeforePosting_data()
    {
        QTest::addColumn<bool>("meFails");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("requestsSeen");
        // "/me", the renewal, "/me" once more; then its error reaches the caller.
        QTest::newRow("no signed-in user") << true << "1180.00" << 3;
        QTest::newRow("total is no number") << false << "11,80" << 2;
        QTest::newRow("total is empty") << false << "" << 2;
    }

    void saleReturnFailsBeforePosting()
    {
        QFETCH(bool, meFails);
        QFETCH(QString, total);
        QFETCH(int, requestsSeen);
        if (meFails) {
            responder->on("GET", "/api/v1/me", ScriptedReply::json(401, R"({"message":"sign in"})"));
            responder->on("GET", "/api/v1/get-token", ScriptedReply::json(200, R"({"token":"t1"})"));
        } else {
            meAnswers("u9");
        }
        Order o;
        o.orderItems = {line(1)};
        bool failed = false;
        try {
            awaitTask(SalesReturnService::createSalesReturnOrder(o, "1", total));
        } catch (const ApiError &) {
            failed = meFails;
        } catch (const std::invalid_argument &) {
            failed = !meFails;
        }
        QVERIFY(failed);
        QCOMPARE(responder->requests().size(), requestsSeen);
        for (const QString &l : responder->lines())
            QVERIFY2(!l.startsWith("POST"), qPrintable(l));
    }

    void billingStore()
    {
        Billing store;
        QSignalSpy spy(&store, &Billing::changed);
        QVERIFY(store.salesBilling().isEmpty());
        QCOMPARE(store.purchaseBilling().size(), 0);

        store.removeAll(); // empty maps still notify
        QCOMPARE(spy.count(), 1);

        auto copy = store.purchaseBilling();
        copy.insert("k", sale());
        QCOMPARE(store.purchaseBilling().size(), 0);
    }
};

VANTREL_QTEST_GUILESS_MAIN(TestOrderServices)
#include "tst_order_services.moc"
