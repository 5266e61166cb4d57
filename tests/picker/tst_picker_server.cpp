// The product picker against the real backend with a catalogue of 45 products.
#include "app/navigator.h"
#include "app/routes.h"
#include "models/route_args.h"
#include "pages/create_sale.h"
#include "pages/search_result.h"
#include "screen_fixture.h"
#include "services/api_v1.h"
#include "services/global.h"
#include "test_application.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field2.h"
#include "widgets/expiry_filter.h"
#include "widgets/placeholder_page.h"
#include "widgets/product_card_horizontal.h"
#include "widgets/snack_bar.h"

#include "await_task.h"
#include "list_faults.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct PickOutcome {
    bool done = false;
    std::any value;
};

// Awaits the pushed route's task, then stores its value before raising done, so any check that
// sees done true can already read value.
QCoro::Task<> record(QCoro::Task<std::any> task, std::shared_ptr<PickOutcome> outcome)
{
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

} // namespace

class TestPickerServer : public QObject {
    Q_OBJECT

    ScreenFixture f;
    QStringList ids; // of the 45 products, in the order they were made

    QString snack() const { return f.snack(); }

    // Starts the push and keeps only the shared outcome to learn the result; the returned screen
    // is whatever is on top right after the push, and qobject_cast gives null if that is not the
    // product list.
    SearchProductListScreen *open(ProductListPageArgs args, std::shared_ptr<PickOutcome> outcome)
    {
        auto running = record(
            f.navigator->push(QStringLiteral("/search-product-list-screen"), std::move(args)), outcome);
        Q_UNUSED(running);
        return qobject_cast<SearchProductListScreen *>(f.navigator->top());
    }

