// The checkout holder against a scripted responder: which requests each save sends, in order, and the
// states it ends in, including every way a save or a count can fail.
#include "../services/fixtures.h"
#include "../services/state_recorder.h"
#include "await_task.h"
#include "scripted_responder.h"

#include "blocs/checkout/checkout_cubit.h"
#include "services/api_v1.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

#include <functional>

using namespace fixtures;

namespace {

Order storedEstimate()
{
    Order o = sale();
    o.kotId.reset();
    o.objectId = QStringLiteral("e1");
    o.estimateNum = QStringLiteral("41");
    return o;
}

using Save = std::function<QCoro::Task<>(CheckoutCubit &)>;

const QHash<QString, Save> &saveCalls()
{
    static const QHash<QString, Save> table = {
        {"sale", [](CheckoutCubit &c) { return c.createSalesOrder(sale(), "42"); }},
        {"purchase", [](CheckoutCubit &c) { return c.createPurchaseOrder(sale(), "7"); }},
        {"return", [](CheckoutCubit &c) { return c.createSalesReturn(sale(), "05032024140709", "236.0"); }},
        {"return, total no number", [](CheckoutCubit &c) { return c.createSalesReturn(sale(), "1", "abc"); }},
        {"estimate", [](CheckoutCubit &c) { return c.createEstimateOrder(sale(), "3"); }},
        {"estimate update", [](CheckoutCubit &c) { return c.updateEstimateOrder(storedEstimate()); }},
        {"convert", [](CheckoutCubit &c) { return c.convertEstimateToSales(storedEstimate(), "42"); }},
    };
    return table;
}

constexpr int Loading = stateIndex<CheckoutStatus, CheckoutLoading>();
constexpr int Success = stateIndex<CheckoutStatus, CheckoutSuccess>();
constexpr int Error = stateIndex<CheckoutStatus, CheckoutError>();

} // namespace

