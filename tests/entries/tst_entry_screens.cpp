// The purchase, estimate and sale-return entry screens driven as a cashier drives them, against a recording
// responder: their quantity rules, the picker merge, the camera scan and the hand-over to checkout.
#include "await_task.h"
#include "entry_driver.h"
#include "fake_scanner.h"
#include "records.h"
#include "screen_fixture.h"
#include "scripted_responder.h"
#include "test_application.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "pages/checkout/checkout.h"
#include "pages/create_estimate.h"
#include "pages/create_purchase.h"
#include "pages/create_sale_return.h"
#include "pages/search_result.h"
#include "services/api_v1.h"
#include "services/detach.h"
#include "services/global.h"
#include "widgets/add_discount_dialog.h"
#include "widgets/custom_button.h"
#include "widgets/custom_continue_button.h"
#include "widgets/custom_text_field.h"
#include "widgets/product_card_horizontal.h"

#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// A product whose name is its id in capitals, with the given stock and price and an untaxed sale;
// the GST rate is text, "null" by default, and the creation time is fixed in UTC.
Product product(const char *id, double stock, const char *gstRate = "null", double price = 50)
{
    return ProductRecord(QString::fromUtf8(id).toUpper())
        .id(QString::fromUtf8(id))
        .price(price)
        .stock(stock)
        .untaxedSale()
        .gstRate(QString::fromUtf8(gstRate))
        .created(QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc()));
}

// A picked line with its discount as text, "0" by default.
OrderItemInput line(Product p, double quantity, const QString &discount = QStringLiteral("0"))
{
    return pickedLine(std::move(p), quantity, discount);
}

// A barcode lookup body: under "inventory", a product named "Scanned" priced 20 with the given id
// and stock.
Json inventory(const char *id, double stock)
{
    return Json{{"inventory",
                 {{"_id", id},
                  {"name", "Scanned"},
                  {"createdAt", "2024-03-05T10:00:00.000Z"},
                  {"sellingPrice", 20},
                  {"quantity", stock}}}};
}

} // namespace

class TestEntryScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedResponder> responder;
    // Built by ScreenFixture::mount in each init at 1000 by 800, and destroyed in cleanup before
    // the responder.
    std::unique_ptr<Navigator> navigator;
    FakeScanner scanner;

    // "purchase", "estimate" or "return", holding the given lines (a return gets them through its picker).
    OrderEntryPage *open(const QString &screen, const QList<OrderItemInput> &lines = {})
    {
        QString route;
        std::any argument;
        if (screen == QLatin1String("purchase")) {
            route = QStringLiteral("/create_purchase");
            if (!lines.isEmpty())
                argument = BillingPageArgs{lines, std::nullopt, std::nullopt};
        } else if (screen == QLatin1String("estimate")) {
            route = QStringLiteral("/create_estimate");
            Order estimate;
            estimate.tableNo = QStringLiteral("-1");
            estimate.orderItems = lines;
            argument = EstimateBillingPageArgs{estimate, false};
        } else {
            route = QStringLiteral("/create_sale_return");
        }
        // The push task is detached rather than awaited; the page is read from the top straight
        // after.
        detach(navigator->push(route, argument), "the entry screen, closed with the navigator");
        auto *page = qobject_cast<OrderEntryPage *>(navigator->topPage());
        if (!page)
            return nullptr;
        if (screen == QLatin1String("return") && !lines.isEmpty()) {
            QList<Product> picked;
            for (const OrderItemInput &l : lines)
                picked.append(*l.product);
            // If the picker run fails, the caller gets no screen and its QVERIFY fails.
            if (!pick(page, picked))
                return nullptr;
        }
        return page;
    }

    bool pick(OrderEntryPage *screen, QList<Product> picked)
    {
        return pickWith(*navigator, screen, std::move(picked));
    }

    // Empty when no snack bar shows; the quantity tests compare against "" for that case.
    QString snack() const { return shownSnack(*navigator); }