    // Waits until the grid has a scroll range at all, because jumping to the bottom is how these
    // tests ask for the next page.
    static void scrollToEnd(SearchProductListScreen *screen)
    {
        QScrollBar *bar = screen->grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
    }

private Q_SLOTS:
    // Makes the 45 products once for every test. Names are zero-padded, e.g. i = 7 gives "Item
    // 07", and only product 7 (ids[6]) has quantity 0.
    void initTestCase()
    {
        f.start({}, ScreenFixture::Messages::shown);
        for (int i = 1; i <= 45; ++i) {
            Json product = {{"name", QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                            {"sellingPrice", "118"},
                            {"purchasePrice", "90"},
                            {"quantity", i == 7 ? "0" : "25"},
                            {"hsn", "1006"},
                            {"GSTRate", "18"},
                            {"saleSGST", "9.00"},
                            {"saleCGST", "9.00"},
                            {"saleIGST", "18.00"},
                            {"baseSellingPrice", "100.00"},
                            {"sellerName", "Wholesale"}};
            const ApiReply reply = awaitTask(
                ApiV1Service::postRequest(QStringLiteral("/inventory/new"), product));
            // The id comes from the create reply's inventory object, so ids keeps creation order
            // for the comparison in pagesThroughTheCatalogue.
            ids << QString::fromStdString(reply.body["inventory"]["_id"].get<std::string>());
        }
    }

    // Each test gets a new navigator with both routes, and the request log is cleared so apiLines
    // holds only that test's calls.
    void init()
    {
        f.open(ScreenFixture::builtRoutes(
                   {QStringLiteral("/search-product-list-screen"), QStringLiteral("/create_sale")}),
               {1280, 800}, QStringLiteral("/root"));
        f.server->proxy().clearRequests();
    }

    void cleanup() { f.navigator.reset(); }

    void cleanupTestCase() { f.stop(); }

    // With limit 20, 45 products fill page 1 (20), page 2 (40) and page 3 (45, adding 5). A
    // further scroll asks for page 4, which adds nothing. Exactly four GETs must go out, with none
    // repeated.
    void pagesThroughTheCatalogue()
    {
        auto outcome = std::make_shared<PickOutcome>();
        SearchProductListScreen *screen = open({true, OrderType::sale, {}}, outcome);
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        scrollToEnd(screen);
        QTRY_COMPARE(screen->shownProducts().size(), 40);
        // Lets each load finish before the next scroll, so every scroll maps to one new page
        // request.
        QTRY_VERIFY(!screen->isLoadingMore());
        scrollToEnd(screen);
        QTRY_COMPARE(screen->shownProducts().size(), 45);
        QTRY_VERIFY(!screen->isLoadingMore());
        scrollToEnd(screen);
        QTRY_COMPARE(screen->page(), 4);
        QTRY_VERIFY(!screen->isLoadingMore());
        QCOMPARE(f.server->apiLines(), QStringList({QStringLiteral("GET /inventory/me?page=1&limit=20"),
                                                    QStringLiteral("GET /inventory/me?page=2&limit=20"),
                                                    QStringLiteral("GET /inventory/me?page=3&limit=20"),
                                                    QStringLiteral("GET /inventory/me?page=4&limit=20")}));
        QCOMPARE(screen->shownProducts().size(), 45);
        QStringList shownIds;
        for (const Product &p : screen->shownProducts())
            shownIds << *p.id;
        QCOMPARE(shownIds, ids);
        for (const QString &id : ids)
            QVERIFY(screen->cardOf(id));
        // Stock 25 is shown with three decimals, and the GST row shows the saleIGST figure.
        QCOMPARE(screen->cardOf(ids[0])->rowValue(QStringLiteral("Available")), QStringLiteral("25.000"));
        QCOMPARE(screen->cardOf(ids[0])->rowValue(QStringLiteral("GST")), QStringLiteral("₹ 18.00"));
    }

    // Continuing with nothing picked is refused. A tap on the out-of-stock card queues its message
    // behind the one already showing, so one waits and nothing gets picked. Then a typed quantity
    // is returned unrounded in the route's result.
    void pickingRulesAndTheResult()
    {
        auto outcome = std::make_shared<PickOutcome>();
        SearchProductListScreen *screen = open({true, OrderType::sale, {}}, outcome);
        QTRY_COMPARE(screen->shownProducts().size(), 20);

        auto *next = screen->findChild<QAbstractButton *>(QStringLiteral("continueButton"));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(snack(), QStringLiteral("Please select products before continuing"));

        ProductCardHorizontal *empty = screen->cardOf(ids[6]); // no stock
        QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE(snack(), QStringLiteral("Please select products before continuing")); // still showing
        auto *host = f.navigator->findChild<SnackBarHost *>();
        QCOMPARE(host->waiting(), 1);
        QVERIFY(screen->pickedProducts().isEmpty());

        ProductCardHorizontal *card = screen->cardOf(ids[2]);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        card->quantityField()->selectAll();
        QTest::keyClicks(card->quantityField(), QStringLiteral("1.23456"));
        QTest::keyClick(card->quantityField(), Qt::Key_Return);
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        // any_cast throws if the picker returned anything other than a list of products.
        const auto picked = std::any_cast<QList<Product>>(outcome->value);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked[0].id, std::optional(ids[2]));
        QCOMPARE(picked[0].quantityToBeSold, std::optional(1.23456));
    }

