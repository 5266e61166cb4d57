// The checkout holder over services that answer as each case needs: the shop it reads, the service each kind
// of document is stored through with the number and total it must carry, and the state a refused save, a
// count that cannot be read or a number another till took first leaves it in.
#include "../billing/order_fakes.h"
#include "../services/fixtures.h"
#include "../services/state_recorder.h"
#include "await_task.h"
#include "fixed_network_time.h"

#include "blocs/checkout/checkout_cubit.h"
#include "test_main.h"

#include <QtTest>

using namespace fakes;

namespace {

const QStringList counts{"count sales", "count purchases", "count estimates"};
const QString billKot = fixtures::sale().kotId.value_or(QString());

constexpr int Loading = stateIndex<CheckoutStatus, CheckoutLoading>();
constexpr int Success = stateIndex<CheckoutStatus, CheckoutSuccess>();
constexpr int Error = stateIndex<CheckoutStatus, CheckoutError>();

// The kinds of save, as the tables name them.
enum Kind { sale, purchase, saleReturn, newEstimate, estimateUpdate, conversion };

CheckoutInput inputOf(Kind kind)
{
    CheckoutInput in;
    in.order = fixtures::sale();
    in.grandTotal = QStringLiteral("236.00");
    in.modes = {QStringLiteral("Cash")};
    in.amounts = {QString()};
    switch (kind) {
    case sale: in.orderType = OrderType::sale; break;
    case purchase: in.orderType = OrderType::purchase; break;
    case saleReturn: in.orderType = OrderType::saleReturn; break;
    case newEstimate: in.orderType = OrderType::estimate; break;
    case estimateUpdate:
    case conversion:
        in.orderType = OrderType::estimate;
        in.order.objectId = QStringLiteral("e1");
        in.order.estimateNum = QStringLiteral("2");
        in.convertToSale = kind == conversion;
        break;
    }
    return in;
}

// The fake that stores a kind of save.
const Recorder &storeOf(const OrderFakes &f, Kind kind)
{
    switch (kind) {
    case sale: return f.sales;
    case purchase: return f.purchases;
    case saleReturn: return f.salesReturns;
    case newEstimate:
    case estimateUpdate:
    case conversion: break;
    }
    return f.estimates;
}

QString paymentsOf(const Order &order)
{
    QStringList entries;
    for (const Json &entry : order.modeOfPayment.value_or(QList<Json>()))
        entries << QString::fromStdString(entry.dump());
    return entries.join(QLatin1Char(','));
}

} // namespace

class TstCheckoutServices : public QObject {
    Q_OBJECT
    FixedNetworkTime fixedTime;

private Q_SLOTS:
    void initTestCase()
    {
        fixedTime.answer = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        platform::NetworkTime::setInstance(&fixedTime);
    }
    void cleanupTestCase() { platform::NetworkTime::setInstance(nullptr); }