class TstCheckoutCubit : public QObject {
    Q_OBJECT
    ScriptedResponder *responder = nullptr;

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
        responder->on("GET", "/api/v1/me",
                      ScriptedReply::json(200, R"({"user":{"_id":"u1","email":"s@x.in"}})"));
        responder->on("GET", "/api/v1/get-token", ScriptedReply::json(200, R"({"token":"t1"})"));
    }

    void saves_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<int>("failAt"); // index of the order request answered 500; -1 for none
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("last");

        const QStringList ret{"GET /api/v1/me", "GET /api/v1/get-token", "POST /api/v1/salesOrder/return"};
        const QStringList conv{"PUT /api/v1/estimate/e1", "POST /api/v1/estimate/e1"};
        QTest::newRow("sale") << "sale" << -1 << QStringList{"POST /api/v1/salesOrder/new"} << Success;
        QTest::newRow("sale refused") << "sale" << 0 << QStringList{"POST /api/v1/salesOrder/new"} << Error;
        QTest::newRow("purchase") << "purchase" << -1 << QStringList{"POST /api/v1/purchaseOrder/new"}
                                  << Success;
        QTest::newRow("purchase refused")
            << "purchase" << 0 << QStringList{"POST /api/v1/purchaseOrder/new"} << Error;
        QTest::newRow("return") << "return" << -1 << ret << Success;
        QTest::newRow("return refused") << "return" << 0 << ret << Error;
        // Not a backend failure: still an error state, never a spinner for good.
        QTest::newRow("return, bad total") << "return, total no number" << -1
                                           << QStringList{"GET /api/v1/me", "GET /api/v1/get-token"} << Error;
        QTest::newRow("estimate") << "estimate" << -1 << QStringList{"POST /api/v1/estimate/new"} << Success;
        QTest::newRow("estimate refused")
            << "estimate" << 0 << QStringList{"POST /api/v1/estimate/new"} << Error;
        QTest::newRow("estimate update")
            << "estimate update" << -1 << QStringList{"PUT /api/v1/estimate/e1"} << Success;
        QTest::newRow("convert") << "convert" << -1 << conv << Success;
        QTest::newRow("convert, update refused")
            << "convert" << 0 << QStringList{"PUT /api/v1/estimate/e1"} << Error;
        QTest::newRow("convert, conversion refused") << "convert" << 1 << conv << Error;
    }

    void saves()
    {
        QFETCH(QString, save);
        QFETCH(int, failAt);
        QFETCH(QStringList, lines);
        QFETCH(int, last);

        int orderRequests = 0;
        responder->setHandler([&](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.path() == "/api/v1/me" || r.path() == "/api/v1/get-token")
                return std::nullopt;
            if (orderRequests++ == failAt)
                return ScriptedReply::json(500, R"({"message":"down"})");
            return ScriptedReply::json(201, R"({"success":true})");
        });
        CheckoutCubit cubit;
        StateRecorder<CheckoutCubit> states(cubit);
        awaitTask(saveCalls().value(save)(cubit));
        QCOMPARE(responder->lines(), lines);
        QCOMPARE(states.indexes(), (QList<int>{Loading, last}));
    }

    void secondSaveWhileOneRunsIsIgnored()
    {
        responder->on("POST", "/api/v1/salesOrder/new",
                      ScriptedReply::json(201, R"({"success":true})").after(200));
        CheckoutCubit cubit;
        StateRecorder<CheckoutCubit> states(cubit);
        auto first = cubit.createSalesOrder(sale(), "42");
        QVERIFY(cubit.isSaving());
        awaitTask(cubit.createSalesOrder(sale(), "42"));
        awaitTask(std::move(first));
        QCOMPARE(responder->lines(), QStringList{"POST /api/v1/salesOrder/new"});
        QCOMPARE(states.indexes(), (QList<int>{Loading, Success}));
    }

    void counts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected"); // -1: no value, and CheckoutError
        QTest::newRow("count") << 200 << QByteArray(R"({"numSales":41,"numPurchases":41,"numEstimates":41})")
                               << 41;
        QTest::newRow("zero") << 200 << QByteArray(R"({"numSales":0,"numPurchases":0,"numEstimates":0})")
                              << 0;
        QTest::newRow("absent") << 200 << QByteArray(R"({"other":1})") << -1;
        QTest::newRow("not whole") << 200
                                   << QByteArray(R"({"numSales":4.5,"numPurchases":4.5,"numEstimates":4.5})")
                                   << -1;
        QTest::newRow("text") << 200
                              << QByteArray(R"({"numSales":"41","numPurchases":"41","numEstimates":"41"})")
                              << -1;
        QTest::newRow("refused") << 500 << QByteArray(R"({"message":"down"})") << -1;
    }

    void counts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        using Getter = std::function<QCoro::Task<std::optional<int>>(CheckoutCubit &)>;
        const QList<QPair<QString, Getter>> getters{
            {"GET /api/v1/salesNum", [](CheckoutCubit &c) { return c.getSalesNum(); }},
            {"GET /api/v1/purchasesNum", [](CheckoutCubit &c) { return c.getPurchasesNum(); }},
            {"GET /api/v1/estimatesNum", [](CheckoutCubit &c) { return c.getEstimateNum(); }},
        };
        for (const auto &[line, get] : getters) {
            responder->reset();
            responder->enqueue(ScriptedReply::json(status, body));
            CheckoutCubit cubit;
            StateRecorder<CheckoutCubit> states(cubit);
            const std::optional<int> got = awaitTask(get(cubit));
            QCOMPARE(responder->lines(), QStringList{line});
            if (expected < 0) {
                QVERIFY2(!got, qPrintable(line));
                QCOMPARE(states.indexes(), QList<int>{Error});
            } else {
                QCOMPARE(got, std::optional<int>(expected));
                QVERIFY(states.indexes().isEmpty());
            }
        }
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstCheckoutCubit)
#include "tst_checkout_cubit.moc"
