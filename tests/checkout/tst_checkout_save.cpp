// The checkout save against a scripted responder: the counts read in order, what each order type
// sends, the pending bill removed only after its sale was stored, and a mismatch sending nothing.
#include "../services/fixtures.h"
#include "await_task.h"
#include "fixed_network_time.h"
#include "scripted_responder.h"

#include "blocs/checkout/checkout_cubit.h"
#include "services/api_v1.h"
#include "services/network_time.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

using namespace fixtures;

namespace {

// The three count reads in the order every save makes them, before any order is written; each
// test's expected request list starts with these.
const QStringList counts{"GET /api/v1/salesNum", "GET /api/v1/purchasesNum", "GET /api/v1/estimatesNum"};

} // namespace

// Each row drives CheckoutCubit::save against a ScriptedResponder and checks three things: the
// exact sequence of requests, the returned outcome, and chosen fragments of the JSON body.
class TstCheckoutSave : public QObject {
    Q_OBJECT
    ScriptedResponder *responder = nullptr;
    // Installed as the global network time for the whole run. typesSendTheirRequests sets its
    // answer so that the sale return's timestamp is known.
    FixedNetworkTime fixedTime;

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps any QStandardPaths location the cubit touches inside Qt's test directories instead
        // of the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        responder = new ScriptedResponder(this);
        // Set once, before any cubit exists, so every save reads its time from the fixed source
        // unless a test swaps it.
        platform::NetworkTime::setInstance(&fixedTime);
    }
    // Clears the global before the test object and its fixedTime member are destroyed.
    void cleanupTestCase() { platform::NetworkTime::setInstance(nullptr); }

    void init()
    {
        ApiV1Service::setBackendOrigin(responder->origin());
        // init runs before every data row, so each row starts from this script. A test overrides a
        // route by calling on() again, as absentCountSavesNothing does for purchasesNum.
        responder->reset();
        responder->on("GET", "/api/v1/me",
                      ScriptedReply::json(200, R"({"user":{"_id":"u1","email":"s@x.in"}})"));
        responder->on("GET", "/api/v1/get-token", ScriptedReply::json(200, R"({"token":"t1"})"));
        // The counts drive the numbers the saves send: 41 sales becomes invoiceNum "42", 6
        // purchases becomes "7", and 2 estimates becomes "3".
        responder->on("GET", "/api/v1/salesNum", ScriptedReply::json(200, R"({"numSales":41})"));
        responder->on("GET", "/api/v1/purchasesNum", ScriptedReply::json(200, R"({"numPurchases":6})"));
        responder->on("GET", "/api/v1/estimatesNum", ScriptedReply::json(200, R"({"numEstimates":2})"));
        // Only bill K has a delete route, matching the kotId the sale rows use.
        responder->on("DELETE", "/api/v1/billingOrder/K", ScriptedReply::json(200, R"({"success":true})"));
    }

    void saleRemovesItsBillOnlyOnceStored_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kotId");
        QTest::addColumn<bool>("deleted");
        // Bill K is deleted only after a stored sale (201). A refused sale (500) keeps its bill.
        // An empty kotId and the literal text "null" both count as having no bill.
        QTest::newRow("stored") << 201 << "K" << true;
        QTest::newRow("refused") << 500 << "K" << false;
        QTest::newRow("no bill") << 201 << "" << false;
        QTest::newRow("null bill") << 201 << "null" << false;
    }
    void saleRemovesItsBillOnlyOnceStored()
    {
        QFETCH(int, status);
        QFETCH(QString, kotId);
        QFETCH(bool, deleted);
        responder->on("POST", "/api/v1/salesOrder/new", ScriptedReply::json(status, R"({"success":true})"));
        CheckoutCubit cubit;
        CheckoutInput in;
        in.orderType = OrderType::sale;
        in.order = sale();
        in.order.kotId = kotId;
        in.grandTotal = "236.00";
        in.modes = {"Cash"};
        in.amounts = {""};
        const CheckoutOutcome outcome = awaitTask(cubit.save(in));
        QStringList want = counts;
        want << "POST /api/v1/salesOrder/new";
        if (deleted)
            want << "DELETE /api/v1/billingOrder/K";
        QCOMPARE(responder->lines(), want);
        // Any status below 300 counts as stored, so 201 gives saved and 500 gives failed.
        QCOMPARE(outcome, status < 300 ? CheckoutOutcome::saved : CheckoutOutcome::failed);
        // Index 3 is the sale POST, right after the three counts; a plain sale sends no /me or
        // token request.
        const QByteArray body = responder->requests().at(3).body;
        QVERIFY2(body.contains(R"("modeOfPayment":[{"mode":"Cash","amount":236.0}])"), body.constData());
        QVERIFY2(body.contains(R"("invoiceNum":"42")"), body.constData());
        QVERIFY(!cubit.isBusy());
    }

    void mismatchSendsNothing_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("passes");
        // 600 + 400.99 = 1000.99, which is within 0.99 of 1000.00 and passes. 600 + 400.991 =
        // 1000.991 goes beyond that and is refused.
        QTest::newRow("within 0.99") << "400.99" << true;
        QTest::newRow("beyond") << "400.991" << false;
    }
    void mismatchSendsNothing()
    {
        QFETCH(QString, second);
        QFETCH(bool, passes);
        responder->on("POST", "/api/v1/salesOrder/new", ScriptedReply::json(201, R"({"success":true})"));
        CheckoutCubit cubit;
        // The fields are order type, order, grand total, payment modes, payment amounts, then two
        // flags; the last one is the convert flag.
        CheckoutInput in{OrderType::sale, sale(), "1000.00", {"Cash", "UPI"}, {"600", second}, false, false};
        in.order.kotId = QStringLiteral("K");
        const CheckoutOutcome outcome = awaitTask(cubit.save(in));
        if (passes) {
            QCOMPARE(outcome, CheckoutOutcome::saved);
            // Five requests: the three counts, the sale POST, and the delete of bill K.
            QCOMPARE(responder->lines().size(), 5);
        } else {
            QCOMPARE(outcome, CheckoutOutcome::mismatch);
            // A mismatch still reads all the counts, but nothing is posted or deleted afterwards.
            QCOMPARE(responder->lines(), counts);
        }
    }

    void absentCountSavesNothing()
    {
        // A 200 reply that lacks numPurchases fails the save. The counts stop at that point, so
        // estimatesNum is never requested.
        responder->on("GET", "/api/v1/purchasesNum", ScriptedReply::json(200, R"({})"));
        CheckoutCubit cubit;
        CheckoutInput in{OrderType::purchase, sale(), "236.00", {"Cash"}, {""}, true, false};
        QCOMPARE(awaitTask(cubit.save(in)), CheckoutOutcome::failed);
        QCOMPARE(responder->lines(), (QStringList{"GET /api/v1/salesNum", "GET /api/v1/purchasesNum"}));
        QVERIFY(std::holds_alternative<CheckoutError>(cubit.state().status));
    }

    void secondPressWhileSavingIsIgnored()
    {
        // Delaying salesNum by 150 ms keeps the first save in flight while the second press
        // arrives.
        responder->on("GET", "/api/v1/salesNum", ScriptedReply::json(200, R"({"numSales":41})").after(150));
        responder->on("POST", "/api/v1/purchaseOrder/new", ScriptedReply::json(201, R"({"success":true})"));
        CheckoutCubit cubit;
        CheckoutInput in{OrderType::purchase, sale(), "236.00", {"Cash"}, {""}, true, false};
        auto first = cubit.save(in);
        QCOMPARE(awaitTask(cubit.save(in)), CheckoutOutcome::ignored);
        QCOMPARE(awaitTask(std::move(first)), CheckoutOutcome::saved);
        QCOMPARE(responder->lines().filter("POST").size(), 1);
    }

    // A source that fails at once answers inside query(); the sale return must not wait out its
    // time-out for an answer that already came.
    void saleReturnTakesAnAnswerGivenAtOnce()
    {
        struct FailingAtOnce : platform::NetworkTime {
            QDateTime local = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
            // Emits ready synchronously from inside query(), passing false along with the local
            // time.
            void query() override { Q_EMIT ready(local, false); }
            bool busy() const override { return false; }
        } failing;
        platform::NetworkTime::setInstance(&failing);
        responder->on("POST", "/api/v1/salesOrder/return", ScriptedReply::json(201, R"({"success":true})"));
        CheckoutCubit cubit;
        // Ten minutes: a save that missed the early answer would hang the test far beyond any
        // sensible run time.
        cubit.setTimeWaitMs(600000);
        CheckoutInput in{OrderType::saleReturn, sale(), "236.00", {""}, {""}, true, false};
        const CheckoutOutcome outcome = awaitTask(cubit.save(in));
        // Restored before the checks, because a failing QCOMPARE returns early and would otherwise
        // leave the global pointing at the destroyed local source.
        platform::NetworkTime::setInstance(&fixedTime);
        QCOMPARE(outcome, CheckoutOutcome::saved);
        // Even with the false flag the local time is used: 5 March 2024 14:07:09 appears as
        // "05032024140709".
        QVERIFY(responder->requests().last().body.contains(R"("05032024140709")"));
    }

    void typesSendTheirRequests_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("storedEstimate");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<QStringList>("after");  // requests after the counts
        QTest::addColumn<QByteArray>("bodyHas"); // in the last request's body
        QTest::newRow("purchase") << int(OrderType::purchase) << false << false
                                  << QStringList{"POST /api/v1/purchaseOrder/new"}
                                  << QByteArray(R"("invoiceNum":"7")");
        QTest::newRow("new estimate") << int(OrderType::estimate) << false << false
                                      << QStringList{"POST /api/v1/estimate/new"} << QByteArray(R"("3")");
        QTest::newRow("estimate update") << int(OrderType::estimate) << true << false
                                         << QStringList{"PUT /api/v1/estimate/e1"} << QByteArray();
        QTest::newRow("convert") << int(OrderType::estimate) << true << true
                                 << QStringList{"PUT /api/v1/estimate/e1", "POST /api/v1/estimate/e1"}
                                 << QByteArray(R"("42")");
        QTest::newRow("sale return") << int(OrderType::saleReturn) << false << false
                                     << QStringList{"GET /api/v1/me", "GET /api/v1/get-token",
                                                    "POST /api/v1/salesOrder/return"}
                                     << QByteArray(R"("05032024140709")");
    }
    void typesSendTheirRequests()
    {
        QFETCH(int, type);
        QFETCH(bool, storedEstimate);
        QFETCH(bool, convert);
        QFETCH(QStringList, after);
        QFETCH(QByteArray, bodyHas);
        // Returning nullopt for GET falls back to the routes set in init, so the counts still
        // answer. Every write gets 201.
        responder->setHandler([](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.method == "GET")
                return std::nullopt;
            return ScriptedReply::json(201, R"({"success":true})");
        });
        fixedTime.answer = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        CheckoutCubit cubit;
        // With the amounts "236" and "": a purchase sends UPI as the string "0", while a sale
        // return sends a single empty mode for 236.0.
        CheckoutInput in{OrderType(type), sale(), "236.00", {"Cash", "UPI"}, {"236", ""}, false, convert};
        if (storedEstimate) {
            // An objectId makes the estimate an update, sent as PUT to /estimate/e1 instead of a
            // new POST.
            in.order.objectId = QStringLiteral("e1");
            in.order.estimateNum = QStringLiteral("2");
        }
        QCOMPARE(awaitTask(cubit.save(in)), CheckoutOutcome::saved);
        QCOMPARE(responder->lines(), counts + after);
        const QByteArray body = responder->requests().last().body;
        QVERIFY2(body.contains(bodyHas), body.constData());
        if (OrderType(type) == OrderType::saleReturn)
            QVERIFY2(body.contains(R"("modeOfPayment":[{"mode":"","amount":236.0}])"), body.constData());
        else if (OrderType(type) == OrderType::purchase)
            QVERIFY2(body.contains(R"({"mode":"UPI","amount":"0"})"), body.constData());
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstCheckoutSave)
#include "tst_checkout_save.moc"
