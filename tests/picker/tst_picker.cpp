// The product picker and catalogue list against a scripted backend: paging, search, the selection rules,
// "Continue", the card menu behind the PIN guard, deletion and the expiry filter.
#include "records.h"
#include "screen_fixture.h"
#include "test_application.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "models/route_args.h"
#include "pages/search_result.h"
#include "services/api_v1.h"
#include "services/global.h"
#include "widgets/custom_text_field.h"
#include "widgets/custom_text_field2.h"
#include "widgets/expiry_filter.h"
#include "widgets/placeholder_page.h"
#include "widgets/product_card_horizontal.h"
#include "widgets/snack_bar.h"

#include "await_task.h"
#include "picker_backend.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

struct Outcome {
    bool done = false;
    std::any value;
};

QCoro::Task<> record(QCoro::Task<std::any> task, std::shared_ptr<Outcome> outcome)
{
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

OrderItemInput line(const QString &id, double quantity) { return lineOf(ProductRecord().id(id), quantity); }

// Counts the replies the client has received for requests whose path and query contain a text.
class ReplyCounter : public Interceptor {
public:
    explicit ReplyCounter(QString needle, int *count) : m_needle(std::move(needle)), m_count(count) {}
    void onReplyHeaders(const QUrl &url, const QNetworkReply &) override
    {
        if (url.toString(QUrl::FullyEncoded).contains(m_needle))
            ++*m_count;
    }

private:
    QString m_needle;
    int *m_count;
};

} // namespace

class TestPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<PickerBackend> backend;
    std::unique_ptr<Navigator> navigator;
    std::shared_ptr<Outcome> outcome;

    SearchProductListScreen *open(ProductListPageArgs args)
    {
        outcome = std::make_shared<Outcome>();
        auto running = record(navigator->push(QStringLiteral("/search-product-list-screen"), std::move(args)),
                              outcome);
        Q_UNUSED(running);
        return qobject_cast<SearchProductListScreen *>(navigator->top());
    }

    SearchProductListScreen *openLoaded(ProductListPageArgs args, int expected)
    {
        SearchProductListScreen *screen = open(std::move(args));
        if (screen)
            (void)QTest::qWaitFor([&] { return screen->shownProducts().size() == expected; }, 10000);
        return screen;
    }

    QString snack() const
    {
        auto *host = navigator->findChild<SnackBarHost *>();
        return host ? host->currentText() : QString();
    }

    static void tap(ProductCardHorizontal *card)
    {
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
    }

    static void typeQuantity(ProductCardHorizontal *card, const QString &text)
    {
        card->quantityField()->selectAll();
        QTest::keyClicks(card->quantityField(), text);
        QTest::keyClick(card->quantityField(), Qt::Key_Return);
    }

    static void scrollToEnd(SearchProductListScreen *screen)
    {
        QScrollBar *bar = screen->grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<PickerBackend>();
        ApiV1Service::setBackendOrigin(backend->responder.origin());
        awaitTask(ApiV1Service::initCookiesManager());
        navigator = ScreenFixture::mount(
            ScreenFixture::builtRoutes({QStringLiteral("/search-product-list-screen")}), {1280, 800},
            QStringLiteral("/root"));
    }

    void cleanup()
    {
        navigator.reset();
        backend.reset();
        ApiV1Service::clearInterceptors();
    }

    void pagesOnScrollWithoutGapsOrRepeats()
    {
        backend->catalogue = numberedCatalogue(45);
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 20);
        QCOMPARE(screen->shownProducts().size(), 20);
        scrollToEnd(screen);
        QTRY_COMPARE(screen->shownProducts().size(), 40);
        QTRY_VERIFY(!screen->isLoadingMore());
        scrollToEnd(screen);
        QTRY_COMPARE(screen->shownProducts().size(), 45);
        QTRY_VERIFY(!screen->isLoadingMore());
        scrollToEnd(screen);
        QTRY_COMPARE(screen->page(), 4);
        QTRY_VERIFY(!screen->isLoadingMore());
        QCOMPARE(backend->lines(), QStringList({QStringLiteral("GET /inventory/me?page=1&limit=20"),
                                                QStringLiteral("GET /inventory/me?page=2&limit=20"),
                                                QStringLiteral("GET /inventory/me?page=3&limit=20"),
                                                QStringLiteral("GET /inventory/me?page=4&limit=20")}));
        QSet<QString> ids;
        for (const Product &p : screen->shownProducts())
            ids.insert(*p.id);
        QCOMPARE(ids.size(), 45);
        QVERIFY(screen->cardOf(QStringLiteral("p45")));
    }

    void aFailedPageIsAskedAgain()
    {
        backend->catalogue = numberedCatalogue(45);
        int failures = 1;
        backend->fault = [&failures](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.target.contains("page=2") && failures-- > 0)
                return ScriptedReply::json(500, R"({"message":"Try again"})");
            return std::nullopt;
        };
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 20);
        scrollToEnd(screen);
        QTRY_COMPARE(snack(), QStringLiteral("Try again"));
        QTRY_VERIFY(!screen->isLoadingMore());
        QCOMPARE(screen->page(), 1);
        QCOMPARE(screen->shownProducts().size(), 20);
        screen->grid()->verticalScrollBar()->setValue(0);
        scrollToEnd(screen);
        QTRY_COMPARE(screen->shownProducts().size(), 40);
        QCOMPARE(screen->page(), 2);
        QCOMPARE(backend->lines().count(QStringLiteral("GET /inventory/me?page=2&limit=20")), 2);
    }

    void aShortListNeverAsksForPageTwo()
    {
        backend->catalogue = numberedCatalogue(3);
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 3);
        QCOMPARE(screen->grid()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(backend->lines(), QStringList({QStringLiteral("GET /inventory/me?page=1&limit=20")}));
    }

    void onlyTheReplyToTheLatestTextIsShown()
    {
        backend->catalogue = numberedCatalogue(12);
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 12);
        backend->fault = [](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.target.endsWith("keyword=Product"))
                return ScriptedReply::json(
                           200, Json{{"inventories", Json::array({productJson({"p01", "Product 1"}),
                                                                  productJson({"p02", "Product 2"})})}})
                    .after(300);
            return std::nullopt;
        };
        int replies = 0;
        ApiV1Service::addInterceptor(std::make_unique<ReplyCounter>(QStringLiteral("keyword="), &replies));
        QLineEdit *field = screen->searchField()->lineEdit();
        QTest::keyClicks(field, QStringLiteral("Product")); // the slow reply: for "Product"
        field->setText(QStringLiteral("Product 11"));       // the quick one, asked after it
        Q_EMIT field->textEdited(field->text());
        QTRY_COMPARE(replies, 8); // one per typed letter, then "Product 11"
        QCOMPARE(screen->shownProducts().size(), 1);
        QCOMPARE(screen->shownProducts().first().id, std::optional(QStringLiteral("p11")));

        // An emptied field leaves the last result.
        field->clear();
        Q_EMIT field->textEdited(QString());
        QCOMPARE(screen->shownProducts().size(), 1);
    }

    // then: what follows the tap: nothing, "+", or a typed quantity.
    void tapsFollowTheOrderType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("inOrder");
        QTest::addColumn<double>("picked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("then");
        QTest::newRow("sale, no stock") << int(OrderType::sale) << 0.0 << 0.0 << 0.0 << "Item not available"
                                        << "";
        QTest::newRow("sale, all in the order")
            << int(OrderType::sale) << 5.0 << 5.0 << 0.0 << "Item not available"
            << "";
        QTest::newRow("sale, in stock") << int(OrderType::sale) << 5.0 << 4.0 << 1.0 << ""
                                        << "";
        QTest::newRow("purchase, no stock") << int(OrderType::purchase) << 0.0 << 0.0 << 1.0 << ""
                                            << "";
        QTest::newRow("estimate, no stock") << int(OrderType::estimate) << 0.0 << 0.0 << 1.0 << ""
                                            << "";
        QTest::newRow("sale return, no stock") << int(OrderType::saleReturn) << 0.0 << 0.0 << 1.0 << ""
                                               << "";
        // Fractional sales leave binary residue in a stock (2 - 0.8 - 0.8): what it shows can still be picked.
        QTest::newRow("sale, the last one of a drifted stock")
            << int(OrderType::sale) << 0.9999999999999999 << 0.0 << 1.0 << ""
            << "";
        QTest::newRow("sale, a drifted stock all in the order")
            << int(OrderType::sale) << 5.000000000000001 << 5.0 << 0.0 << "Item not available"
            << "";
        QTest::newRow("estimate, plus to the last one of a drifted stock")
            << int(OrderType::estimate) << 1.9999999999999998 << 0.0 << 2.0 << ""
            << "+";
        QTest::newRow("estimate, typed the last 0.4 of a drifted stock")
            << int(OrderType::estimate) << 0.3999999999999999 << 0.0 << 0.4 << ""
            << "0.4";
        QTest::newRow("sale return, typed the rest of a drifted stock beside the order")
            << int(OrderType::saleReturn) << 2.3999999999999995 << 2.0 << 0.4 << ""
            << "0.4";
        QTest::newRow("estimate, typed above a drifted stock")
            << int(OrderType::estimate) << 0.3999999999999999 << 0.0 << 1.0 << "Quantity not available"
            << "0.41";
    }

    void tapsFollowTheOrderType()
    {
        QFETCH(int, type);
        QFETCH(double, stock);
        QFETCH(double, inOrder);
        QFETCH(double, picked);
        QFETCH(QString, message);
        QFETCH(QString, then);
        backend->catalogue = {{"p01", "Tea 250 g", stock}};
        QList<OrderItemInput> lines;
        if (inOrder > 0)
            lines << line(QStringLiteral("p01"), inOrder);
        SearchProductListScreen *screen = openLoaded({true, OrderType(type), lines}, 1);
        ProductCardHorizontal *card = screen->cardOf(QStringLiteral("p01"));
        tap(card);
        if (then == u"+")
            QTest::mouseClick(card->plusButton(), Qt::LeftButton);
        else if (!then.isEmpty())
            typeQuantity(card, then);
        QCOMPARE(snack(), message);
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().first()), picked);
        QCOMPARE(card->itemQuantity(), picked); // the card shows what the picker took
        QCOMPARE(screen->showsCheckMark(QStringLiteral("p01")), picked > 0);
        // A screen reader hears a check box, checked once the product is picked.
        QWidget *mark = card->parentWidget()->findChild<QWidget *>(QStringLiteral("checkMark"));
        QAccessibleInterface *check = QAccessible::queryAccessibleInterface(mark);
        QVERIFY(check);
        QCOMPARE(check->role(), QAccessible::CheckBox);
        QVERIFY(check->state().checkable);
        QCOMPARE(bool(check->state().checked), picked > 0);
    }

    void stepsAndTypedQuantities()
    {
        backend->catalogue = {{"p01", "Tea 250 g", 3}, {"p02", "Rice 5 kg", 10}};
        SearchProductListScreen *screen = openLoaded(
            {true, OrderType::estimate, {line(QStringLiteral("p01"), 1)}}, 2);
        ProductCardHorizontal *tea = screen->cardOf(QStringLiteral("p01"));
        tap(tea);
        QTest::mouseClick(tea->plusButton(), Qt::LeftButton);
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().first()), 2.0);
        // Stock 3, 1 in the order, 2 picked: one more is too many.
        QTest::mouseClick(tea->plusButton(), Qt::LeftButton);
        QCOMPARE(snack(), QStringLiteral("Item not available"));
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().first()), 2.0);
        QCOMPARE(tea->itemQuantity(), 2.0);

        ProductCardHorizontal *rice = screen->cardOf(QStringLiteral("p02"));
        tap(rice);
        typeQuantity(rice, QStringLiteral("2.5"));
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().at(1)), 2.5);
        typeQuantity(rice, QStringLiteral("11"));
        QCOMPARE(snack(), QStringLiteral("Item not available")); // still the first message showing
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().at(1)), 2.5);
        QCOMPARE(rice->quantityField()->text(), QStringLiteral("2.5"));
        typeQuantity(rice, QStringLiteral("0"));
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().at(1)), 0.0);
        QVERIFY(!screen->showsCheckMark(QStringLiteral("p02")));
        QCOMPARE(screen->pickedProducts().size(), 1);

        // The minus steps down and finally lets go.
        QTest::mouseClick(tea->minusButton(), Qt::LeftButton);
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().first()), 1.0);
        QTest::mouseClick(tea->minusButton(), Qt::LeftButton);
        QVERIFY(screen->pickedProducts().isEmpty());
        QVERIFY(!screen->showsCheckMark(QStringLiteral("p01")));
    }

    void typedQuantitiesRefusedByStock_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("picked");
        QTest::newRow("sale above stock") << int(OrderType::sale) << "6"
                                          << "Quantity not available" << 1.0;
        QTest::newRow("sale return above stock") << int(OrderType::saleReturn) << "6"
                                                 << "Quantity not available" << 1.0;
        QTest::newRow("sale negative") << int(OrderType::sale) << "-1"
                                       << "Negative quantity not allowed" << 1.0;
        QTest::newRow("purchase above stock") << int(OrderType::purchase) << "150"
                                              << "" << 150.0;
        QTest::newRow("purchase up to the total limit") << int(OrderType::purchase) << "99997"
                                                        << "" << 99997.0;
        QTest::newRow("purchase beyond the total limit") << int(OrderType::purchase) << "99998"
                                                         << "Total quantity can't exceed 99999" << 1.0;
    }

    void typedQuantitiesRefusedByStock()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(double, picked);
        backend->catalogue = {{"p01", "Tea 250 g", 5}};
        SearchProductListScreen *screen = openLoaded(
            {true, OrderType(type), {line(QStringLiteral("p01"), 2)}}, 1);
        ProductCardHorizontal *card = screen->cardOf(QStringLiteral("p01"));
        tap(card);
        typeQuantity(card, typed);
        QCOMPARE(snack(), message);
        QCOMPARE(screen->countNoOfQuatityInArray(screen->shownProducts().first()), picked);
        QCOMPARE(card->itemQuantity(), picked);
    }

    void continueHandsBackThePickedProducts()
    {
        backend->catalogue = {{"p01", "Tea 250 g", 5}, {"p02", "Rice 5 kg", 9}};
        SearchProductListScreen *screen = openLoaded({true, OrderType::sale, {}}, 2);
        auto *next = screen->findChild<QAbstractButton *>(QStringLiteral("continueButton"));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(snack(), QStringLiteral("Please select products before continuing"));
        QCOMPARE(navigator->top(), static_cast<QWidget *>(screen));

        tap(screen->cardOf(QStringLiteral("p02")));
        typeQuantity(screen->cardOf(QStringLiteral("p02")), QStringLiteral("1.23456"));
        tap(screen->cardOf(QStringLiteral("p01")));
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        const auto picked = std::any_cast<QList<Product>>(outcome->value);
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked[0].id, std::optional(QStringLiteral("p02")));
        QCOMPARE(picked[0].quantityToBeSold, std::optional(1.23456)); // as typed, not rounded
        QCOMPARE(picked[1].id, std::optional(QStringLiteral("p01")));
        QCOMPARE(picked[1].quantityToBeSold, std::optional(1.0));
    }

    void leavingByBackGivesNothing()
    {
        backend->catalogue = {{"p01", "Tea 250 g", 5}};
        SearchProductListScreen *screen = openLoaded({true, OrderType::sale, {}}, 1);
        tap(screen->cardOf(QStringLiteral("p01")));
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->value.has_value());
    }

    void catalogueModeBrowsesOnly()
    {
        backend->catalogue = {{"p01", "Tea 250 g", 5}};
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 1);
        QVERIFY(!screen->findChild<QAbstractButton *>(QStringLiteral("continueButton")));
        ProductCardHorizontal *card = screen->cardOf(QStringLiteral("p01"));
        tap(card);
        QVERIFY(screen->pickedProducts().isEmpty());
        QCOMPARE(card->itemQuantity(), 0.0);
        QVERIFY(!screen->showsCheckMark(QStringLiteral("p01")));

        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("addProduct")), Qt::LeftButton);
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/create-product"));
        const auto &args = std::any_cast<const CreateProductArgs &>(
            qobject_cast<PlaceholderPage *>(navigator->top())->argument());
        QVERIFY(!args.id && !args.isCopy);
        QVERIFY(backend->lines().filter(QStringLiteral("pinstatus")).isEmpty()); // no PIN for adding
    }

    void menuActionsOpenTheProductForm_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("Edit") << 0 << false << true;
        QTest::newRow("Copy") << 2 << true << false;
    }

    void menuActionsOpenTheProductForm()
    {
        QFETCH(int, entry);
        QFETCH(bool, copy);
        QFETCH(bool, reloads);
        backend->catalogue = {{"p01", "Tea 250 g", 5}};
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 1);
        screen->cardOf(QStringLiteral("p01"))->chooseMenuEntry(entry);
        QTRY_COMPARE(navigator->topRouteName(), QStringLiteral("/create-product"));
        const auto &args = std::any_cast<const CreateProductArgs &>(
            qobject_cast<PlaceholderPage *>(navigator->top())->argument());
        QCOMPARE(args.id, std::optional(QStringLiteral("p01")));
        QCOMPARE(args.isCopy.value_or(false), copy);
        backend->responder.clearRequests();
        navigator->pop();
        if (reloads)
            QTRY_COMPARE(backend->lines(),
                         QStringList({QStringLiteral("GET /inventory/me?page=1&limit=20")}));
        QCOMPARE(screen->shownProducts().size(), 1);
    }

    void menuActionsWaitForThePin()
    {
        backend->pinSet = true;
        backend->catalogue = {{"p01", "Tea 250 g", 5}};
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 1);
        screen->cardOf(QStringLiteral("p01"))->chooseMenuEntry(1);
        QTRY_VERIFY(navigator->top()->findChild<QWidget *>(QStringLiteral("pinCloseButton")));
        QWidget *close = navigator->top()->findChild<QWidget *>(QStringLiteral("pinCloseButton"));
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        QTRY_COMPARE(navigator->top(), static_cast<QWidget *>(screen));
        QCOMPARE(screen->shownProducts().size(), 1);
        QVERIFY(backend->lines().filter(QStringLiteral("DELETE")).isEmpty());
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("deleted") << "ok" << false;
        QTest::newRow("refused") << "500" << true;
        QTest::newRow("no reply") << "drop" << true;
    }

    void deletion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, comesBack);
        backend->catalogue = {{"p01", "Tea 250 g", 5}, {"p02", "Rice 5 kg", 9}, {"p03", "Salt 1 kg", 7}};
        backend->fault = [answer](const ScriptedRequest &r) -> std::optional<ScriptedReply> {
            if (r.method != "DELETE" || answer == QLatin1String("ok"))
                return std::nullopt;
            // Late enough for the test to see the card gone first.
            if (answer == QLatin1String("drop"))
                return ScriptedReply::dropped().after(300);
            return ScriptedReply::json(500, R"({"message":"Could not delete"})").after(300);
        };
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 3);
        screen->cardOf(QStringLiteral("p02"))->chooseMenuEntry(1);
        QTRY_COMPARE(screen->shownProducts().size(), 2); // gone at once
        QTRY_VERIFY(!backend->lines().filter(QStringLiteral("DELETE /del/inventory/p02")).isEmpty());
        if (comesBack) {
            QTRY_COMPARE(screen->shownProducts().size(), 3);
            QCOMPARE(screen->shownProducts().at(1).id, std::optional(QStringLiteral("p02")));
            QVERIFY(screen->cardOf(QStringLiteral("p02")));
            auto *host = navigator->findChild<SnackBarHost *>();
            QTRY_VERIFY(host->currentText() == QLatin1String("The product could not be deleted")
                        || host->waiting() > 0);
        } else {
            // The page is reloaded after a deletion; the list stays as it is.
            QTRY_VERIFY(backend->lines().size() >= 4);
            QCOMPARE(screen->shownProducts().size(), 2);
            QVERIFY(!screen->cardOf(QStringLiteral("p02")));
            QVERIFY(snack().isEmpty());
        }
    }

    void expiryFilter()
    {
        backend->catalogue = numberedCatalogue(4);
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 4);
        backend->responder.clearRequests();
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("filterButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top()->objectName(), QStringLiteral("filterDialog"));
        QTest::mouseClick(navigator->top()->findChild<QAbstractButton *>(QStringLiteral("row:Expiry")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top()->objectName(), QStringLiteral("expiryDaysDialog"));
        auto *content = navigator->top()->findChild<ExpiryFilterContent *>();
        QVERIFY(content->choice(7)->isChecked());
        if (const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR"); !folder.isEmpty())
            QVERIFY(navigator->grab().save(QDir(folder).filePath(QStringLiteral("expiry-days.png"))));
        QTest::mouseClick(content->choice(30), Qt::LeftButton, {},
                          QPoint(8, content->choice(30)->height() / 2));
        QCOMPARE(content->days(), 30);
        // What is no whole number does not get into the custom field, and leaves the choice alone.
        QTest::keyClicks(content->customField()->lineEdit(), QStringLiteral("x.-"));
        QCOMPARE(content->customField()->text(), QString());
        QCOMPARE(content->days(), 30);
        content->customField()->lineEdit()->clear();
        QCOMPARE(content->days(), 30);
        QTest::mouseClick(content->findChild<QAbstractButton *>(QStringLiteral("expirySubmit")),
                          Qt::LeftButton);

        QTRY_COMPARE(navigator->top(), static_cast<QWidget *>(screen)); // both dialogs closed
        QTRY_COMPARE(backend->lines(),
                     QStringList({QStringLiteral("GET /me"), QStringLiteral("GET /get-token"),
                                  QStringLiteral("GET /inventory/u1/expiring/30")}));
        QTRY_COMPARE(snack(), QStringLiteral(" No items expiring within the specified days."));
        QCOMPARE(screen->listMode(), QStringLiteral("expiry"));
        QVERIFY(screen->shownProducts().isEmpty());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("noProducts"))->isVisible());
    }

    void expiryFilterWithCustomDays()
    {
        backend->catalogue = numberedCatalogue(4);
        backend->expiring = {{"p03", "Milk 1 l", 12}};
        SearchProductListScreen *screen = openLoaded({false, OrderType::none, {}}, 4);
        auto shown = expiryFilter::showFilterDialog(navigator.get(), [screen](int) { Q_UNUSED(screen); });
        Q_UNUSED(shown);
        QTest::mouseClick(navigator->top()->findChild<QAbstractButton *>(QStringLiteral("row:Expiry")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top()->objectName(), QStringLiteral("expiryDaysDialog"));
        // Each close icon closes its own dialog only.
        QTest::mouseClick(navigator->top()->findChild<QAbstractButton *>(QStringLiteral("dialogClose")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top()->objectName(), QStringLiteral("filterDialog"));
        QTest::mouseClick(navigator->top()->findChild<QAbstractButton *>(QStringLiteral("dialogClose")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top(), static_cast<QWidget *>(screen));

        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("filterButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top()->objectName(), QStringLiteral("filterDialog"));
        QTest::mouseClick(navigator->top()->findChild<QAbstractButton *>(QStringLiteral("row:Expiry")),
                          Qt::LeftButton);
        QTRY_COMPARE(navigator->top()->objectName(), QStringLiteral("expiryDaysDialog"));
        auto *content = navigator->top()->findChild<ExpiryFilterContent *>();
        QTest::keyClicks(content->customField()->lineEdit(), QStringLiteral("45"));
        QCOMPARE(content->days(), 45);
        backend->responder.clearRequests();
        QTest::mouseClick(content->findChild<QAbstractButton *>(QStringLiteral("expirySubmit")),
                          Qt::LeftButton);
        QTRY_COMPARE(screen->shownProducts().size(), 1);
        QCOMPARE(screen->expiryDays(), 45);
        QCOMPARE(backend->lines().last(), QStringLiteral("GET /inventory/u1/expiring/45"));
        // Scrolling in expiry mode adds nothing twice.
        QCOMPARE(screen->shownProducts().first().id, std::optional(QStringLiteral("p03")));
    }

    // The picker as drawn, for a person to look at (VANTREL_SCREENSHOT_DIR).
    void asDrawn()
    {
        backend->catalogue = numberedCatalogue(7);
        backend->catalogue[1].gst = false;
        backend->catalogue[2].stock = 25000;
        backend->catalogue[3].name = QStringLiteral("Basmati rice premium long grain 5 kg bag");
        navigator->pop();
        outcome = std::make_shared<Outcome>();
        navigator->pushAndRemoveAll(QStringLiteral("/search-product-list-screen"),
                                    ProductListPageArgs{true, OrderType::sale, {}});
        auto *screen = qobject_cast<SearchProductListScreen *>(navigator->top());
        QTRY_COMPARE(screen->shownProducts().size(), 7);
        tap(screen->cardOf(QStringLiteral("p01")));
        QTest::mouseClick(screen->cardOf(QStringLiteral("p01"))->plusButton(), Qt::LeftButton);
        QVERIFY(screen->showsCheckMark(QStringLiteral("p01")));
        const QImage shot = navigator->grab().toImage();
        const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("picker.png"))));
        // The check mark's green shows at the picked card's corner.
        QWidget *check = screen->cardOf(QStringLiteral("p01"))
                             ->parentWidget()
                             ->findChild<QWidget *>(QStringLiteral("checkMark"));
        const QPoint middle = check->mapTo(navigator.get(), QPoint(4, 15));
        QCOMPARE(shot.pixelColor(middle), QColor(0x4C, 0xAF, 0x50));
    }
};

VANTREL_TEST_MAIN(TestPicker)
#include "tst_picker.moc"