    // From the sale screen: the typed quantity comes back as typed and lands on the line rounded.
    void aTypedQuantityReachesTheSaleLine()
    {
        // Same pick, reached through the sale screen's manual-add button instead of a direct push.
        auto pushed = f.navigator->push(QStringLiteral("/create_sale"), BillingPageArgs{});
        Q_UNUSED(pushed);
        auto *sale = qobject_cast<CreateSale *>(f.navigator->top());
        QVERIFY(sale);
        QTest::mouseClick(sale->addManuallyButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SearchProductListScreen *>(f.navigator->top()));
        auto *screen = qobject_cast<SearchProductListScreen *>(f.navigator->top());
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        ProductCardHorizontal *card = screen->cardOf(ids[4]);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        card->quantityField()->selectAll();
        QTest::keyClicks(card->quantityField(), QStringLiteral("1.23456"));
        QTest::keyClick(card->quantityField(), Qt::Key_Return);
        // The picker still holds the exact typed figure at this point; rounding only happens on
        // the sale line.
        QCOMPARE(screen->pickedProducts().first().quantityToBeSold, std::optional(1.23456));
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("continueButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.navigator->top(), static_cast<QWidget *>(sale));
        QTRY_COMPARE(sale->order().orderItems.size(), 1);
        // 1.23456 rounded to four decimals is 1.2346.
        QCOMPARE(sale->order().orderItems.first().quantity, 1.2346);
        QCOMPARE(sale->order().orderItems.first().product->id, std::optional(ids[4]));
    }

    // A tap on the zero-stock card shows the refusal and leaves its quantity at 0.
    void noStockMeansNotAvailable()
    {
        auto outcome = std::make_shared<PickOutcome>();
        SearchProductListScreen *screen = open({true, OrderType::sale, {}}, outcome);
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        QTest::mouseClick(screen->cardOf(ids[6]), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(snack(), QStringLiteral("Item not available"));
        QCOMPARE(screen->cardOf(ids[6])->itemQuantity(), 0.0);
    }

    // In browse mode the filter dialog leads to the expiry-days dialog. Choosing 30 days sends one
    // expiring request for the signed-in user's id. An empty answer keeps the list screen on top,
    // empty, with the noProducts label shown.
    void expiryFilterOfThirtyDays()
    {
        auto outcome = std::make_shared<PickOutcome>();
        SearchProductListScreen *screen = open({false, OrderType::none, {}}, outcome);
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        // Clears the first page's request so the later apiLines check sees only the filter's
        // calls.
        f.server->proxy().clearRequests();
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("filterButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.navigator->top()->objectName(), QStringLiteral("filterDialog"));
        QTest::mouseClick(f.navigator->top()->findChild<QAbstractButton *>(QStringLiteral("row:Expiry")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.navigator->top()->objectName(), QStringLiteral("expiryDaysDialog"));
        auto *content = f.navigator->top()->findChild<ExpiryFilterContent *>();
        QRadioButton *thirty = content->choice(30);
        // Clicks near the left edge at half height rather than at the widget's centre.
        QTest::mouseClick(thirty, Qt::LeftButton, {}, QPoint(8, thirty->height() / 2));
        QTest::mouseClick(content->findChild<QAbstractButton *>(QStringLiteral("expirySubmit")),
                          Qt::LeftButton);
        // The expected text starts with a space, and the comparison is exact.
        QTRY_COMPARE(snack(), QStringLiteral(" No items expiring within the specified days."));
        QCOMPARE(
            f.server->apiLines(),
            QStringList({QStringLiteral("GET /me"), QStringLiteral("GET /get-token"),
                         QStringLiteral("GET /inventory/") + *f.user.id + QStringLiteral("/expiring/30")}));
        QCOMPARE(f.navigator->top(), static_cast<QWidget *>(screen));
        QVERIFY(screen->shownProducts().isEmpty());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("noProducts"))->isVisible());
    }

    // A first page that fails says why with "Retry" in place of "No products found!"; once the server answers
    // again a click on "Retry" brings the page.
    void aFailedFirstPageOffersRetry_data() { addFaultRows(); }
    // For each fault row, the inventory request is made to fail. The list area must show that
    // fault's text and keep noProducts hidden. After the proxy is reset, Retry loads page 1 again.
    void aFailedFirstPageOffersRetry()
    {
        QFETCH(int, fault);
        f.server->proxy().on("GET", "/api/v1/inventory/me", faultReply(Fault(fault)));
        auto outcome = std::make_shared<PickOutcome>();
        SearchProductListScreen *screen = open({false, OrderType::none, {}}, outcome);
        QVERIFY(screen);
        QVERIFY(waitForFailure(screen->listArea(), faultText(Fault(fault))));
        QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("noProducts"))->isVisible());
        // Without resetting the proxy, Retry would hit the same fault again.
        f.server->proxy().reset();
        QVERIFY(clickRetry(screen->listArea()));
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        QVERIFY(screen->listArea()->showsList());
        QCOMPARE(screen->page(), 1);
    }

    // Searching "Item 4" matches Item 40 to Item 45 but not "Item 04", because of the
    // zero-padding.
    void searchFindsByName()
    {
        auto outcome = std::make_shared<PickOutcome>();
        SearchProductListScreen *screen = open({false, OrderType::none, {}}, outcome);
        QTRY_COMPARE(screen->shownProducts().size(), 20);
        QLineEdit *field = screen->searchField()->lineEdit();
        field->setText(QStringLiteral("Item 4"));
        // setText does not emit textEdited, so the signal is sent by hand to act like typing.
        Q_EMIT field->textEdited(field->text());
        QTRY_COMPARE(screen->shownProducts().size(), 6); // Item 40 to Item 45
        QCOMPARE(screen->shownProducts().first().name, std::optional(QStringLiteral("Item 40")));
    }
};

VANTREL_TEST_MAIN(TestPickerServer)
#include "tst_picker_server.moc"
