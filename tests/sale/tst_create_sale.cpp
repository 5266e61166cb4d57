// The sale entry screen driven as a cashier drives it, against a recording responder: the KOT difference, the
// pending-bill writes, the quantity steps, barcode reads and the picker merge.
#include "await_task.h"
#include "entry_driver.h"
#include "records.h"
#include "screen_fixture.h"
#include "scripted_responder.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "pages/create_sale.h"
#include "pages/preferences_page.h"
#include "services/api_v1.h"
#include "services/detach.h"
#include "services/global.h"
#include "test_main.h"
#include "widgets/custom_button.h"
#include "widgets/product_card_horizontal.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

const QString kotId = QStringLiteral("2024-03-05 14:07:09.120345");
const QByteArray kotSegment = "2024-03-05%2014%3A07%3A09.120345";

Product productA()
{
    return ProductRecord(QStringLiteral("A"))
        .id(QStringLiteral("a1"))
        .price(118)
        .stock(10)
        .saleGst(QStringLiteral("18"), QStringLiteral("100.00"), QStringLiteral("18.00"),
                 QStringLiteral("9.00"))
        .created(QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc()));
}

Product plain(const char *id, const char *name, double price, double stock)
{
    return ProductRecord(QString::fromUtf8(name))
        .id(QString::fromUtf8(id))
        .price(price)
        .stock(stock)
        .untaxedSale()
        .created(QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc()));
}

OrderItemInput line(Product p, double quantity, const QString &discount = QStringLiteral("0"))
{
    return pickedLine(std::move(p), quantity, discount);
}

QList<QPair<QString, double>> items(const Json &kotBody)
{
    QList<QPair<QString, double>> out;
    for (const Json &item : kotBody.at("item"))
        out.append(
            {QString::fromStdString(item.at("name").get<std::string>()), item.at("quantity").get<double>()});
    return out;
}

QStringList keys(const Json &object)
{
    QStringList out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

} // namespace

using Lines = QList<QPair<QString, double>>;

