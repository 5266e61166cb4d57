// The purchase, sale-return and estimate screens against the real backend, driven as a cashier drives them
// through the picker, the camera scan, the line dialog and checkout, asserting on what the server received and
// what it then holds.
#include "await_task.h"
#include "entry_driver.h"
#include "fake_scanner.h"
#include "fixed_network_time.h"
#include "outcome_value.h"
#include "screen_fixture.h"
#include "test_application.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "pages/checkout/checkout.h"
#include "pages/checkout/checkout_form_view.h"
#include "pages/create_estimate.h"
#include "pages/create_purchase.h"
#include "pages/create_sale_return.h"
#include "pages/search_result.h"
#include "services/api_v1.h"
#include "services/global.h"
#include "services/product_service.h"
#include "widgets/add_discount_dialog.h"
#include "widgets/custom_button.h"
#include "widgets/custom_drop_down.h"
#include "widgets/custom_text_field.h"
#include "widgets/custom_text_field2.h"
#include "widgets/product_card_horizontal.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Reads a JSON string value as a QString.
QString text(const Json &value) { return QString::fromStdString(value.get<std::string>()); }

void click(CustomButton *button)
{
    QVERIFY(button);
    // Presses the centre of the button's drawn rectangle; a failing QVERIFY here leaves only this
    // helper, on a null button.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->buttonRect().center());
}

} // namespace

class TestEntriesRealServer : public QObject {
    Q_OBJECT

    ScreenFixture f;
    // Registered as the global scanner in initTestCase; init reassigns it in place, so the
    // registered address stays valid across tests.
    FakeScanner scanner;
    // Answers every network time request with the moment set in initTestCase.
    FixedNetworkTime fixedTime;
    QString rice, curd;

    // Every seeded product gets purchase price 40 and HSN 1006 added; the id returned is the new
    // inventory record's _id from the reply.
    QString seed(Json product)
    {
        product["purchasePrice"] = "40";
        product["hsn"] = "1006";
        const ApiReply reply = awaitTask(
            ApiV1Service::postRequest(QStringLiteral("/inventory/new"), product));
        return text(reply.body.at("inventory").at("_id"));
    }

    // Reads stock from a fresh product fetch, so it reflects what the server now holds.
    double stockOf(const QString &id) { return awaitValue(ProductService::shared().getProduct(id)).quantity; }

    template <class Screen> Screen *open(const QString &route, std::any argument = {})
    {
        f.push(route, std::move(argument));
        // qobject_cast yields nullptr when the top page is not the expected screen type.
        return qobject_cast<Screen *>(f.navigator->topPage());
    }

    // Filters the proxy's recorded requests by method and exact path; the path keeps its percent
    // escapes, which the barcode check relies on.
    QList<ScriptedRequest> sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<ScriptedRequest> out;
        for (const ScriptedRequest &r : f.server->proxy().requests())
            if (r.method == method && r.path() == path)
                out << r;
        return out;
    }

    // Continue into checkout; the checkout screen once its counts and user have arrived.
    CheckoutPage *toCheckout(OrderEntryPage *page)
    {
        click(page->continueButton());
        // Returns nullptr if the checkout route has not reached the top within qWaitFor's default
        // timeout.
        if (!QTest::qWaitFor([this] { return f.navigator->topRouteName() == QLatin1String("/checkout"); }))
            return nullptr;
        return qobject_cast<CheckoutPage *>(f.navigator->topPage());
    }

