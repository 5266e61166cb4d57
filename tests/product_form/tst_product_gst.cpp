// The product form's arithmetic on exact texts: the GST split in both modes, the stops on texts that are
// no numbers, the field checks and the linking of sub-product rows.
#include "blocs/product_form/product_gst.h"
#include "records.h"

#include <QTest>

using product_form::GstMode;

namespace {

// "-" stands for a value the form does not hold.
std::optional<QString> opt(const QString &text)
{
    if (text == u"-")
        return std::nullopt;
    return text;
}

// The inverse of opt for reading results: an absent field prints as "-", so an expected list can
// name a missing figure the same way the input columns do.
QString shown(const std::optional<QString> &text) { return text.value_or(QStringLiteral("-")); }

Product product(const QString &id, const QString &name) { return ProductRecord(name).id(id); }

} // namespace

// Data-driven Qt tests: each `_data` slot fills a table whose rows the matching slot fetches by
// column name and checks against the product_form functions.
class TestProductGst : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void calculate_data()
    {
        // The mode column holds 1 for rows named "included" and 2 for rows named "excluded";
        // calculate casts it straight to GstMode.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("condition");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("selling");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("purchase");
        // expected: selling price, base, sale half (SGST = CGST), sale IGST, the two fields shown,
        // purchase base, purchase half, purchase IGST
        QTest::addColumn<QStringList>("sale");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("bought");

        // With the price including 18%, base = 118 / 1.18 = 100.00, IGST = 118 - 100 = 18.00 and
        // each half is 9.00; only the base is echoed as a shown field.
        QTest::newRow("included 18% of 118") << 1 << true << "18"
                                             << "118"
                                             << "-"
                                             << "-" << QStringList{"118", "100.00", "9.00", "18.00"}
                                             << QStringList{"-", "100.00"} << QStringList{"-", "-", "-"};
        // 100 / 1.18 = 84.745… gives a base of 84.75 and a tax of 15.254… gives 15.25, while the
        // half comes from the unrounded 7.627… and becomes 7.63, not half of a rounded figure.
        QTest::newRow("included 18% of 100: halves rounded on their own")
            << 1 << true << "18"
            << "100"
            << "-"
            << "-" << QStringList{"100", "84.75", "7.63", "15.25"} << QStringList{"-", "84.75"}
            << QStringList{"-", "-", "-"};
        QTest::newRow("included 2.5% of 102.5") << 1 << true << "2.5"
                                                << "102.5"
                                                << "-"
                                                << "-" << QStringList{"102.5", "100.00", "1.25", "2.50"}
                                                << QStringList{"-", "100.00"} << QStringList{"-", "-", "-"};
        // 1.25 / 1.25 leaves 1.00 and a tax of 0.25, whose half 0.125 must come out as 0.13, so a
        // half-cent rounds up.
        QTest::newRow("half of a quarter rounds away from zero")
            << 1 << true << "25"
            << "1.25"
            << "-"
            << "-" << QStringList{"1.25", "1.00", "0.13", "0.25"} << QStringList{"-", "1.00"}
            << QStringList{"-", "-", "-"};
        // The stored selling price is the raw product 99.99 × 1.18 with every digit kept, while
        // the shown field rounds it to 117.99; tax 17.9982 rounds to 18.00 and its half 8.9991 to
        // 9.00.
        QTest::newRow("excluded 18% on 99.99 keeps every digit of the price")
            << 2 << true << "18"
            << "-"
            << "99.99"
            << "-" << QStringList{"117.98819999999999", "99.99", "9.00", "18.00"}
            << QStringList{"117.99", "-"} << QStringList{"-", "-", "-"};
        QTest::newRow("excluded 5% on 250") << 2 << true << "5"
                                            << "-"
                                            << "250"
                                            << "-" << QStringList{"262.5", "250", "6.25", "12.50"}
                                            << QStringList{"262.50", "-"} << QStringList{"-", "-", "-"};
        // The purchase split follows the included rule whatever the sale mode: 59 / 1.18 = 50.00,
        // tax 9.00, halves 4.50, the same in this row and the next.
        QTest::newRow("purchase 59 at 18%, included")
            << 1 << true << "18"
            << "118"
            << "-"
            << "59" << QStringList{"118", "100.00", "9.00", "18.00"} << QStringList{"-", "100.00"}
            << QStringList{"50.00", "4.50", "9.00"};
        QTest::newRow("purchase 59 at 18%, excluded")
            << 2 << true << "18"
            << "-"
            << "250"
            << "59" << QStringList{"295.0", "250", "22.50", "45.00"} << QStringList{"295.00", "-"}
            << QStringList{"50.00", "4.50", "9.00"};
        // A missing selling price leaves every sale figure absent but does not stop the purchase
        // split.
        QTest::newRow("included without a selling price still splits the purchase")
            << 1 << true << "18"
            << "-"
            << "-"
            << "59" << QStringList{"-", "-", "-", "-"} << QStringList{"-", "-"}
            << QStringList{"50.00", "4.50", "9.00"};
        // With the condition off, no figure is written even though the rate and prices are valid.
        QTest::newRow("GST details off: nothing") << 1 << false << "18"
                                                  << "118"
                                                  << "-"
                                                  << "59" << QStringList{"118", "-", "-", "-"}
                                                  << QStringList{"-", "-"} << QStringList{"-", "-", "-"};
        QTest::newRow("no rate: nothing") << 1 << true << "-"
                                          << "118"
                                          << "-"
                                          << "59" << QStringList{"118", "-", "-", "-"}
                                          << QStringList{"-", "-"} << QStringList{"-", "-", "-"};
        // Texts that each must fail as a number: empty, a word, a comma decimal, a percent sign,
        // exponent form and a leading blank.
        const QStringList badTexts{"", "null", "1,5", "18%", "1e2", " 18"};
        for (const QString &bad : badTexts) {
            // A rate that is no number stops everything, so neither the sale nor the purchase
            // figures appear.
            QTest::addRow("rate \"%s\": nothing", qPrintable(bad))
                << 1 << true << bad << "118"
                << "-"
                << "59" << QStringList{"118", "-", "-", "-"} << QStringList{"-", "-"}
                << QStringList{"-", "-", "-"};
            // A bad selling price is left as entered in the input and ends the run before the
            // purchase step, so the valid 59 is never split.
            QTest::addRow("selling price \"%s\" stops before the purchase", qPrintable(bad))
                << 1 << true << "18" << bad << "-"
                << "59" << QStringList{bad, "-", "-", "-"} << QStringList{"-", "-"}
                << QStringList{"-", "-", "-"};
            // In excluded mode a bad base stops the run the same way, even though the selling
            // price 118 is a number.
            QTest::addRow("base \"%s\" stops before the purchase", qPrintable(bad))
                << 2 << true << "18"
                << "118" << bad << "59" << QStringList{"118", bad, "-", "-"} << QStringList{"-", "-"}
                << QStringList{"-", "-", "-"};
            // A bad purchase price affects only its own figures; the included sale split of 118
            // still completes.
            QTest::addRow("purchase price \"%s\" leaves the purchase figures", qPrintable(bad))
                << 1 << true << "18"
                << "118"
                << "-" << bad << QStringList{"118", "100.00", "9.00", "18.00"} << QStringList{"-", "100.00"}
                << QStringList{"-", "-", "-"};
        }
        // Excluded mode reads the base, not the selling price, so a missing base stops the run
        // although 118 is present.
        QTest::newRow("excluded without a base stops") << 2 << true << "18"
                                                       << "118"
                                                       << "-"
                                                       << "59" << QStringList{"118", "-", "-", "-"}
                                                       << QStringList{"-", "-"} << QStringList{"-", "-", "-"};
    }

    void calculate()
    {
        QFETCH(int, mode);
        QFETCH(bool, condition);
        QFETCH(QString, rate);
        QFETCH(QString, selling);
        QFETCH(QString, base);
        QFETCH(QString, purchase);
        QFETCH(QStringList, sale);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, bought);

        // calculate writes its figures back into this input, so the checks below read input fields
        // as well as the returned ShownPrices.
        ProductFormInput input;
        input.condition = condition;
        input.gstRate = opt(rate);
        input.sellingPrice = opt(selling);
        input.baseSellingPriceGst = opt(base);
        input.purchasePrice = opt(purchase);
        const product_form::ShownPrices out = product_form::calculate(input, GstMode(mode));

        QCOMPARE(shown(input.sellingPrice), sale[0]);
        QCOMPARE(shown(input.baseSellingPriceGst), sale[1]);
        // SGST and CGST share one expected column because each is the same half of the tax.
        QCOMPARE(shown(input.salesgst), sale[2]);
        QCOMPARE(shown(input.salecgst), sale[2]);
        QCOMPARE(shown(input.saleigst), sale[3]);
        QCOMPARE(shown(out.sellingPrice), fields[0]);
        QCOMPARE(shown(out.baseSellingPrice), fields[1]);
        QCOMPARE(shown(input.basePurchasePriceGst), bought[0]);
        QCOMPARE(shown(input.purchasesgst), bought[1]);
        QCOMPARE(shown(input.purchasecgst), bought[1]);
        QCOMPARE(shown(input.purchaseigst), bought[2]);
        QCOMPARE(input.gstRate, opt(rate)); // the rate is only read
    }

    // A stop keeps what the earlier steps wrote, and earlier figures stay when a later price is no number.
    void stopsKeepEarlierFigures()
    {
        // The first run splits 118 and 59; the second empties the purchase price and doubles the
        // selling price to check which figures are rewritten.
        ProductFormInput input;
        input.condition = true;
        input.gstRate = QStringLiteral("18");
        input.sellingPrice = QStringLiteral("118");
        input.purchasePrice = QStringLiteral("59");
        product_form::calculate(input, GstMode::included);
        input.purchasePrice = QString();
        input.sellingPrice = QStringLiteral("236");
        product_form::calculate(input, GstMode::included);
        // 236 / 1.18 = 200, so the sale tax is rewritten to 36.00, while the purchase figures keep
        // their 50.00 and 9.00 from the first run because the empty purchase price writes nothing.
        QCOMPARE(input.saleigst, std::optional(QStringLiteral("36.00")));
        QCOMPARE(input.basePurchasePriceGst, std::optional(QStringLiteral("50.00")));
        QCOMPARE(input.purchaseigst, std::optional(QStringLiteral("9.00")));
    }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Messages are taken from product_form::messages, so the rows follow their wording rather
        // than copying it.
        const QString comma = product_form::messages::comma;
        const QString notNumber = product_form::messages::notNumber;
        // The selling price and rate are required and answer an empty text with their own message,
        // while purchase, quantity and optional fields accept an empty text.
        QTest::newRow("selling empty") << "selling"
                                       << "" << product_form::messages::sellingPrice;
        QTest::newRow("selling with a comma") << "selling"
                                              << "1,000" << comma;
        QTest::newRow("selling letters") << "selling"
                                         << "12a" << notNumber;
        QTest::newRow("selling fine") << "selling"
                                      << "118.50"
                                      << "";
        QTest::newRow("purchase empty") << "purchase"
                                        << ""
                                        << "";
        QTest::newRow("purchase with a comma") << "purchase"
                                               << "5,9" << comma;
        QTest::newRow("purchase two points") << "purchase"
                                             << "5.9.1" << notNumber;
        QTest::newRow("rate empty") << "rate"
                                    << "" << product_form::messages::rate;
        QTest::newRow("rate fine") << "rate"
                                   << "2.5"
                                   << "";
        QTest::newRow("rate with a sign") << "rate"
                                          << "18%" << notNumber;
        QTest::newRow("quantity empty") << "quantity"
                                        << ""
                                        << "";
        QTest::newRow("quantity 99999") << "quantity"
                                        << "99999"
                                        << "";
        // 99999 passes but 100000 and 99999.5 fail, so the quantity limit sits above 99999 and
        // below 99999.5 and is checked on the value, not only on whole numbers.
        QTest::newRow("quantity 100000") << "quantity"
                                         << "100000" << product_form::messages::maximum;
        QTest::newRow("quantity 99999.5") << "quantity"
                                          << "99999.5" << product_form::messages::maximum;
        QTest::newRow("quantity with a comma") << "quantity"
                                               << "1,000" << comma;
        QTest::newRow("quantity letters") << "quantity"
                                          << "ten" << notNumber;
        QTest::newRow("optional empty") << "optional"
                                        << ""
                                        << "";
        QTest::newRow("optional letters") << "optional"
                                          << "abc" << notNumber;
        QTest::newRow("optional exponent") << "optional"
                                           << "1e3" << notNumber;
    }

    void fieldChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        std::optional<QString> got;
        if (field == u"selling")
            got = product_form::checkSellingPrice(text);
        else if (field == u"purchase")
            got = product_form::checkPurchasePrice(text);
        else if (field == u"rate")
            got = product_form::checkRate(text);
        else if (field == u"quantity")
            got = product_form::checkQuantity(text);
        else
            got = product_form::checkOptionalNumber(text);
        // A passing field returns no message, which value_or turns into the empty string that the
        // passing rows expect.
        QCOMPARE(got.value_or(QString()), message);
    }

    void linkSubProducts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("linkedIds"); // {"fails"} when the row stops the save
        const QStringList sugar{"s1"};
        // Only s1 links: "sugar" differs in case and "Sugar Free" only begins with the name, so
        // matching is on the whole name with case counted.
        QTest::newRow("exact name only, case counts") << "Sugar"
                                                      << "0.5" << sugar;
        // A trailing blank is not trimmed, so "Sugar " matches nothing and yields an empty list
        // rather than a failure.
        QTest::newRow("blanks count") << "Sugar "
                                      << "1" << QStringList{};
        QTest::newRow("no product of that name") << "Salt"
                                                 << "1" << QStringList{};
        // Every product with the same exact name gets its own link, in the order of the results
        // list.
        QTest::newRow("a name shared links all") << "Tea"
                                                 << "2" << QStringList{"t1", "t2"};
        // A matched name needs a numeric quantity, otherwise the whole call returns nothing and
        // the save stops.
        QTest::newRow("matched without a quantity") << "Sugar"
                                                    << "" << QStringList{"fails"};
        QTest::newRow("matched with letters") << "Sugar"
                                              << "half" << QStringList{"fails"};
        // Without a match the quantity is never checked, so letters give an empty list instead of
        // a failure.
        QTest::newRow("unmatched with letters is dropped") << "Salt"
                                                           << "half" << QStringList{};
    }

    void linkSubProducts()
    {
        QFETCH(QString, name);
        QFETCH(QString, quantity);
        QFETCH(QStringList, linkedIds);
        // The candidates include a case variant and a longer name that starts with "Sugar", so the
        // rows can prove that matching is exact.
        const QList<Product> results{product("s1", "Sugar"), product("s2", "sugar"), product("t1", "Tea"),
                                     product("t2", "Tea"), product("x", "Sugar Free")};
        const auto links = product_form::linkSubProducts(name, quantity, results);
        if (linkedIds == QStringList{"fails"}) {
            QVERIFY(!links);
            return;
        }
        QVERIFY(links);
        QStringList ids;
        for (const SubProduct &link : *links) {
            ids << link.inventoryId.value_or(QString());
            QCOMPARE(link.name, std::optional(name));
            QCOMPARE(link.quantity, quantity.toDouble());
        }
        QCOMPARE(ids, linkedIds);
    }

    void wantsSuggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wanted");
        // Suggestions are wanted for any non-empty text except a whole number, which stays a whole
        // number even with blanks around it; a decimal or digits mixed with letters still ask for
        // suggestions.
        QTest::newRow("a name") << "Sug" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("whole number") << "123" << false;
        QTest::newRow("whole number in blanks") << " 123 " << false;
        QTest::newRow("decimal") << "1.5" << true;
        QTest::newRow("digits and letters") << "12a" << true;
    }

    void wantsSuggestions()
    {
        QFETCH(QString, text);
        QFETCH(bool, wanted);
        QCOMPARE(product_form::wantsSuggestions(text), wanted);
    }
};

// QTEST_GUILESS_MAIN builds a main that runs these slots under a QCoreApplication, with no GUI
// application.
QTEST_GUILESS_MAIN(TestProductGst)
#include "tst_product_gst.moc"