class TestCreateSale : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    std::unique_ptr<ScriptedResponder> responder;
    std::unique_ptr<Navigator> navigator;

    CreateSale *open(BillingPageArgs args)
    {
        detach(navigator->push(QStringLiteral("/create_sale"), std::move(args)),
               "the sale screen, closed with the navigator");
        auto *screen = qobject_cast<CreateSale *>(navigator->topPage());
        if (screen)
            (void)QTest::qWaitForWindowExposed(screen);
        return screen;
    }

    bool pick(CreateSale *screen, QList<Product> picked)
    {
        return pickWith(*navigator, screen, std::move(picked));
    }

    QString snack() const { return shownSnack(*navigator); }

    QStringList writes() const
    {
        QStringList out;
        for (const QString &l : responder->lines())
            if (!l.startsWith(QLatin1String("GET")))
                out << l;
        return out;
    }

    QList<ScriptedRequest> writeRequests() const { return responder->writes(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("vantrel-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_create_sale"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        registerGlobalServices();
    }

    void init()
    {
        QSettings store;
        store.clear();
        store.setValue(preferences::pendingOrders, false);
        store.setValue(preferences::barcodeButton, true);
        responder = std::make_unique<ScriptedResponder>();
        responder->setHandler([](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.method != "GET")
                return ScriptedReply::json(200, R"({"message":"ok"})");
            return std::nullopt;
        });
        ApiV1Service::setBackendOrigin(responder->origin());
        navigator = ScreenFixture::mount(&buildRoute, {1000, 800});
    }

    void cleanup()
    {
        globalServices().navigatorKey->current = nullptr;
        navigator.reset();
        responder.reset();
    }

    // A double click saves once; the KOT goes first, then the bill; a later save updates with only its changes.
    void newBillSavesKotThenBillOnce()
    {
        CreateSale *screen = open({});
        QVERIFY(screen);
        Product a = productA();
        a.quantityToBeSold = 2;
        Product b = plain("b1", "B", 50, 5);
        b.quantityToBeSold = 1;
        QVERIFY(pick(screen, {a, b}));
        QCOMPARE(screen->cards().size(), 2);
        screen->continueButton()->click();
        screen->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/billing-list"));
        QCOMPARE(writes(), QStringList({"POST /api/v1/kot/new", "POST /api/v1/billingorder/new"}));

        const Json kot = writeRequests()[0].json();
        QCOMPARE(keys(kot), QStringList({"kotId", "item"}));
        const QString id = QString::fromStdString(kot.at("kotId").get<std::string>());
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"))
                     .match(id)
                     .hasMatch(),
                 qPrintable(id));
        QCOMPARE(items(kot), (Lines{{"A", 2.0}, {"B", 1.0}}));
        QVERIFY(writeRequests()[0].body.contains(R"("name":"A","quantity":2.0)"));

        const ScriptedRequest billRequest = writeRequests()[1];
        const Json bill = billRequest.json();
        QCOMPARE(keys(bill),
                 QStringList({"orderReady", "id", "kotId", "orderItems", "modeOfPayment", "party",
                              "reciverName", "businessName", "businessAddress", "gst", "tableNo"}));
        QCOMPARE(QString::fromStdString(bill.at("kotId").get<std::string>()), id);
        QVERIFY2(billRequest.body.contains(R"({"price":118.0,"quantity":2.0,)"),
                 billRequest.body.constData());
        QVERIFY(billRequest.body.contains(R"("discountAmt":"0","originalbaseSellingPrice":"100.0")"));
        QCOMPARE(bill.at("orderItems").size(), 2u);

        // Back on the screen: one more of A is the only change a second save carries, and it updates the bill.
        navigator->pop();
        QTRY_COMPARE(navigator->topPage(), screen);
        responder->clearRequests();
        screen->increase(0);
        screen->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/billing-list"));
        const QByteArray segment = QUrl::toPercentEncoding(id);
        QCOMPARE(writes(),
                 QStringList({"PUT /api/v1/kot/" + segment, "PUT /api/v1/billingorder/" + segment}));
        QCOMPARE(items(writeRequests()[0].json()), (Lines{{"A", 1.0}}));
    }

    // Decreases, then removals, then growths; the blank of the KOT id goes as %20; nothing is created.
    void reopenedBillUpdatesWithTheDifference()
    {
        CreateSale *screen = open(
            {{line(productA(), 2), line(plain("b1", "B", 50, 5), 1)}, kotId, QStringLiteral("4")});
        QVERIFY(screen);
        screen->increase(0);
        screen->decrease(1);
        Product c = plain("c1", "C", 20, 3);
        c.quantityToBeSold = 1;
        QVERIFY(pick(screen, {c}));
        QCOMPARE(screen->cards().size(), 2);
        QCOMPARE(screen->order().orderItems[1].product->name, QStringLiteral("C"));

        screen->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/billing-list"));
        QCOMPARE(writes(),
                 QStringList({"PUT /api/v1/kot/" + kotSegment, "PUT /api/v1/billingorder/" + kotSegment}));
        QCOMPARE(items(writeRequests()[0].json()), (Lines{{"B", -1.0}, {"A", 1.0}, {"C", 1.0}}));
        QCOMPARE(QString::fromStdString(writeRequests()[1].json().at("tableNo").get<std::string>()),
                 QStringLiteral("4"));
    }

    void reopenedBillWithoutChangesSendsAnEmptyKot()
    {
        CreateSale *screen = open({{line(productA(), 2)}, kotId, QStringLiteral("null")});
        QVERIFY(screen);
        QCOMPARE(screen->order().tableNo, QStringLiteral(""));
        screen->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/billing-list"));
        QCOMPARE(writes(),
                 QStringList({"PUT /api/v1/kot/" + kotSegment, "PUT /api/v1/billingorder/" + kotSegment}));
        QCOMPARE(writeRequests()[0].body, QByteArray(R"({"item":[]})"));
    }

    // A bill create that fails leaves the screen as it was; the retry keeps the KOT and sends only the bill.
    void retryAfterAFailedBillSendsOnlyTheBill()
    {
        int billTries = 0;
        responder->setHandler([&billTries](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.path() == "/api/v1/billingorder/new" && billTries++ == 0)
                return ScriptedReply::json(500, R"({"message":"try again"})");
            return ScriptedReply::json(200, R"({"message":"ok"})");
        });
        CreateSale *screen = open({{line(productA(), 2)}, std::nullopt, std::nullopt});
        QVERIFY(screen);
        screen->continueButton()->click();
        QTRY_COMPARE(writes().size(), 2);
        QTRY_VERIFY(screen->continueButton()->isEnabled());
        QCOMPARE(navigator->topPage(), screen);

        screen->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/billing-list"));
        QCOMPARE(writes(), QStringList({"POST /api/v1/kot/new", "POST /api/v1/billingorder/new",
                                        "POST /api/v1/billingorder/new"}));
        const auto requests = writeRequests();
        const auto kotOf = [](const ScriptedRequest &r) {
            return QString::fromStdString(r.json().at("kotId").get<std::string>());
        };
        QCOMPARE(kotOf(requests[2]), kotOf(requests[0]));
        QCOMPARE(kotOf(requests[1]), kotOf(requests[0]));
    }

    void continueWithoutLines_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("message");
        QTest::newRow("pending bills") << false << "/billing-list"
                                       << "";
        QTest::newRow("skip pending bills") << true << "/create_sale"
                                            << "No products added !";
    }

    void continueWithoutLines()
    {
        QFETCH(bool, skip);
        QSettings().setValue(preferences::pendingOrders, skip);
        CreateSale *screen = open({});
        QVERIFY(screen);
        QCOMPARE(screen->skipPendingOrders(), skip);
        screen->continueButton()->click();
        QTEST(navigator->topRouteName(), "route");
        QFETCH(QString, message);
        QTRY_COMPARE(snack(), message);
        QVERIFY(writes().isEmpty());
    }

    void skipFlagHandsTheOrderToCheckout()
    {
        QSettings().setValue(preferences::pendingOrders, true);
        CreateSale *screen = open({{line(productA(), 2)}, std::nullopt, std::nullopt});
        QVERIFY(screen);
        screen->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/checkout"));
        QVERIFY(writes().isEmpty());
    }

    // step: "+", "-" or a typed value.
    void quantitySteps_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("newQuantity");
        QTest::addColumn<QString>("newDiscount");
        QTest::addColumn<QString>("message");
        QTest::newRow("plus keeps the discount per unit") << 5.0 << 2.0 << "10.00"
                                                          << "+" << 1 << 3.0 << "15.00"
                                                          << "";
        QTest::newRow("plus at the stock") << 5.0 << 5.0 << "10.00"
                                           << "+" << 1 << 5.0 << "10.00"
                                           << "Quantity not available";
        QTest::newRow("plus rounds") << 5.0 << 1.23456 << "0"
                                     << "+" << 1 << 2.2346 << "0.00"
                                     << "";
        QTest::newRow("minus") << 5.0 << 3.0 << "9"
                               << "-" << 1 << 2.0 << "9"
                               << "";
        QTest::newRow("minus at 1 removes") << 5.0 << 1.0 << "0"
                                            << "-" << 0 << 0.0 << ""
                                            << "";
        QTest::newRow("typed the stock") << 5.0 << 1.0 << "0"
                                         << "5" << 1 << 5.0 << "0"
                                         << "";
        QTest::newRow("typed unrounded") << 5.0 << 1.0 << "0"
                                         << "1.23456" << 1 << 1.23456 << "0"
                                         << "";
        QTest::newRow("typed above the stock") << 5.0 << 1.0 << "0"
                                               << "5.5" << 1 << 1.0 << "0"
                                               << "Quantity not available";
        QTest::newRow("typed 0 removes") << 5.0 << 2.0 << "0"
                                         << "0" << 0 << 0.0 << ""
                                         << "";
        QTest::newRow("typed negative removes") << 5.0 << 2.0 << "0"
                                                << "-1" << 0 << 0.0 << ""
                                                << "";
        // Fractional sales leave binary residue in the stock (2 - 0.8 - 0.8): what it shows can still be sold.
        QTest::newRow("typed the last 0.4 of a drifted stock") << 0.3999999999999999 << 0.1 << "0"
                                                               << "0.4" << 1 << 0.4 << "0"
                                                               << "";
        QTest::newRow("typed above a drifted stock") << 0.3999999999999999 << 0.1 << "0"
                                                     << "0.41" << 1 << 0.1 << "0"
                                                     << "Quantity not available";
        QTest::newRow("plus to the last one of a drifted stock") << 2.9999999999999996 << 2.0 << "0"
                                                                 << "+" << 1 << 3.0 << "0.00"
                                                                 << "";
    }

    void quantitySteps()
    {
        QFETCH(double, stock);
        QFETCH(double, quantity);
        QFETCH(QString, discount);
        QFETCH(QString, step);
        CreateSale *screen = open(
            {{line(plain("b1", "B", 50, stock), quantity, discount)}, std::nullopt, std::nullopt});
        QVERIFY(screen);
        if (step == "+")
            screen->increase(0);
        else if (step == "-")
            screen->decrease(0);
        else
            screen->quantityTyped(0, step.toDouble());
        QTEST(int(screen->order().orderItems.size()), "lines");
        QTEST(int(screen->cards().size()), "lines");
        if (!screen->order().orderItems.isEmpty()) {
            const OrderItemInput &l = screen->order().orderItems[0];
            QTEST(l.quantity, "newQuantity");
            QTEST(l.discountAmt, "newDiscount");
            QCOMPARE(l.product->quantityToBeSold.value_or(-1), l.quantity);
        }
        QFETCH(QString, message);
        QTRY_COMPARE(snack(), message);
    }

    void pickerMergesAndRounds()
    {
        CreateSale *screen = open({});
        QVERIFY(screen);
        Product b = plain("b1", "B", 50, 5);
        Product zero = plain("z1", "Z", 10, 5);
        zero.quantityToBeSold = 0.00001;
        for (double picked : {1.23456, 1.0}) {
            b.quantityToBeSold = picked;
            Product again = b;
            again.quantityToBeSold = 4; // a later product of the same id is dropped
            QVERIFY(pick(screen, {b, zero, again}));
        }
        QCOMPARE(screen->order().orderItems.size(), 1);
        QCOMPARE(screen->order().orderItems[0].quantity, 2.2346);
        QCOMPARE(screen->order().orderItems[0].product->quantityToBeSold.value_or(0), 2.2346);
    }

    void barcodeReads()
    {
        Json stocked = Json::object();
        stocked["_id"] = "b1";
        stocked["name"] = "B";
        stocked["createdAt"] = "2024-03-05T10:00:00.000Z";
        stocked["sellingPrice"] = 50;
        stocked["quantity"] = 5;
        Json empty = stocked;
        empty["_id"] = "e1";
        empty["name"] = "E";
        empty["quantity"] = 0;
        responder->on("GET", "/api/v1/inventory/barcode/111",
                      ScriptedReply::json(200, Json{{"inventory", stocked}}));
        responder->on("GET", "/api/v1/inventory/barcode/222",
                      ScriptedReply::json(200, Json{{"inventory", empty}}));
        responder->on("GET", "/api/v1/inventory/barcode/333", ScriptedReply::json(200, R"({"product":{}})"));

        CreateSale *screen = open({{line(plain("b1", "B", 50, 5), 2)}, std::nullopt, std::nullopt});
        QVERIFY(screen);
        awaitTask(screen->onBarcode(QStringLiteral(" 1 1\t1 ")));
        QCOMPARE(responder->lines().last(), QStringLiteral("GET /api/v1/inventory/barcode/111"));
        QTRY_COMPARE(snack(), QStringLiteral("Product already present"));
        QCOMPARE(screen->order().orderItems[0].quantity, 2.0);

        awaitTask(screen->onBarcode(QStringLiteral("333")));
        QCOMPARE(screen->order().orderItems.size(), 1);

        awaitTask(screen->onBarcode(QStringLiteral("222")));
        QCOMPARE(screen->order().orderItems.size(), 2);
        QCOMPARE(screen->order().orderItems[1].quantity, 1.0);
        QCOMPARE(screen->order().orderItems[1].discountAmt, QStringLiteral("0"));
        QCOMPARE(screen->cards().size(), 2);
    }

    void entryCopiesTheCallersLines()
    {
        BillingPageArgs args{{line(plain("b1", "B", 50, 5), 2)}, std::nullopt, std::nullopt};
        CreateSale *screen = open(args);
        QVERIFY(screen);
        screen->increase(0);
        QCOMPARE(args.orderItems[0].quantity, 2.0);
        QCOMPARE(screen->prevOrder().orderItems[0].quantity, 2.0);
        QCOMPARE(screen->order().orderItems[0].quantity, 3.0);
    }
};

VANTREL_QTEST_MAIN(TestCreateSale)
#include "tst_create_sale.moc"