    // The documents print the shop read; one that cannot be read prints none, and the share dialog gets none.
    void theShopIsRead_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("read") << true;
        QTest::newRow("cannot be read") << false;
    }
    void theShopIsRead()
    {
        QFETCH(bool, readable);
        OrderFakes f;
        User shop;
        shop.businessName = QStringLiteral("Asha Stores");
        shop.GstIN = QStringLiteral("29ABCDE1234F1Z5");
        if (readable)
            f.users.shop = shop;
        else
            f.users.shop = unreachable();
        CheckoutCubit cubit(f.checkout());
        StateRecorder<CheckoutCubit> states(cubit);
        QCOMPARE(cubit.shop(), User{});
        awaitTask(cubit.readShop());
        QCOMPARE(cubit.shop(), readable ? shop : User{});
        const std::optional<User> current = awaitTask(cubit.currentShop());
        QCOMPARE(current, readable ? std::optional(shop) : std::nullopt);
        QCOMPARE(f.log, (QStringList{"me", "me"}));
        QVERIFY(states.indexes().isEmpty()); // a read is no save
    }

    // Each kind goes to its own service with the number its count gives and the payments of the form; a
    // stored sale then clears its pending bill.
    void eachKindIsStoredThroughItsService_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("sent"); // after the three counts
        QTest::addColumn<QString>("payments");
        const QString cash = R"({"mode":"Cash","amount":236.0})";
        QTest::newRow("sale") << int(sale) << QStringList{"sale 42", "delete bill " + billKot} << cash;
        QTest::newRow("purchase") << int(purchase) << QStringList{"purchase 7"} << cash;
        // numbered by the network time, with the Grand Total and no mode
        QTest::newRow("sale return") << int(saleReturn) << QStringList{"return 05032024140709 236.00"}
                                     << R"({"mode":"","amount":236.0})";
        QTest::newRow("new estimate") << int(newEstimate) << QStringList{"estimate new 3"} << cash;
        QTest::newRow("estimate update")
            << int(estimateUpdate) << QStringList{"estimate update e1 2"} << cash;
        QTest::newRow("conversion") << int(conversion) << QStringList{"estimate update e1 2", "convert e1 42"}
                                    << cash;
    }
    void eachKindIsStoredThroughItsService()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, sent);
        QFETCH(QString, payments);
        OrderFakes f;
        CheckoutCubit cubit(f.checkout());
        StateRecorder<CheckoutCubit> states(cubit);
        QCOMPARE(awaitTask(cubit.save(inputOf(Kind(kind)))), CheckoutOutcome::saved);
        QCOMPARE(f.log, counts + sent);
        const Recorder &store = storeOf(f, Kind(kind));
        QCOMPARE(store.orders.size(), Kind(kind) == conversion ? 2 : 1);
        for (const Order &order : store.orders)
            QCOMPARE(paymentsOf(order), payments);
        QCOMPARE(states.indexes(), (QList<int>{Loading, Success}));
        QVERIFY(!cubit.isBusy());
    }

    // A refusal ends in CheckoutError with nothing retried and no bill cleared; the form may save again, and
    // that save is stored. A conversion refused after its update leaves the estimate updated.
    void aRefusedSaveEndsInError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("refusedWrite"); // of the kind's service, from 0
        QTest::addColumn<QStringList>("sent"); // after the three counts
        QTest::newRow("sale") << int(sale) << 0 << QStringList{"sale 42"};
        QTest::newRow("purchase") << int(purchase) << 0 << QStringList{"purchase 7"};
        QTest::newRow("sale return") << int(saleReturn) << 0 << QStringList{"return 05032024140709 236.00"};
        QTest::newRow("new estimate") << int(newEstimate) << 0 << QStringList{"estimate new 3"};
        QTest::newRow("estimate update") << int(estimateUpdate) << 0 << QStringList{"estimate update e1 2"};
        QTest::newRow("conversion, its update")
            << int(conversion) << 0 << QStringList{"estimate update e1 2"};
        QTest::newRow("conversion, the conversion")
            << int(conversion) << 1 << QStringList{"estimate update e1 2", "convert e1 42"};
    }
    void aRefusedSaveEndsInError()
    {
        QFETCH(int, kind);
        QFETCH(int, refusedWrite);
        QFETCH(QStringList, sent);
        OrderFakes f;
        const Recorder &store = storeOf(f, Kind(kind));
        for (int i = 0; i < refusedWrite; ++i)
            store.writes << stored;
        store.writes << Done(refused(500, QStringLiteral("down")));
        CheckoutCubit cubit(f.checkout());
        StateRecorder<CheckoutCubit> states(cubit);
        QCOMPARE(awaitTask(cubit.save(inputOf(Kind(kind)))), CheckoutOutcome::failed);
        QCOMPARE(f.log, counts + sent);
        QCOMPARE(states.indexes(), (QList<int>{Loading, Error}));
        QVERIFY(!cubit.isBusy());
        QVERIFY(!cubit.isSaving());

        f.log.clear();
        QCOMPARE(awaitTask(cubit.save(inputOf(Kind(kind)))), CheckoutOutcome::saved);
        QCOMPARE(f.log.mid(0, 3), counts);
        QVERIFY(std::holds_alternative<CheckoutSuccess>(cubit.state().status));
    }

    // The sale stands when its pending bill cannot be cleared; the bills list clears it later.
    void aBillLeftOverKeepsTheSaleStored()
    {
        OrderFakes f;
        f.bills.writes << Done(refused(404, QStringLiteral("Not found")));
        CheckoutCubit cubit(f.checkout());
        QCOMPARE(awaitTask(cubit.save(inputOf(sale))), CheckoutOutcome::saved);
        QCOMPARE(f.log, counts + QStringList({"sale 42", "delete bill " + billKot}));
        QVERIFY(std::holds_alternative<CheckoutSuccess>(cubit.state().status));
    }

    // Without all three counts no number can be given: the save stops at the first that fails, sends nothing
    // and ends in CheckoutError.
    void aCountThatCannotBeReadSavesNothing_data()
    {
        QTest::addColumn<int>("failing"); // index into the counts
        QTest::newRow("sales") << 0;
        QTest::newRow("purchases") << 1;
        QTest::newRow("estimates") << 2;
    }
    void aCountThatCannotBeReadSavesNothing()
    {
        QFETCH(int, failing);
        OrderFakes f;
        const Outcome<int> down = unreachable();
        if (failing == 0)
            f.sales.count = down;
        else if (failing == 1)
            f.purchases.count = down;
        else
            f.estimates.count = down;
        CheckoutCubit cubit(f.checkout());
        StateRecorder<CheckoutCubit> states(cubit);
        QCOMPARE(awaitTask(cubit.save(inputOf(purchase))), CheckoutOutcome::failed);
        QCOMPARE(f.log, counts.mid(0, failing + 1));
        QCOMPARE(states.indexes(), QList<int>{Error});
        QVERIFY(!cubit.isBusy());
    }

    // A number another till stored first (409) is given up for one past both the count and the number
    // refused; a conversion's update is not sent again. Refused every time, the save gives up after
    // maxRenumbers new numbers.
    void aTakenNumberIsGivenUpForTheNext_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("taken"); // how many tries are refused with 409
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("saved");
        QTest::newRow("sale") << int(sale) << 1
                              << QStringList{"sale 42", "count sales", "sale 43", "delete bill " + billKot}
                              << true;
        QTest::newRow("purchase") << int(purchase) << 1
                                  << QStringList{"purchase 7", "count purchases", "purchase 8"} << true;
        QTest::newRow("new estimate")
            << int(newEstimate) << 1 << QStringList{"estimate new 3", "count estimates", "estimate new 4"}
            << true;
        // a second later by the clock, with no count read
        QTest::newRow("sale return") << int(
            saleReturn) << 1 << QStringList{"return 05032024140709 236.00", "return 05032024140710 236.00"}
                                     << true;
        QTest::newRow("conversion") << int(conversion) << 1
                                    << QStringList{"estimate update e1 2", "convert e1 42", "count sales",
                                                   "convert e1 43"}
                                    << true;
        QTest::newRow("taken every time")
            << int(purchase) << CheckoutCubit::maxRenumbers + 1
            << QStringList{"purchase 7", "count purchases", "purchase 8", "count purchases",
                           "purchase 9", "count purchases", "purchase 10"}
            << false;
    }
    void aTakenNumberIsGivenUpForTheNext()
    {
        QFETCH(int, kind);
        QFETCH(int, taken);
        QFETCH(QStringList, sent);
        QFETCH(bool, saved);
        OrderFakes f;
        const Recorder &store = storeOf(f, Kind(kind));
        if (Kind(kind) == conversion)
            store.writes << stored; // its update
        for (int i = 0; i < taken; ++i)
            store.writes << Done(refused(409, QStringLiteral("Invoice number already exists")));
        CheckoutCubit cubit(f.checkout());
        StateRecorder<CheckoutCubit> states(cubit);
        QCOMPARE(awaitTask(cubit.save(inputOf(Kind(kind)))),
                 saved ? CheckoutOutcome::saved : CheckoutOutcome::failed);
        QCOMPARE(f.log, counts + sent);
        // one spinner for all the tries
        QCOMPARE(states.indexes(), (QList<int>{Loading, saved ? Success : Error}));
    }
};

VANTREL_QTEST_GUILESS_MAIN(TstCheckoutServices)
#include "tst_checkout_services.moc"