private Q_SLOTS:
    void initTestCase() { platform::CameraScanner::setInstance(&scanner); }

    void cleanupTestCase() { platform::CameraScanner::setInstance(nullptr); }

    void init()
    {
        // Reassigned in place so the instance set in initTestCase still points at it, with counts
        // and code cleared.
        scanner = FakeScanner{};
        responder = std::make_unique<ScriptedResponder>();
        // A fresh responder for each test becomes the backend, so recorded requests and scripted
        // replies never carry over.
        ApiV1Service::setBackendOrigin(responder->origin());
        navigator = ScreenFixture::mount(&buildRoute, {1000, 800});
    }

    void cleanup()
    {
        // Cleared first so the global navigator key does not point at a navigator about to be
        // destroyed; the navigator then goes before the responder it may still be calling.
        globalServices().navigatorKey->current = nullptr;
        navigator.reset();
        responder.reset();
    }

    void continueHandsTheOrderToCheckout_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("orderType");
        QTest::addColumn<QString>("orderId");
        QTest::newRow("purchase") << "purchase" << int(OrderType::purchase) << "";
        QTest::newRow("estimate") << "estimate" << int(OrderType::estimate) << "";
        // Only the return hands over an order id, "0"; the others have none, and value_or turns
        // that into "".
        QTest::newRow("return") << "return" << int(OrderType::saleReturn) << "0";
    }

    void continueHandsTheOrderToCheckout()
    {
        QFETCH(QString, screen);
        OrderEntryPage *page = open(screen);
        QVERIFY(page);
        page->continueButton()->click();
        // With no lines the screen refuses, shows the message and stays on top.
        QTRY_COMPARE(snack(), QStringLiteral("No Products added"));
        QCOMPARE(navigator->topPage(), page);

        // quantityToBeSold 2 is what the picker turns into the line quantity.
        QVERIFY(pick(page, {[] {
                         Product p = product("b1", 5);
                         p.quantityToBeSold = 2;
                         return p;
                     }()}));
        page->continueButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/checkout"));
        auto *checkout = qobject_cast<CheckoutPage *>(navigator->topPage());
        QVERIFY(checkout);
        QTEST(int(checkout->state().orderType), "orderType");
        QCOMPARE(checkout->state().order.orderItems.size(), 1);
        QCOMPARE(checkout->state().order.orderItems[0].quantity, 2.0);
        // All three screens hand over tableNo "-1".
        QCOMPARE(checkout->state().order.tableNo, QStringLiteral("-1"));
        QTEST(checkout->state().order.id.value_or(QString()), "orderId");
        QVERIFY(!checkout->state().viewOnly);
        // The entry screen stays underneath.
        navigator->pop();
        // Popping checkout shows the same entry screen again.
        QTRY_COMPARE(navigator->topPage(), page);
    }

    // step: "+", "-" or a typed value; the product's stock is 5.
    void quantitySteps_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("newQuantity");
        QTest::addColumn<QString>("newDiscount");
        QTest::addColumn<QString>("message");
        // Purchase rows: plus and typed values may pass the stock of 5; 1.23456 + 1 = 2.23456 is
        // rounded to four decimals, 2.2346; minus at 1 and a typed 0 remove the line; a typed
        // negative is refused with a message and the quantity stays.
        QTest::newRow("purchase plus past the stock") << "purchase" << 5.0 << "0"
                                                      << "+" << 1 << 6.0 << "0"
                                                      << "";
        QTest::newRow("purchase plus rounds") << "purchase" << 1.23456 << "0"
                                              << "+" << 1 << 2.2346 << "0"
                                              << "";
        QTest::newRow("purchase minus") << "purchase" << 3.0 << "0"
                                        << "-" << 1 << 2.0 << "0"
                                        << "";
        QTest::newRow("purchase minus at 1 removes") << "purchase" << 1.0 << "0"
                                                     << "-" << 0 << 0.0 << ""
                                                     << "";
        QTest::newRow("purchase typed past the stock") << "purchase" << 1.0 << "0"
                                                       << "7.5" << 1 << 7.5 << "0"
                                                       << "";
        QTest::newRow("purchase typed negative") << "purchase" << 2.0 << "0"
                                                 << "-1" << 1 << 2.0 << "0"
                                                 << "Quantity cannot be negative";
        QTest::newRow("purchase typed 0 removes") << "purchase" << 2.0 << "0"
                                                  << "0" << 0 << 0.0 << ""
                                                  << "";

        // Estimate rows keep the discount per unit: 20.00 over 4 is 5.00 each, so 3 units get
        // 15.00; 10.00 over 2 is also 5.00, so 3 units get 15.00. Plus or a typed value past the
        // stock is refused; a typed negative removes the line.
        QTest::newRow("estimate minus keeps the discount per unit") << "estimate" << 4.0 << "20.00"
                                                                    << "-" << 1 << 3.0 << "15.00"
                                                                    << "";
        QTest::newRow("estimate plus keeps the discount per unit") << "estimate" << 2.0 << "10.00"
                                                                   << "+" << 1 << 3.0 << "15.00"
                                                                   << "";
        QTest::newRow("estimate plus at the stock") << "estimate" << 5.0 << "10.00"
                                                    << "+" << 1 << 5.0 << "10.00"
                                                    << "Quantity not available";
        QTest::newRow("estimate typed past the stock") << "estimate" << 1.0 << "0"
                                                       << "6" << 1 << 1.0 << "0"
                                                       << "Quantity not available";
        QTest::newRow("estimate typed negative removes") << "estimate" << 2.0 << "0"
                                                         << "-1" << 0 << 0.0 << ""
                                                         << "";

        // A return's lines come from its picker, so they carry no discount yet: minus leaves "0" as it is.
        QTest::newRow("return minus leaves the discount") << "return" << 3.0 << "0"
                                                          << "-" << 1 << 2.0 << "0"
                                                          << "";
        // Plus rescales the discount and writes it with two decimals, so "0" becomes "0.00",
        // whereas minus keeps "0".
        QTest::newRow("return plus") << "return" << 3.0 << "0"
                                     << "+" << 1 << 4.0 << "0.00"
                                     << "";
        // The stock itself, typed as 5, is allowed; a step or typed value beyond it is refused.
        QTest::newRow("return plus at the stock") << "return" << 5.0 << "0"
                                                  << "+" << 1 << 5.0 << "0"
                                                  << "Quantity not available";
        QTest::newRow("return typed the stock") << "return" << 1.0 << "0"
                                                << "5" << 1 << 5.0 << "0"
                                                << "";
        QTest::newRow("return typed past the stock") << "return" << 1.0 << "0"
                                                     << "5.5" << 1 << 1.0 << "0"
                                                     << "Quantity not available";
        QTest::newRow("return typed 0 removes") << "return" << 2.0 << "0"
                                                << "0" << 0 << 0.0 << ""
                                                << "";
    }

    void quantitySteps()
    {
        QFETCH(QString, screen);
        QFETCH(double, quantity);
        QFETCH(QString, discount);
        QFETCH(QString, step);
        // Every screen starts from one line of b1, whose stock is 5, with the row's quantity and
        // discount.
        OrderEntryPage *page = open(screen, {line(product("b1", 5), quantity, discount)});
        QVERIFY(page);
        QCOMPARE(page->cards().size(), 1);
        if (step == "+")
            page->increase(0);
        else if (step == "-")
            page->decrease(0);
        else
            page->quantityTyped(0, step.toDouble());
        // Counted on both the order and its cards, which must stay in step.
        QTEST(int(page->order().orderItems.size()), "lines");
        QTEST(int(page->cards().size()), "lines");
        if (!page->order().orderItems.isEmpty()) {
            const OrderItemInput &l = page->order().orderItems[0];
            QTEST(l.quantity, "newQuantity");
            QTEST(l.discountAmt, "newDiscount");
            // The product's quantityToBeSold mirrors the line quantity, and the card shows the
            // same value.
            QCOMPARE(l.product->quantityToBeSold.value_or(-1), l.quantity);
            QCOMPARE(page->cards()[0]->quantity(), l.quantity);
        }
        QFETCH(QString, message);
        // QTRY waits for a snack that may appear after the call returns; an empty expected message
        // means none shows.
        QTRY_COMPARE(snack(), message);
    }

    // These screens keep a picked quantity that rounds to 0 as a line of 0, and merge repeated picks.
    void pickerKeepsZeroLinesAndMerges_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("purchase") << "purchase";
        QTest::newRow("estimate") << "estimate";
        QTest::newRow("return") << "return";
    }

    void pickerKeepsZeroLinesAndMerges()
    {
        QFETCH(QString, screen);
        OrderEntryPage *page = open(screen);
        QVERIFY(page);
        Product b = product("b1", 50);
        Product zero = product("z1", 5);
        // 0.00001 rounds to 0 at four decimals, yet it stays on as a line of 0.
        zero.quantityToBeSold = 0.00001;
        b.quantityToBeSold = 1.23456;
        QVERIFY(pick(page, {b, zero}));
        b.quantityToBeSold = 3;
        // Picking b1 again merges into its line: 1.23456 + 3 = 4.23456, rounded to 4.2346.
        QVERIFY(pick(page, {b}));
        const QList<OrderItemInput> &lines = page->order().orderItems;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].quantity, 4.2346);
        QCOMPARE(lines[0].product->quantityToBeSold.value_or(-1), 4.2346);
        // The merged line stays first and the zero line second.
        QCOMPARE(lines[1].product->id, QStringLiteral("z1"));
        QCOMPARE(lines[1].quantity, 0.0);
        QCOMPARE(page->cards().size(), 2);
    }

    void pickerIsToldTheScreensOrder_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("orderType");
        QTest::newRow("purchase") << "purchase" << int(OrderType::purchase);
        QTest::newRow("estimate") << "estimate" << int(OrderType::estimate);
        QTest::newRow("return") << "return" << int(OrderType::saleReturn);
    }

    void pickerIsToldTheScreensOrder()
    {
        QFETCH(QString, screen);
        OrderEntryPage *page = open(screen, {line(product("b1", 5), 2)});
        QVERIFY(page);
        // Depth before opening, so the picker must add exactly one page.
        const int before = navigator->depth();
        page->addManuallyButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/search-product-list-screen"));
        QCOMPARE(navigator->depth(), before + 1);
        auto *picker = qobject_cast<SearchProductListScreen *>(navigator->topPage());
        QVERIFY(picker);
        // The picker opens for selecting, is told the screen's order type, and gets the lines
        // already on the screen.
        QVERIFY(picker->args().isSelecting);
        QTEST(int(picker->args().orderType), "orderType");
        QCOMPARE(picker->args().orderItems.size(), 1);
        QCOMPARE(picker->args().orderItems[0].product->id, QStringLiteral("b1"));
    }

    // result: "new" (a line of 1), "present" (one more, unrounded, past the stock), or "none".
    void cameraScan_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("noCamera");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("result");
        // Only the estimate and return screens are driven through the camera here.
        for (const char *screen : {"estimate", "return"}) {
            const QByteArray s(screen);
            // The blanks around 111 are kept and escaped in the path; the reply is b1, already on
            // the screen, so its line grows by one.
            QTest::newRow(s + " present")
                << screen << " 111 " << false << "GET /api/v1/inventory/barcode/%20111%20"
                << "present";
            // n1 is new to the screen: a second line of 1 is added even though its stock is 0.
            QTest::newRow(s + " new") << screen << "222" << false << "GET /api/v1/inventory/barcode/222"
                                      << "new";
            // A body without "inventory" and a 404 reply both add nothing.
            QTest::newRow(s + " no inventory")
                << screen << "333" << false << "GET /api/v1/inventory/barcode/333"
                << "none";
            QTest::newRow(s + " unknown code")
                << screen << "444" << false << "GET /api/v1/inventory/barcode/444"
                << "none";
            // An empty code leaves scanner.code unset, so the scan answers no code and no lookup
            // is sent.
            QTest::newRow(s + " cancelled") << screen << "" << false << ""
                                            << "none";
            // The fake scanner throws, as a machine without a camera does.
            QTest::newRow(s + " no camera") << screen << "111" << true << ""
                                            << "none";
        }
    }

    void cameraScan()
    {
        QFETCH(QString, screen);
        QFETCH(QString, code);
        QFETCH(bool, noCamera);
        responder->on("GET", "/api/v1/inventory/barcode/%20111%20",
                      ScriptedReply::json(200, inventory("b1", 2)));
        responder->on("GET", "/api/v1/inventory/barcode/222", ScriptedReply::json(200, inventory("n1", 0)));
        responder->on("GET", "/api/v1/inventory/barcode/333", ScriptedReply::json(200, R"({"product":{}})"));
        responder->on("GET", "/api/v1/inventory/barcode/444",
                      ScriptedReply::json(404, R"({"message":"Product not found"})"));
        // b1 with stock 2 and a line of 2, so a scan of a present code takes it past the stock.
        OrderEntryPage *page = open(screen, {line(product("b1", 2), 2)});
        QVERIFY(page);
        if (screen == QLatin1String("estimate"))
            page->quantityTyped(0, 1.23456); // unrounded, so that the scan's own step shows it rounds nothing
        // A copy of the first line before the scan, compared field by field afterwards.
        const OrderItemInput before = page->order().orderItems[0];
        responder->clearRequests();
        if (!code.isEmpty())
            scanner.code = code;
        scanner.noCamera = noCamera;

        // thirdButton starts the camera scan.
        QTest::mouseClick(page->thirdButton(), Qt::LeftButton);
        QTRY_COMPARE(scanner.scans, 1);
        // The loader sheet is what lies on top while the camera runs.
        QCOMPARE(scanner.topDuringScan, QStringLiteral("bottomSheetLoader"));
        QCOMPARE(scanner.lastOptions.cancelLabel, QStringLiteral("Cancel"));
        QCOMPARE(scanner.lastOptions.lineColor, QColor(Qt::black));
        QVERIFY(!scanner.lastOptions.showFlashIcon);
        // The loader closes in every case, and only the loader.
        QTRY_COMPARE(navigator->top(), page);

        QFETCH(QString, request);
        // (the picker that filled a return's line may still be loading its catalogue)
        const QStringList lookups = responder->lines().filter(QStringLiteral("/barcode/"));
        // Exactly one lookup for a code, none when cancelled or without a camera.
        QCOMPARE(lookups, request.isEmpty() ? QStringList() : QStringList{request});
        QFETCH(QString, result);
        const QList<OrderItemInput> &lines = page->order().orderItems;
        QCOMPARE(lines.size(), result == QLatin1String("new") ? 2 : 1);
        QCOMPARE(page->cards().size(), lines.size());
        const double grown = result == QLatin1String("present") ? 1 : 0;
        // For the estimate that is 1.23456 + 1 = 2.23456, unrounded, where the plus button would
        // round to four decimals.
        QCOMPARE(lines[0].quantity, before.quantity + grown);
        QCOMPARE(lines[0].discountAmt, before.discountAmt);
        QCOMPARE(lines[0].product->quantityToBeSold, before.product->quantityToBeSold);
        if (result == QLatin1String("new")) {
            QCOMPARE(lines[1].product->id, QStringLiteral("n1"));
            QCOMPARE(lines[1].quantity, 1.0);
            QCOMPARE(lines[1].discountAmt, QStringLiteral("0"));
            // The new line's price starts at 0.0 although the scanned product is priced 20.
            QCOMPARE(lines[1].price, 0.0);
        }
        if (result == QLatin1String("present")) {
            // Past the stock now: plus refuses.
            page->increase(0);
            // Refused: the quantity stays one above where it started.
            QCOMPARE(lines[0].quantity, before.quantity + 1);
            QTRY_COMPARE(snack(), QStringLiteral("Quantity not available"));
        }
    }

    // A stored estimate's lines get their prices back from the stored line price.
    void storedEstimateReDerivesPrices_data()
    {
        QTest::addColumn<bool>("isEdit");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("sellingPrice");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("igst");
        QTest::addColumn<QString>("half");
        // 118 at 18 percent: base 118 / 1.18 = 100.0, IGST 18.00, and CGST and SGST half that,
        // 9.00 each.
        QTest::newRow("18 %") << true << "18" << 118.0 << 118.0 << "100.0"
                              << "18.00"
                              << "9.00";
        // 100 at 5 percent: base 100 / 1.05 = 95.23809523809524, tax 4.76 to two decimals, halves
        // 2.38.
        QTest::newRow("5 %") << true << "5" << 100.0 << 100.0 << "95.23809523809524"
                             << "4.76"
                             << "2.38";
        // With no rate, 99.999 rounds to 100.0 at two decimals and every tax is 0.00.
        QTest::newRow("price to two decimals") << true << "null" << 99.999 << 100.0 << "100.0"
                                               << "0.00"
                                               << "0.00";
        // Not an edit: the product stays as product() built it, price 50 and the tax fields
        // reading "null", and the stored 118 is not used.
        QTest::newRow("new estimate untouched") << false << "18" << 118.0 << 50.0 << "null"
                                                << "null"
                                                << "null";
    }

    void storedEstimateReDerivesPrices()
    {
        QFETCH(bool, isEdit);
        QFETCH(QString, rate);
        QFETCH(double, price);
        OrderItemInput l = line(product("b1", 5, qPrintable(rate)), 2, QStringLiteral("4.00"));
        // The stored line price, from which an edited estimate re-derives the product's prices.
        l.price = price;
        Order estimate;
        estimate.orderItems = {l};
        estimate.tableNo = QStringLiteral("-1");
        detach(navigator->push(QStringLiteral("/create_estimate"), EstimateBillingPageArgs{estimate, isEdit}),
               "the estimate screen, closed with the navigator");
        auto *page = qobject_cast<CreateEstimate *>(navigator->topPage());
        QVERIFY(page);
        const OrderItemInput &shown = page->order().orderItems[0];
        QTEST(shown.product->sellingPrice, "sellingPrice");
        QTEST(shown.product->baseSellingPrice.value_or(QString()), "base");
        QTEST(shown.product->saleIGST.value_or(QString()), "igst");
        QTEST(shown.product->saleCGST.value_or(QString()), "half");
        QTEST(shown.product->saleSGST.value_or(QString()), "half");
        // Quantity and discount text pass through unchanged either way.
        QCOMPARE(shown.quantity, 2.0);
        QCOMPARE(shown.discountAmt, QStringLiteral("4.00"));
    }

    void purchaseScreenAsDrawn()
    {
        auto *page = qobject_cast<CreatePurchase *>(
            open(QStringLiteral("purchase"), {line(product("b1", 5), 2, "7")}));
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Purchase"));
        QCOMPARE(page->addManuallyButton()->text(), QStringLiteral("Add Product"));
        QVERIFY(qobject_cast<CustomContinueButton *>(page->continueButton()));
        QCOMPARE(page->createProductButton()->text(), QStringLiteral("Create Product"));
        QVERIFY(page->createProductButton()->buttonType() == ButtonType::outlined);
        QCOMPARE(page->order().tableNo, QStringLiteral("-1"));
        // No discount on a purchase card, and a long press opens nothing.
        ProductCardPurchase *card = page->cards().value(0);
        QVERIFY(card);
        // The line carries a discount of 7, yet the card's Discount row shows no 7.
        QVERIFY2(!card->rowValue(QStringLiteral("Discount")).contains(QLatin1Char('7')),
                 qPrintable(card->rowValue(QStringLiteral("Discount"))));
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(card, &press);
        // qWait(0) lets queued events run, so a dialog opened late would already be on top by the
        // check.
        QTest::qWait(0);
        QCOMPARE(navigator->top(), page);
        // Nor does the long press send any request.
        QVERIFY(responder->lines().isEmpty());

        page->createProductButton()->click();
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/create-product"));
        navigator->pop();
        QTRY_COMPARE(navigator->topPage(), page);
        // Returning from the create-product screen keeps the line.
        QCOMPARE(page->order().orderItems.size(), 1);
    }

    // A long press opens the line dialog in the screen's own form once the catalogue copy has answered.
    void longPressOpensTheDiscountDialog_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("title");
        QTest::addColumn<QString>("totalHint");
        // The estimate's dialog has a "Discount" title label and a hint with wider spacing; the
        // return's has no title.
        QTest::newRow("estimate") << "estimate" << true << "Enter total value   (118.0)";
        QTest::newRow("return") << "return" << false << "Enter total (118.0)";
    }

    void longPressOpensTheDiscountDialog()
    {
        QFETCH(QString, screen);
        Product g = product("g1", 5, "18", 118);
        g.baseSellingPrice = QStringLiteral("100.00");
        Json catalogue = inventory("g1", 5);
        catalogue["inventory"]["sellingPrice"] = 118;
        catalogue["inventory"]["GSTRate"] = "18";
        catalogue["inventory"]["baseSellingPrice"] = "100.00";
        // The catalogue copy the long press fetches; the dialog appears only after this reply.
        responder->on("GET", "/api/v1/inventory/g1", ScriptedReply::json(200, catalogue));
        OrderEntryPage *page = open(screen, {line(g, 1)});
        QVERIFY(page);
        ProductCardPurchase *card = page->cards().value(0);
        QVERIFY(card);
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(card, &press);
        AddDiscountDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = navigator->findChild<AddDiscountDialog *>()));
        // The most recent request is that catalogue fetch.
        QCOMPARE(responder->lines().last(), QStringLiteral("GET /api/v1/inventory/g1"));
        QFETCH(bool, title);
        bool hasTitle = false;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            hasTitle = hasTitle || label->text() == QLatin1String("Discount");
        QCOMPARE(hasTitle, title);
        QVERIFY(dialog->totalField());
        QTEST(dialog->totalField()->lineEdit()->placeholderText(), "totalHint");

        // Taxable value 90 in place of the base 100.00.
        QTest::keyClicks(dialog->taxableField()->lineEdit(), QStringLiteral("90"));
        dialog->submit();
        QTRY_COMPARE(navigator->top(), page);
        // The discount is 100.00 - 90 = 10.00 for the single unit.
        QTRY_COMPARE(page->order().orderItems[0].discountAmt, QStringLiteral("10.00"));
        const OrderItemInput &l = page->order().orderItems[0];
        // The base keeps the typed text, "90", and IGST is 18 percent of it, 16.20.
        QCOMPARE(l.product->baseSellingPrice, QStringLiteral("90"));
        QCOMPARE(l.product->saleIGST, QStringLiteral("16.20"));
        QVERIFY(page->cards()[0]->rowValue(QStringLiteral("Discount")).endsWith(QStringLiteral("10.00")));
    }
};

VANTREL_TEST_MAIN(TestEntryScreens)
#include "tst_entry_screens.moc"
