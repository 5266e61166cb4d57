// The line discount and GST dialog: its arithmetic on the line's product, and the dialog as a cashier uses it.
#include "await_task.h"
#include "records.h"
#include "screen_fixture.h"
#include "scripted_responder.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "models/wire.h"
#include "services/api_v1.h"
#include "services/global.h"
#include "services/product_service.h"
#include "test_main.h"
#include "widgets/add_discount_dialog.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field.h"

#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// rate "" or "null": a product without GST, priced at `price` with no base.
Product product(const QString &rate, double price, const QString &base)
{
    Product p =
        ProductRecord(QStringLiteral("Rice")).id(QStringLiteral("p1")).stock(50).price(price).untaxedSale();
    p.GSTRate = rate;
    p.baseSellingPrice = base;
    return p;
}

OrderItemInput line(const Product &p, double quantity, const QString &discount)
{
    return lineOf(p, quantity, discount);
}

QLineEdit *edit(CustomTextField *field) { return field->lineEdit(); }

} // namespace

class TestAddDiscount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        registerGlobalServices();
    }

    void submitRewritesTheLine_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("taxable");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("newBase");
        QTest::addColumn<QString>("igst");
        QTest::addColumn<QString>("half");
        QTest::addColumn<double>("newPrice");
        QTest::addColumn<QString>("newDiscount");

        QTest::newRow("total 118 at 18 %") << "18" << 118.0 << "100.00" << 1.0 << "0"
                                           << ""
                                           << "118"
                                           << "100.0"
                                           << "18.00"
                                           << "9.00" << 118.0 << "0.00";
        QTest::newRow("total 100 at 5 %") << "5" << 105.0 << "100.00" << 1.0 << "0"
                                          << ""
                                          << "100"
                                          << "95.23809523809524"
                                          << "4.76"
                                          << "2.38" << 100.0 << "4.76";
        QTest::newRow("taxable 90 at 18 %") << "18" << 118.0 << "100.00" << 1.0 << "0"
                                            << "90"
                                            << ""
                                            << "90"
                                            << "16.20"
                                            << "8.10" << 106.2 << "10.00";
        // 0.125 and 0.0625 are exact in binary: halves go away from zero, not to even.
        QTest::newRow("ties at 5 %") << "5" << 3.15 << "3.00" << 1.0 << "0"
                                     << "2.5"
                                     << ""
                                     << "2.5"
                                     << "0.13"
                                     << "0.06" << 2.625 << "0.50";
        QTest::newRow("no GST, no base") << "null" << 100.0 << "null" << 1.0 << "0"
                                         << "90"
                                         << ""
                                         << "90"
                                         << "0.00"
                                         << "0.00" << 90.0 << "10.00";
        QTest::newRow("empty rate") << "" << 100.0 << "null" << 1.0 << "0"
                                    << "90"
                                    << ""
                                    << "90"
                                    << "0.00"
                                    << "0.00" << 90.0 << "10.00";
        QTest::newRow("quantity 3") << "18" << 118.0 << "100" << 3.0 << "0"
                                    << "90"
                                    << ""
                                    << "90"
                                    << "16.20"
                                    << "8.10" << 106.2 << "30.00";
        QTest::newRow("both filled: taxable wins") << "18" << 118.0 << "100.00" << 1.0 << "0"
                                                   << "90"
                                                   << "50"
                                                   << "90"
                                                   << "16.20"
                                                   << "8.10" << 106.2 << "10.00";
        // A repeated discount adds only the new reduction of the whole line to what the line had.
        QTest::newRow("repeated, quantity 2") << "18" << 106.2 << "90" << 2.0 << "20.00"
                                              << "80"
                                              << ""
                                              << "80"
                                              << "14.40"
                                              << "7.20" << 94.4 << "40.00";
        QTest::newRow("repeated, quantity 1") << "null" << 90.0 << "90" << 1.0 << "10.00"
                                              << "85"
                                              << ""
                                              << "85"
                                              << "0.00"
                                              << "0.00" << 85.0 << "15.00";
    }

    void submitRewritesTheLine()
    {
        QFETCH(QString, rate);
        QFETCH(double, price);
        QFETCH(QString, base);
        QFETCH(double, quantity);
        QFETCH(QString, discount);
        QFETCH(QString, taxable);
        QFETCH(QString, total);

        const auto outcome = applyDiscount(line(product(rate, price, base), quantity, discount), taxable,
                                           total);
        QVERIFY(outcome);
        QVERIFY(outcome->changed);
        const Product &p = *outcome->line.product;
        QTEST(*p.baseSellingPrice, "newBase");
        QTEST(*p.saleIGST, "igst");
        QTEST(*p.saleCGST, "half");
        QTEST(*p.saleSGST, "half");
        QFETCH(double, newPrice);
        QVERIFY2(qAbs(p.sellingPrice - newPrice) < 1e-9, qPrintable(wire::numberText(p.sellingPrice)));
        QTEST(outcome->line.discountAmt, "newDiscount");
        QCOMPARE(outcome->line.quantity, quantity);
    }

    void textThatIsNoNumberChangesNothing_data()
    {
        QTest::addColumn<QString>("taxable");
        QTest::addColumn<QString>("total");
        QTest::newRow("taxable letters") << "abc"
                                         << "";
        QTest::newRow("taxable blank inside") << "9 0"
                                              << "118";
        QTest::newRow("total comma") << ""
                                     << "1,18";
        QTest::newRow("total exponent") << ""
                                        << "1e2";
    }

    void textThatIsNoNumberChangesNothing()
    {
        QFETCH(QString, taxable);
        QFETCH(QString, total);
        QVERIFY(!applyDiscount(line(product("18", 118, "100.00"), 1, "0"), taxable, total));
    }

    void nothingFilledChangesNothing()
    {
        const auto outcome = applyDiscount(line(product("18", 118, "100.00"), 1, "5"), "", "");
        QVERIFY(outcome);
        QVERIFY(!outcome->changed);
        QCOMPARE(outcome->line.discountAmt, QStringLiteral("5"));
    }

    // The dialog fetches the catalogue copy for its hints, stays open on bad text and answers the new line.
    void dialogAsTheCashierUsesIt()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        Json inventory = Json::object();
        inventory["_id"] = "p1";
        inventory["name"] = "Rice";
        inventory["createdAt"] = "2024-03-05T10:00:00.000Z";
        inventory["sellingPrice"] = 120;
        inventory["quantity"] = 9;
        inventory["GSTRate"] = "18";
        inventory["baseSellingPrice"] = "101.69";
        responder.on("GET", "/api/v1/inventory/p1", ScriptedReply::json(200, Json{{"inventory", inventory}}));

        // The dialog lies over a page, as on the screens.
        const auto mounted = ScreenFixture::mount(&buildRoute, {800, 600}, QStringLiteral("/home"));
        Navigator &navigator = *mounted;

        std::optional<std::optional<OrderItemInput>> answer;
        auto run = [](Navigator *on, std::optional<std::optional<OrderItemInput>> *into) -> QCoro::Task<> {
            *into = co_await showaddDiscountDialouge(on, line(product("18", 118, "100.00"), 1, "0"),
                                                     ProductService::shared());
        };
        QCoro::Task<> task = run(&navigator, &answer);
        QTRY_VERIFY(navigator.findChild<AddDiscountDialog *>());
        auto *dialog = navigator.findChild<AddDiscountDialog *>();
        QCOMPARE(edit(dialog->taxableField())->placeholderText(),
                 QStringLiteral("Enter Taxable Value   (101.69)"));
        QVERIFY(dialog->totalField());
        QCOMPARE(edit(dialog->totalField())->placeholderText(),
                 QStringLiteral("Enter total value   (120.0)"));

        QTest::keyClicks(edit(dialog->totalField()),
                         "."); // letters do not get in; a point alone is no number
        dialog->findChild<CustomButton *>("submitButton")->click();
        QVERIFY(navigator.findChild<AddDiscountDialog *>());
        QVERIFY(dialog->totalField()->hasError());
        QVERIFY(!answer);

        edit(dialog->totalField())->clear();
        QTest::keyClicks(edit(dialog->totalField()), "118");
        dialog->findChild<CustomButton *>("submitButton")->click();
        QTRY_VERIFY(answer.has_value());
        QVERIFY(answer->has_value());
        QCOMPARE((*answer)->product->baseSellingPrice, QStringLiteral("100.0"));
        QCOMPARE((*answer)->discountAmt, QStringLiteral("0.00"));
        QTRY_VERIFY(!navigator.findChild<AddDiscountDialog *>());
        globalServices().navigatorKey->current = nullptr;
    }

    void failedFetchOpensNoDialog()
    {
        ScriptedResponder responder;
        ApiV1Service::setBackendOrigin(responder.origin());
        responder.on("GET", "/api/v1/inventory/p1", ScriptedReply::json(200, R"({"product":{}})"));
        Navigator navigator;
        const auto answer = awaitTask(showaddDiscountDialouge(
            &navigator, line(product("18", 118, "100.00"), 1, "0"), ProductService::shared()));
        QVERIFY(!answer);
        QVERIFY(!navigator.findChild<AddDiscountDialog *>());
    }
};

VANTREL_QTEST_MAIN(TestAddDiscount)
#include "tst_add_discount.moc"
