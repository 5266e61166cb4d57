// The picker's product card and the order-line card: their figures and their quantity controls.
#include "records.h"
#include "screen_fixture.h"
#include "test_application.h"

#include "app/navigator.h"
#include "models/wire.h"
#include "services/global.h"
#include "widgets/page.h"
#include "widgets/product_card_horizontal.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// A rate of nullopt turns GSTRate, baseSellingPrice and saleIGST into the string "null". The
// purchase base and purchase IGST always start as "null", and lineFigures overwrites them when it
// needs them.
Product product(double stock, double sellingPrice = 118, std::optional<QString> rate = QStringLiteral("18"))
{
    Product p = ProductRecord(QStringLiteral("Basmati rice 5 kg"))
                    .id(QStringLiteral("p1"))
                    .stock(stock)
                    .price(sellingPrice);
    p.GSTRate = rate.value_or(QStringLiteral("null"));
    p.baseSellingPrice = rate ? QStringLiteral("100.00") : QStringLiteral("null");
    p.saleIGST = rate ? QStringLiteral("18.00") : QStringLiteral("null");
    p.basePurchasePrice = p.purchaseIGST = QStringLiteral("null");
    return p;
}

// What a card reported, in order: "tap 0", "+ 2", "- 0.5", "typed 1.23456", "edit" ...
struct Reports {
    // The callbacks capture this, so a Reports must outlive every card built from it.
    QStringList lines;
    ProductCardHorizontal::Callbacks callbacks()
    {
        return {
            .onEdit = [this] { lines << QStringLiteral("edit"); },
            .onCopy = [this] { lines << QStringLiteral("copy"); },
            .onDelete = [this] { lines << QStringLiteral("delete"); },
            .onIncrease = [this](double q) { lines << QStringLiteral("+ ") + wire::numberText(q); },
            .onDecrease = [this](double q) { lines << QStringLiteral("- ") + wire::numberText(q); },
            .onCardTap = [this](double q) { lines << QStringLiteral("tap ") + wire::numberText(q); },
            .onQuantityEntered =
                [this](double q) { lines << QStringLiteral("typed ") + wire::numberText(q); },
        };
    }
};

} // namespace

class TestProductCards : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;

    // Returns an empty string while no snack host exists yet, as in tests that never raised a
    // message.
    QString snack() const
    {
        auto *host = navigator->findChild<SnackBarHost *>();
        return host ? host->currentText() : QString();
    }
    // picked is the card's starting quantity. selecting false builds the browsing card, and the
    // fixed size gives clicks at (40, 40) room to land on the card.
    std::unique_ptr<ProductCardHorizontal> card(Product p, OrderType type, double picked, Reports &reports,
                                                bool selecting = true)
    {
        auto c = std::make_unique<ProductCardHorizontal>(std::move(p), selecting, type, picked,
                                                         reports.callbacks());
        c->resize(520, 250);
        c->show();
        return c;
    }