private Q_SLOTS:
    void initTestCase()
    {
        platform::CameraScanner::setInstance(&scanner);
        fixedTime.answer = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        platform::NetworkTime::setInstance(&fixedTime);
    }

    void cleanupTestCase()
    {
        platform::CameraScanner::setInstance(nullptr);
        platform::NetworkTime::setInstance(nullptr);
    }

    void init()
    {
        // Assignment clears the scan count, code and flags while keeping the object the scanner
        // instance points to.
        scanner = FakeScanner{};
        f.start({}, ScreenFixture::Messages::shown);
        // Rice: stock 10, price 118 with 18 percent GST on a base of 100.00, and a barcode holding
        // a blank and a slash.
        rice = seed({{"name", "Rice"},
                     {"sellingPrice", "118"},
                     {"quantity", "10"},
                     {"GSTRate", "18"},
                     {"saleSGST", "9.00"},
                     {"saleCGST", "9.00"},
                     {"saleIGST", "18.00"},
                     {"baseSellingPrice", "100.00"},
                     {"barCode", "890 123/4"}});
        // Curd: stock 1, so a purchase or a second scan quickly passes it.
        curd = seed({{"name", "Curd"}, {"sellingPrice", "50"}, {"quantity", "1"}, {"barCode", "5550"}});
        f.open(&buildRoute, {1280, 800});
        // Cleared so the seeding posts do not count in the request checks.
        f.server->proxy().clearRequests();
    }

    void cleanup() { f.stop(); }

    // Bought past the stock in the picker and once more on the card; checkout stores it and the stock rises.
    void purchaseFromThePickerToTheStore()
    {
        auto *page = open<CreatePurchase>(QStringLiteral("/create_purchase"));
        QVERIFY(page);
        click(page->addManuallyButton());
        SearchProductListScreen *picker = nullptr;
        QTRY_VERIFY((picker = qobject_cast<SearchProductListScreen *>(f.navigator->topPage())));
        // Both seeded products must be listed before curd's card is looked up.
        QTRY_COMPARE(picker->shownProducts().size(), 2);
        ProductCardHorizontal *card = picker->cardOf(curd);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        // Looked up again after the tap, so the quantity field used belongs to the card as it
        // stands now.
        card = picker->cardOf(curd);
        card->quantityField()->selectAll();
        // 12 is past curd's stock of 1, and the purchase picker accepts it.
        QTest::keyClicks(card->quantityField(), QStringLiteral("12"));
        QTest::keyClick(card->quantityField(), Qt::Key_Return);
        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("continueButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(page->cards().size(), 1);
        QCOMPARE(page->order().orderItems[0].quantity, 12.0);
        QTest::mouseClick(page->cards()[0]->plusButton(), Qt::LeftButton);
        // The card's plus button raises the line to 13, again past the stock.
        QCOMPARE(page->order().orderItems[0].quantity, 13.0);

        CheckoutPage *checkout = toCheckout(page);
        QVERIFY(checkout);
        QCOMPARE(checkout->state().orderType, OrderType::purchase);
        QTRY_VERIFY(checkout->form()->modeField(0));
        CustomDropDownField *mode = checkout->form()->modeField(0);
        const int cash = mode->items().indexOf(QStringLiteral("Cash"));
        QVERIFY(cash >= 0);
        mode->comboBox()->setCurrentIndex(cash);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted by hand.
        Q_EMIT mode->comboBox()->activated(cash);
        // 520 equals 13 units at the seeded purchase price of 40.
        QTest::keyClicks(checkout->form()->amountField(0)->lineEdit(), QStringLiteral("520"));
        // Cleared again so only the requests caused by saving are counted.
        f.server->proxy().clearRequests();
        click(checkout->saveButton());
        QTRY_COMPARE(sent("POST", "/api/v1/purchaseOrder/new").size(), 1);
        const Json body = sent("POST", "/api/v1/purchaseOrder/new")[0].json();
        QCOMPARE(body.at("orderItems").size(), 1u);
        QCOMPARE(body["orderItems"][0]["quantity"].get<double>(), 13.0);
        QCOMPARE(text(body["orderItems"][0]["product"]), curd);
        // 1 in stock plus 13 bought gives 14; QTRY waits until a fresh fetch shows it.
        QTRY_COMPARE(stockOf(curd), 14.0);
    }

    // Read twice with the camera (the code goes as one path segment), priced down in the line dialog, returned.
    void saleReturnScannedPricedAndStored()
    {
        auto *page = open<CreateSaleReturn>(QStringLiteral("/create_sale_return"));
        QVERIFY(page);
        // A code with a blank and a slash, which must be escaped to stay a single path segment.
        scanner.code = QStringLiteral("890 123/4");
        for (int scan = 1; scan <= 2; ++scan) {
            click(page->scanButton());
            QTRY_COMPARE(scanner.scans, scan);
            QTRY_COMPARE(f.navigator->top(), page);
            // Each scan of the same code adds one to the single line rather than starting a second
            // line.
            QTRY_COMPARE(page->order().orderItems.value(0).quantity, double(scan));
        }
        // The blank goes as %20 and the slash as %2F, once per scan.
        QCOMPARE(sent("GET", "/api/v1/inventory/barcode/890%20123%2F4").size(), 2);
        QCOMPARE(page->order().orderItems.size(), 1);

        ProductCardPurchase *card = page->cards().value(0);
        QVERIFY(card);
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(card, &press);
        AddDiscountDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.navigator->findChild<AddDiscountDialog *>()));
        // The long press fetches rice's catalogue copy once before the dialog opens.
        QCOMPARE(sent("GET", "/api/v1/inventory/" + rice.toUtf8()).size(), 1);
        // The hint carries the selling price, 118, with one decimal.
        QCOMPARE(dialog->totalField()->lineEdit()->placeholderText(), QStringLiteral("Enter total (118.0)"));
        QTest::keyClicks(dialog->totalField()->lineEdit(), QStringLiteral("100"));
        dialog->submit();
        QTRY_COMPARE(page->order().orderItems[0].product->sellingPrice, 100.0);
        // A typed total of 100 becomes the selling price, and the base is 100 / 1.18 =
        // 84.7457627118644 under rice's 18 percent GST.
        QCOMPARE(page->order().orderItems[0].product->baseSellingPrice.value_or(QString()),
                 QStringLiteral("84.7457627118644"));

        CheckoutPage *checkout = toCheckout(page);
        QVERIFY(checkout);
        QCOMPARE(checkout->state().orderType, OrderType::saleReturn);
        f.server->proxy().clearRequests();
        click(checkout->saveButton());
        QTRY_COMPARE(sent("POST", "/api/v1/salesOrder/return").size(), 1);
        const ScriptedRequest stored = sent("POST", "/api/v1/salesOrder/return")[0];
        // The raw body's start is checked, so key order and the number form (100.0, 2.0) are
        // pinned as well as the values.
        QVERIFY2(stored.body.startsWith("{\"orderItems\":[{\"price\":100.0,\"quantity\":2.0,\"product\":\""
                                        + rice.toUtf8() + '"'),
                 stored.body.left(120).constData());
        // Stock 10 plus the 2 units returned gives 12.
        QTRY_COMPARE(stockOf(rice), 12.0); // the goods came back
    }

    // A code the shop does not know: the backend's message shows, the estimate stays as it was.
    void estimateScanOfAnUnknownCode()
    {
        Order estimate;
        // tableNo "-1", as the entry-screen tests give an estimate too.
        estimate.tableNo = QStringLiteral("-1");
        auto *page = open<CreateEstimate>(QStringLiteral("/create_estimate"),
                                          EstimateBillingPageArgs{estimate, false});
        QVERIFY(page);
        scanner.code = QStringLiteral("5550");
        click(page->scanButton());
        QTRY_COMPARE(page->order().orderItems.size(), 1);
        QTRY_COMPARE(f.navigator->top(), page);
        // Curd's stock is 1: the camera raises it past that, plus refuses.
        click(page->scanButton());
        // The second scan takes the line to 2 even though curd's stock is 1.
        QTRY_COMPARE(page->order().orderItems[0].quantity, 2.0);
        QTRY_COMPARE(f.navigator->top(), page);
        page->increase(0);
        // increase refuses the third unit, leaving 2.
        QCOMPARE(page->order().orderItems[0].quantity, 2.0);

        scanner.code = QStringLiteral("000");
        click(page->scanButton());
        QTRY_COMPARE(scanner.scans, 3);
        // The backend's own message reaches the snack bar.
        QTRY_COMPARE(shownSnack(*f.navigator), QStringLiteral("No product found with this barcode"));
        QTRY_COMPARE(f.navigator->top(), page);
        QCOMPARE(page->order().orderItems.size(), 1);
        // The failed lookup adds no line and leaves the quantity where it was.
        QCOMPARE(page->order().orderItems[0].quantity, 2.0);
    }
};

VANTREL_TEST_MAIN(TestEntriesRealServer)
#include "tst_entries_real_server.moc"