private Q_SLOTS:
    // Each route is a plain Page in an 800x600 navigator, which gives the cards a snack host to
    // post to.
    void init()
    {
        navigator = ScreenFixture::mount(
            [](const QString &name, const std::any &) { return std::make_unique<Page>(name); }, {800, 600},
            QStringLiteral("/root"));
    }

    void cleanup() { navigator.reset(); }

    // The boundary is above 9999 for "Unlimited", while 9999 itself is still a number. 0.0625 is
    // exact in binary, so it is a true half and rounds up to 0.063.
    void stockText_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("text");
        QTest::newRow("above 9999") << 10000.0 << QStringLiteral("Unlimited");
        QTest::newRow("9999") << 9999.0 << QStringLiteral("9999.000");
        QTest::newRow("whole") << 12.0 << QStringLiteral("12.000");
        QTest::newRow("fraction") << 2.5 << QStringLiteral("2.500");
        QTest::newRow("exact half rounds away") << 0.0625 << QStringLiteral("0.063");
        QTest::newRow("stored below the half") << 1.0005 << QStringLiteral("1.000"); // 1.000499999...
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.000");
        QTest::newRow("negative") << -3.25 << QStringLiteral("-3.250");
    }

    // The free formatter and the card's "Available" row must agree for every row.
    void stockText()
    {
        QFETCH(double, stock);
        QFETCH(QString, text);
        QCOMPARE(cardText::stockText(stock), text);
        Reports reports;
        auto c = card(product(stock), OrderType::sale, 0, reports);
        QCOMPARE(c->rowValue(QStringLiteral("Available")), text);
    }

    // Price shows baseSellingPrice (100.00), GST shows saleIGST (18.00) with the rate in its
    // label, and Net Price shows the selling price with one decimal. Without a rate, the Price and
    // GST rows are not created at all.
    void pickerCardRows()
    {
        Reports reports;
        auto c = card(product(40), OrderType::none, 0, reports, false);
        QCOMPARE(c->rowValue(QStringLiteral("Price")), QStringLiteral("₹ 100.00"));
        QCOMPARE(c->rowValue(QStringLiteral("GST")), QStringLiteral("₹ 18.00"));
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("label:GST"))->text(), QStringLiteral("GST @18%"));
        QCOMPARE(c->rowValue(QStringLiteral("Net Price")), QStringLiteral("₹ 118.0"));
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("productName"))->text(),
                 QStringLiteral("Basmati rice 5 kg"));

        auto plain = card(product(40, 12.5, std::nullopt), OrderType::none, 0, reports, false);
        QVERIFY(!plain->findChild<QLabel *>(QStringLiteral("value:Price")));
        QVERIFY(!plain->findChild<QLabel *>(QStringLiteral("value:GST")));
        QCOMPARE(plain->rowValue(QStringLiteral("Net Price")), QStringLiteral("₹ 12.5"));
        // Browsing: no stepper, even for a product that is picked elsewhere.
        auto browsing = card(product(40), OrderType::none, 2, reports, false);
        QVERIFY(!browsing->stepper()->isVisibleTo(browsing.get()));
    }

    // From 0 a tap picks 1, and from 1 a tap drops back to 0. Each report carries the quantity
    // before the tap, which is why the order is "tap 0.0" then "tap 1.0".
    void tapPicksAndUnpicks()
    {
        Reports reports;
        auto c = card(product(5), OrderType::sale, 0, reports);
        QVERIFY(!c->stepper()->isVisibleTo(c.get()));
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(c->itemQuantity(), 1.0);
        QCOMPARE(c->quantityField()->text(), QStringLiteral("1.0"));
        QVERIFY(c->stepper()->isVisibleTo(c.get()));
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(c->itemQuantity(), 0.0);
        QCOMPARE(c->quantityField()->text(), QStringLiteral("0.0"));
        QCOMPARE(reports.lines, QStringList({QStringLiteral("tap 0.0"), QStringLiteral("tap 1.0")}));

        // Above 1 a tap does nothing.
        reports.lines.clear();
        auto many = card(product(5), OrderType::sale, 2, reports);
        QTest::mouseClick(many.get(), Qt::LeftButton, {}, QPoint(40, 40));
        QVERIFY(reports.lines.isEmpty());
        QCOMPARE(many->itemQuantity(), 2.0);
    }

    // The tap is still reported, with 0, but without stock the card neither picks nor shows its
    // stepper.
    void saleWithoutStockStaysAtZero()
    {
        Reports reports;
        auto c = card(product(0), OrderType::sale, 0, reports);
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(reports.lines, QStringList({QStringLiteral("tap 0.0")}));
        QCOMPARE(c->itemQuantity(), 0.0);
        QVERIFY(!c->stepper()->isVisibleTo(c.get()));
    }

    // Stock 99000 on a purchase card triggers the 99999 message on the first tap.
    void purchaseOfHugeStockIsRefused()
    {
        Reports reports;
        auto c = card(product(99000), OrderType::purchase, 0, reports);
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(snack(), QStringLiteral("Total quantity can't exceed 99999"));
        // The pick of the tap is undone at once.
        QCOMPARE(reports.lines, QStringList({QStringLiteral("tap 0.0"), QStringLiteral("tap 1.0")}));
        QCOMPARE(c->itemQuantity(), 0.0);
        QCOMPARE(c->quantityField()->text(), QStringLiteral("0.0"));
    }

    // Plus adds 1 and rounds to four decimals, e.g. 1.23456 + 1 = 2.23456, which becomes 2.2346.
    // On purchase cards a refused press reports nothing and keeps the quantity. One press can
    // raise both limit messages: the 99999 one shows and the 999 one waits.
    void plusStepsAndPurchaseLimits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("start");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<double>("after");
        QTest::newRow("sale step") << int(OrderType::sale) << 10.0 << 1.5 << QStringList()
                                   << QStringList{QStringLiteral("+ 2.5")} << 2.5;
        QTest::newRow("rounded to four decimals")
            << int(OrderType::estimate) << 10.0 << 1.23456 << QStringList()
            << QStringList{QStringLiteral("+ 2.2346")} << 2.2346;
        QTest::newRow("purchase at 999")
            << int(OrderType::purchase) << 5.0 << 999.0
            << QStringList{QStringLiteral("Total quantity can't exceed 999")} << QStringList() << 999.0;
        QTest::newRow("purchase of huge stock")
            << int(OrderType::purchase) << 99000.0 << 2.0
            << QStringList{QStringLiteral("Total quantity can't exceed 99999")} << QStringList() << 2.0;
        QTest::newRow("both purchase limits")
            << int(OrderType::purchase) << 99500.0 << 1000.0
            << QStringList{QStringLiteral("Total quantity can't exceed 99999"),
                           QStringLiteral("Total quantity can't exceed 999")}
            << QStringList() << 1000.0;
    }

    // With no expected message, the host may be absent or idle. Otherwise the first message is
    // current, and the others, counted as size minus one, wait in the queue.
    void plusStepsAndPurchaseLimits()
    {
        QFETCH(int, type);
        QFETCH(double, stock);
        QFETCH(double, start);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, reported);
        QFETCH(double, after);
        Reports reports;
        auto c = card(product(stock), OrderType(type), start, reports);
        QTest::mouseClick(c->plusButton(), Qt::LeftButton);
        QCOMPARE(reports.lines, reported);
        QCOMPARE(c->itemQuantity(), after);
        auto *host = navigator->findChild<SnackBarHost *>();
        if (messages.isEmpty()) {
            QVERIFY(!host || host->currentText().isEmpty());
        } else {
            QCOMPARE(host->currentText(), messages.first());
            QCOMPARE(host->waiting(), int(messages.size()) - 1);
        }
    }

    // Minus subtracts 1 and never goes below 0; the stepper hides once the quantity is 0. For
    // example, 2.00006 - 1 = 1.00006, which rounds to 1.0001.
    void minusSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("stepperShown");
        QTest::newRow("1.5 to 0.5") << 1.5 << 0.5 << true;
        QTest::newRow("0.5 to 0") << 0.5 << 0.0 << false;
        QTest::newRow("1 to 0") << 1.0 << 0.0 << false;
        QTest::newRow("rounded to four decimals") << 2.00006 << 1.0001 << true;
    }

    void minusSteps()
    {
        QFETCH(double, start);
        QFETCH(double, after);
        QFETCH(bool, stepperShown);
        Reports reports;
        auto c = card(product(10), OrderType::sale, start, reports);
        QTest::mouseClick(c->minusButton(), Qt::LeftButton);
        QCOMPARE(c->itemQuantity(), after);
        // Unlike a tap, a minus press reports the new quantity, not the old one.
        QCOMPARE(reports.lines, QStringList({QStringLiteral("- ") + wire::numberText(after)}));
        QCOMPARE(c->stepper()->isVisibleTo(c.get()), stepperShown);
    }

    // The window is made active and focus is awaited so key clicks reach the field and clearFocus
    // really counts as leaving it.
    void typedQuantities()
    {
        Reports reports;
        auto c = card(product(10), OrderType::sale, 1, reports);
        QLineEdit *field = c->quantityField();
        QApplication::setActiveWindow(c.get());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("1.23456"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(reports.lines, QStringList({QStringLiteral("typed 1.23456")}));
        QCOMPARE(c->itemQuantity(), 1.23456);

        // Not a number (letters do not get in; a point alone does): ignored by Enter and by leaving the field.
        reports.lines.clear();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("."));
        QTest::keyClick(field, Qt::Key_Return);
        // Leaving the field must not report the lone point either.
        field->clearFocus();
        QVERIFY(reports.lines.isEmpty());

        // A minus warns, and the number is still reported for the picker to refuse.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("-2"));
        // The warning appears while typing, before Enter or leaving the field.
        QCOMPARE(snack(), QStringLiteral("Negative quantity not allowed"));
        field->clearFocus(); // leaving the field after typing reports it
        QCOMPARE(reports.lines, QStringList({QStringLiteral("typed -2.0")}));
    }

    // The callbacks overwrite the card's figure with the picker's own. Whatever a tap, plus or
    // typed entry would set, the card ends showing that figure.
    void cardShowsWhatThePickerHolds()
    {
        // The picker refuses every change and keeps its own figure, as it does when stock runs out.
        Reports reports;
        ProductCardHorizontal *shown = nullptr;
        auto callbacks = reports.callbacks();
        // shown is set only after construction and read through the reference when a callback
        // runs, so none of these may fire inside the constructor.
        callbacks.onCardTap = [&](double) { shown->setPickedQuantity(0); };
        callbacks.onIncrease = [&](double) { shown->setPickedQuantity(2); };
        callbacks.onQuantityEntered = [&](double) { shown->setPickedQuantity(2); };
        auto c = std::make_unique<ProductCardHorizontal>(product(2), true, OrderType::sale, 0, callbacks);
        shown = c.get();
        c->show();
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(c->itemQuantity(), 0.0);
        QVERIFY(!c->stepper()->isVisibleTo(c.get()));

        c->setPickedQuantity(2);
        QCOMPARE(c->quantityField()->text(), QStringLiteral("2.0"));
        QTest::mouseClick(c->plusButton(), Qt::LeftButton);
        QCOMPARE(c->itemQuantity(), 2.0);
        QCOMPARE(c->quantityField()->text(), QStringLiteral("2.0"));

        c->quantityField()->setFocus();
        c->quantityField()->selectAll();
        QTest::keyClicks(c->quantityField(), QStringLiteral("7"));
        QTest::keyClick(c->quantityField(), Qt::Key_Return);
        QCOMPARE(c->quantityField()->text(), QStringLiteral("2.0"));
        QCOMPARE(c->itemQuantity(), 2.0);
    }

    void menuEntriesCallTheirActions_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("reported");
        QTest::newRow("Edit") << QStringLiteral("Edit") << QStringLiteral("edit");
        QTest::newRow("Copy") << QStringLiteral("Copy") << QStringLiteral("copy");
        QTest::newRow("Delete") << QStringLiteral("Delete") << QStringLiteral("delete");
    }

    // The menu opens a popup child, and each entry calls only its own callback, with no tap and no
    // change of quantity.
    void menuEntriesCallTheirActions()
    {
        QFETCH(QString, entry);
        QFETCH(QString, reported);
        Reports reports;
        auto c = card(product(3), OrderType::sale, 0, reports);
        QTest::mouseClick(c->menuButton(), Qt::LeftButton);
        // The menu is no tap on the card.
        QVERIFY(reports.lines.isEmpty());
        auto *popup = c->findChild<QWidget *>(QStringLiteral("cardMenuPopup"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        auto *button = popup->findChild<QAbstractButton *>(QStringLiteral("menu:") + entry);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reports.lines, QStringList({reported}));
        QCOMPARE(c->itemQuantity(), 0.0);
    }

    // Sale amount is baseSellingPrice times quantity plus the discount text's value, e.g. 100 × 3
    // + 15 = 315.00. Tax is IGST times quantity (18 × 3 = 54.0). Total is selling price times
    // quantity (118 × 3 = 354.00). Purchase rows use basePurchasePrice 50 and purchaseIGST 9 from
    // lineFigures: 50 × 2 = 100.0, 9 × 2 = 18.0, 59 × 2 = 118.00. A purchase price of 0 zeroes all
    // three figures.
    void lineFigures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("sellingPrice");
        QTest::addColumn<double>("purchasePrice");
        QTest::addColumn<bool>("gst");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("taxLabel");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("total");
        QTest::newRow("sale with GST") << "sale" << 118.0 << 0.0 << true << 2.0 << "0"
                                       << "₹ 200.00"
                                       << "Tax GST @18%"
                                       << "₹ 36.0"
                                       << "₹ 236.00";
        QTest::newRow("sale adds the discount back") << "sale" << 118.0 << 0.0 << true << 3.0 << "15.00"
                                                     << "₹ 315.00"
                                                     << "Tax GST @18%"
                                                     << "₹ 54.0"
                                                     << "₹ 354.00";
        QTest::newRow("estimate without GST") << "estimate" << 12.5 << 0.0 << false << 3.0 << "0"
                                              << "₹ 37.50"
                                              << "Tax GST @0%"
                                              << "₹ 0.0"
                                              << "₹ 37.50";
        QTest::newRow("purchase with GST") << "purchase" << 118.0 << 59.0 << true << 2.0 << ""
                                           << "₹ 100.0"
                                           << "Tax GST @18%"
                                           << "₹ 18.0"
                                           << "₹ 118.00";
        QTest::newRow("purchase price 0") << "purchase" << 118.0 << 0.0 << true << 4.0 << ""
                                          << "₹ 0.0"
                                          << "Tax GST @18%"
                                          << "₹ 0.0"
                                          << "₹ 0.00";
        QTest::newRow("purchase without GST") << "purchase" << 118.0 << 10.25 << false << 3.0 << ""
                                              << "₹ 30.75"
                                              << "Tax GST @0%"
                                              << "₹ 0.0"
                                              << "₹ 30.75";
        // 1.23456 gives 100 × q = 123.456, shown as 123.46; 18 × q = 22.222, shown as 22.22; 118 ×
        // q = 145.678, shown as 145.68. The quantity field keeps the unrounded figure.
        QTest::newRow("unrounded quantity") << "sale" << 118.0 << 0.0 << true << 1.23456 << "0"
                                            << "₹ 123.46"
                                            << "Tax GST @18%"
                                            << "₹ 22.22"
                                            << "₹ 145.68";
    }

    void lineFigures()
    {
        QFETCH(QString, type);
        QFETCH(double, sellingPrice);
        QFETCH(double, purchasePrice);
        QFETCH(bool, gst);
        QFETCH(double, quantity);
        QFETCH(QString, discount);
        QFETCH(QString, amount);
        QFETCH(QString, taxLabel);
        QFETCH(QString, tax);
        QFETCH(QString, total);
        // With gst false, the purchase base and IGST stay "null", so purchase rows fall back to
        // the purchase price, e.g. 10.25 × 3 = 30.75.
        Product p = product(100, sellingPrice, gst ? std::optional(QStringLiteral("18")) : std::nullopt);
        p.purchasePrice = purchasePrice;
        if (gst) {
            p.basePurchasePrice = QStringLiteral("50.00");
            p.purchaseIGST = QStringLiteral("9.00");
        }
        ProductCardPurchase c(p, quantity, type, discount, {});
        QCOMPARE(c.rowValue(QStringLiteral("Amount")), amount);
        QCOMPARE(c.rowLabel(QStringLiteral("Tax")), taxLabel);
        QCOMPARE(c.rowValue(QStringLiteral("Tax")), tax);
        QCOMPARE(c.rowLabel(QStringLiteral("Discount")), QStringLiteral("Discount @0%"));
        // The discount value is the given text after the rupee sign, so an empty discount shows
        // the sign alone; the label stays at @0%.
        QCOMPARE(c.rowValue(QStringLiteral("Discount")), QStringLiteral("₹ ") + discount);
        QCOMPARE(c.rowValue(QStringLiteral("Item Total")), total);
        QCOMPARE(c.quantityField()->text(), wire::numberText(quantity));
    }

    // An empty baseSellingPrice leaves Amount and Tax as dashes with no taxable amount. Item Total
    // still comes from the selling price: 118 × 2 = 236.00.
    void lineWithUnreadablePricesShowsDashes()
    {
        Product p = product(10);
        p.baseSellingPrice = QStringLiteral("");
        ProductCardPurchase c(p, 2, QStringLiteral("sale"), QStringLiteral("0"), {});
        QCOMPARE(c.rowValue(QStringLiteral("Amount")), QStringLiteral("—"));
        QCOMPARE(c.rowValue(QStringLiteral("Tax")), QStringLiteral("—"));
        QCOMPARE(c.rowValue(QStringLiteral("Item Total")), QStringLiteral("₹ 236.00"));
        QVERIFY(!c.taxableAmount().has_value());
    }

    // Plus and minus call onAdd and onRemove, and the field shows the stepped figure until
    // setQuantity sets it back. Only a typed number reaches onQuantityChanged; a lone point is
    // dropped.
    void lineControls()
    {
        int adds = 0, removes = 0;
        QList<double> typed;
        ProductCardPurchase c(product(10), 2, QStringLiteral("sale"), QStringLiteral("0"),
                              {.onAdd = [&] { ++adds; },
                               .onRemove = [&] { ++removes; },
                               .onQuantityChanged = [&](double q) { typed << q; }});
        c.show();
        QTest::mouseClick(c.plusButton(), Qt::LeftButton);
        QCOMPARE(adds, 1);
        QCOMPARE(c.quantityField()->text(), QStringLiteral("3.0")); // until the screen rebuilds the card
        c.setQuantity(2);                                           // the screen kept 2: the line wins
        QCOMPARE(c.quantityField()->text(), QStringLiteral("2.0"));
        QCOMPARE(c.rowValue(QStringLiteral("Item Total")), QStringLiteral("₹ 236.00"));
        QTest::mouseClick(c.minusButton(), Qt::LeftButton);
        QCOMPARE(removes, 1);
        // After setQuantity(2), minus shows 2 - 1.
        QCOMPARE(c.quantityField()->text(), QStringLiteral("1.0"));

        c.quantityField()->setFocus();
        c.quantityField()->selectAll();
        QTest::keyClicks(c.quantityField(), QStringLiteral("4.5"));
        QTest::keyClick(c.quantityField(), Qt::Key_Return);
        c.quantityField()->selectAll();
        QTest::keyClicks(c.quantityField(), QStringLiteral("."));
        QTest::keyClick(c.quantityField(), Qt::Key_Return);
        QCOMPARE(typed, QList<double>({4.5}));
    }

    // Holding the press on the product name fires the long press once while the button is still
    // down. A quick click afterwards does not fire it again.
    void lineLongPress()
    {
        int presses = 0;
        ProductCardPurchase c(product(10), 1, QStringLiteral("sale"), QStringLiteral("0"), {});
        c.setOnLongPress([&] { ++presses; });
        c.resize(520, 200);
        c.show();
        const QPoint onName = c.findChild<QLabel *>(QStringLiteral("productName"))->geometry().center();
        QTest::mousePress(&c, Qt::LeftButton, {}, onName);
        QTRY_COMPARE(presses, 1);
        QTest::mouseRelease(&c, Qt::LeftButton, {}, onName);
        // A short click is no long press.
        QTest::mouseClick(&c, Qt::LeftButton, {}, onName);
        QCOMPARE(presses, 1);
    }
};

VANTREL_TEST_MAIN(TestProductCards)
#include "tst_product_cards.moc"
