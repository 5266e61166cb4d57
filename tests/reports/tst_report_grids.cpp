// The report columns and the grids of the order reports: separators by clock minute, the cells of the sale
// and purchase sides, the grand total, the column sums, the payment totals and the filters with their sum rows.
#include "report_data.h"

#include "blocs/report/report_grids.h"

#include <QtTest>

using namespace report;
using namespace reportdata;

// Checks the pure report builders with no window at all. `buildColumns` turns a list of orders and
// a report type into parallel text columns, one entry per row: a separator row, the line rows, and
// a totals row. `orderGrid` turns those columns, for the same type and with optional party and
// mode filters, into a `ReportGrid` of headers and row texts. `cellOf` reads a single field from a
// row, and `paymentsText` formats one row's payments with a chosen separator. The orders come from
// the `reportdata` helpers, so each test's numbers can be traced from its prices, quantities and
// amounts.
class TstReportGrids : public QObject {
    Q_OBJECT

    static bool isBlank(const ReportColumns &c, int row)
    {
        // Separator rows have an empty date, product and total, and that is how a test tells them
        // from line rows.
        return c.date[row].isEmpty() && c.product[row].isEmpty() && c.total[row].isEmpty();
    }

private Q_SLOTS:
    // A separator first and one before each new clock minute, whatever the day; the totals row last.
    void separatorsByClockMinute()
    {
        const Json tea = product("Tea", 20, 12);
        // Line totals are 20 + 40 + 20 + 20 = 100.00. The order at 10:15:50 is on another day but
        // in the same clock minute, so it gets no separator. The rows are: separator, two lines,
        // the 06 Mar line, a separator, the 10:16 line, and totals.
        const ReportColumns c = buildColumns(
            orders({order("2024-03-05T10:15:10.000", {line(tea, 1, 20), line(tea, 2, 20)}),
                    order("2024-03-06T10:15:50.000", {line(tea, 1, 20)}),
                    order("2024-03-06T10:16:00.000", {line(tea, 1, 20)})}),
            saleType);
        QCOMPARE(c.size(), 7);
        QVERIFY(isBlank(c, 0));
        QCOMPARE(c.date[1], QStringLiteral("05 Mar, 2024"));
        QCOMPARE(c.time[1], QStringLiteral("10:15 AM"));
        QCOMPARE(c.date[3], QStringLiteral("06 Mar, 2024"));
        QVERIFY(isBlank(c, 4));
        QCOMPARE(c.time[5], QStringLiteral("10:16 AM"));
        QCOMPARE(c.amount[6], QStringLiteral("Total"));
        QCOMPARE(c.total[6], QStringLiteral("100.00"));
        QVERIFY(c.payments[4].isEmpty());
    }

    // The cells of one line on each side of the report.
    void lineCells_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("orderJson");
        QTest::addColumn<QStringList>("fieldsAndTexts"); // field index, text, ...

        const Json tea = product("Tea", 60, 40);
        // The first entry of `expected` is taken as the row's name. The order is stored as JSON
        // text because the column is a string, and the remaining entries alternate between a field
        // name and its expected text.
        auto row = [](const QString &type, const Json &o, QStringList expected) {
            QTest::newRow(qPrintable(expected.takeFirst()))
                << type << QString::fromStdString(o.dump()) << expected;
        };
        // The total is 2 × 50.25 = 100.50. There is no party, so the party cell shows "N/A", and
        // the invoice number is the helper's "1".
        row(saleType, order("2024-03-05T21:05:00.000", {line(tea, 2, 50.25)}),
            {"sale line", "product", "2.0 x Tea", "amount",   "50.25", "total",   "100.50",
             "rate",      "60.0",    "time",      "09:05 PM", "party", "N/A",     "invoiceNo",
             "1",         "taxable", "100.00",    "cgst",     "9.00",  "gstRate", "18%",
             "discount",  "0",       "hsn",       "0902"});
        row(saleType,
            order("2024-03-05T10:00:00.000",
                  {line(tea, 2, 59, {{"saleCGST", "null"}, {"baseSellingPrice", "null"}})}),
            {"stored CGST null takes the product's", "cgst", "18.0", "taxable", "200.00", "sgst", "9.00"});
        row(saleType,
            order("2024-03-05T10:00:00.000",
                  {line(product("Rusk", 30, 20, {{"GSTRate", nullptr}, {"hsn", "null"}}), 1, 30,
                        {{"discountAmt", "null"}})}),
            {"no GST rate", "gstRate", "N/A%", "hsn", "N/A", "discount", "N/A"});
        // A purchase line uses the purchase price 40, so the total is 3 × 40 = 120.00. Its taxes
        // are per line, with IGST 21.60 = 2 × 10.80, and the taxable value is 120.00 − 21.60 =
        // 98.40.
        row(purchaseType, order("2024-03-05T10:00:00.000", {line(tea, 3, 55)}),
            {"purchase line: taxes per line, rate the purchase price", "amount", "40.0", "total", "120.00",
             "cgst", "10.80", "sgst", "10.80", "taxable", "98.40", "igst", "21.60", "rate", "40.0"});
        row(purchaseType,
            order("2024-03-05T10:00:00.000",
                  {line(product("Rusk", 30, 20, {{"purchaseIGST", "null"}}), 3, 20)}),
            {"purchase tax missing", "igst", "N/A", "cgst", "10.80"});
        // The same 10.80 CGST across 3 units becomes 3.60 per unit on a sale return, and IGST 7.20
        // is twice that.
        row(saleReturnType, order("2024-03-05T10:00:00.000", {line(tea, 3, 55)}),
            {"sale return keeps its taxes per unit", "cgst", "3.60", "igst", "7.20", "rate", "60.0"});
        // a product without GST: the whole price is taxable, whatever base the writer stored
        for (const char *rate : {"null", "0"})
            for (const char *base : {"0", "null"})
                row(saleType,
                    order("2024-03-05T10:00:00.000",
                          {line(product("Rusk", 30, 20, {{"GSTRate", rate}, {"baseSellingPrice", "null"}}), 2,
                                25,
                                {{"baseSellingPrice", base},
                                 {"saleCGST", "0"},
                                 {"saleSGST", "0"},
                                 {"saleIGST", "0"}})}),
                    {QStringLiteral("no GST, rate %1, base %2").arg(rate, base), "taxable", "50.00", "igst",
                     "0.00", "total", "50.00"});
        row(estimateType,
            order("2024-03-05T10:00:00.000", {line(product("Rusk", 30, 20, {{"GSTRate", nullptr}}), 1, 25,
                                                   {{"baseSellingPrice", "0"}})}),
            {"estimate without GST", "taxable", "25.00"});
        // A stored base of 20.00 is taken despite the zero rate, so the taxable value is 2 × 20.00
        // = 40.00.
        row(saleType,
            order("2024-03-05T10:00:00.000",
                  {line(product("Jam", 30, 20, {{"GSTRate", "0"}}), 2, 25, {{"baseSellingPrice", "20.00"}})}),
            {"no GST rate but a base typed in the discount dialog", "taxable", "40.00"});
        // With the product null, the name is empty after "1.0 x ", the total is 0.00, and each
        // product-derived cell reads "N/A".
        row(saleReturnType, order("2024-03-05T10:00:00.000", {line(tea, 1, 55, {{"product", nullptr}})}),
            {"a line without its product", "product", "1.0 x ", "amount", "N/A", "total", "0.00", "rate",
             "N/A", "gstRate", "N/A%", "taxable", "N/A"});
        // A missing estimate number prints as the text "null". The time 00:30 shows as "12:30 AM".
        row(estimateType, order("2024-03-05T00:30:00.000", {line(tea, 1, 60)}),
            {"estimate without number", "estimateNo", "null", "time", "12:30 AM"});
    }
    void lineCells()
    {
        QFETCH(QString, type);
        QFETCH(QString, orderJson);
        QFETCH(QStringList, fieldsAndTexts);
        const ReportColumns c = buildColumns(orders({Json::parse(orderJson.toStdString())}), type);
        // One line makes three rows: the separator, the line at row 1, and the totals row.
        QCOMPARE(c.size(), 3);
        const QMap<QString, Field> fields{
            {"product", Field::product},     {"amount", Field::amount},   {"total", Field::total},
            {"rate", Field::rate},           {"time", Field::time},       {"party", Field::party},
            {"invoiceNo", Field::invoiceNo}, {"taxable", Field::taxable}, {"cgst", Field::cgst},
            {"sgst", Field::sgst},           {"igst", Field::igst},       {"gstRate", Field::gstRate},
            {"discount", Field::discount},   {"hsn", Field::hsn},         {"estimateNo", Field::estimateNo}};
        // The loop walks the name and text pairs; the `i + 1` bound skips a trailing name that has
        // no text.
        for (int i = 0; i + 1 < fieldsAndTexts.size(); i += 2)
            QCOMPARE(cellOf(c, 1, fields.value(fieldsAndTexts[i])), fieldsAndTexts[i + 1]);
    }

    void grandTotalAndTotalsRow()
    {
        const Json tea = product("Tea", 20, 12);
        const ReportColumns c = buildColumns(
            orders({order("2024-03-05T10:00:00.000", {line(tea, 1, 10.5), line(tea, 1, 20.75)},
                          {payment("Cash", 100, "pay1"), payment("UPI", 50.5, "pay2")})}),
            saleType);
        // The grand total adds the two line amounts: 10.5 + 20.75 = 31.25.
        QCOMPARE(c.grandTotal, QStringLiteral("31.25"));
        const ReportGrid grid = orderGrid(c, saleType, {});
        // The grid keeps the columns' rows: the separator, two lines and the totals row.
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.rowTexts(1)[4], QStringLiteral("Cash : 100, UPI : 50.5"));
        const QStringList totals = grid.rowTexts(3);
        // one Cash payment on two lines counts once
        QCOMPARE(totals[4], QStringLiteral("Cash: 100.00, UPI: 50.50, Bank: 0.00, Credit: 0.00"));
        QCOMPARE(totals[9], QStringLiteral("100.00")); // Taxable value: 50.00 + 50.00
        QCOMPARE(totals[11], QStringLiteral("9.00"));  // CGST
        QCOMPARE(totals[13], QStringLiteral("18.00")); // GST
        QCOMPARE(totals[14], QStringLiteral("31.25"));
        QCOMPARE(totals[0], QString());
    }

    void emptyReportHasOnlyTheTotalsRow()
    {
        const ReportColumns c = buildColumns({}, purchaseType);
        // With no orders, only the totals row is left. For a purchase, column 3 holds the payment
        // totals, each at zero.
        const ReportGrid grid = orderGrid(c, purchaseType, {});
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.rowTexts(0).last(), QStringLiteral("0.00"));
        QCOMPARE(grid.rowTexts(0)[3], QStringLiteral("Cash: 0.00, UPI: 0.00, Bank: 0.00, Credit: 0.00"));
    }

    // A payment without "_id" shows in its row but is not counted; other modes are not counted either.
    void paymentTotalsCountEachIdOnce()
    {
        const Json tea = product("Tea", 20, 12);
        // Cash has no id, so it is left out of the totals. "Bank Transfer" is counted under Bank,
        // and "Cheque" fits no total. Credit is given as the text "40" and still counts as 40.00.
        const ReportColumns c = buildColumns(
            orders({order("2024-03-05T10:00:00.000", {line(tea, 1, 20)},
                          {payment("Cash", 100), payment("Bank Transfer", 20.5, "b1"),
                           payment("Cheque", 5, "c1")}),
                    order("2024-03-05T10:00:30.000", {line(tea, 1, 20)}, {payment("Credit", "40", "cr1")})}),
            saleType);
        const ReportGrid grid = orderGrid(c, saleType, {});
        QCOMPARE(grid.rowTexts(1)[4], QStringLiteral("Cash : 100, Bank Transfer : 20.5, Cheque : 5"));
        QCOMPARE(grid.rowTexts(grid.rowCount() - 1)[4],
                 QStringLiteral("Cash: 0.00, UPI: 0.00, Bank: 20.50, Credit: 40.00"));
        // The separator argument replaces the " : " the grid uses in each row's payment cell.
        QCOMPARE(paymentsText(c.payments[1], QStringLiteral(": ")),
                 QStringLiteral("Cash: 100, Bank Transfer: 20.5, Cheque: 5"));
    }

    void orderWithoutPaymentsShowsNa()
    {
        const ReportColumns c = buildColumns(
            orders({order("2024-03-05T10:00:00.000", {line(product("Tea", 1, 1), 1, 1)})}), purchaseType);
        // An order with no payments shows "N/A" in place of a mode, followed by the separator.
        QCOMPARE(cellOf(c, 1, Field::payments), QStringLiteral("N/A : "));
    }

    // Filters keep every line of a matching order, drop separators and the totals row, and end in a sum row.
    void filters_data()
    {
        // Asha's sale lines give 100.25 + 50.25 + 10.00 = 160.50. A purchase filtered by UPI keeps
        // only Bala's order. Sale-return sums are written with one decimal ("36.0", "24.0"),
        // unlike the two decimals of sale and purchase.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("totals"); // the Total cell of each shown row
        QTest::newRow("sale by party") << saleType << "Asha"
                                       << "" << QStringList{"100.25", "50.25", "10.00", "160.50"};
        QTest::newRow("purchase by UPI") << purchaseType << ""
                                         << "UPI" << QStringList{"24.00", "24.00"};
        QTest::newRow("sale return by party") << saleReturnType << "Asha"
                                              << "" << QStringList{"12.00", "12.00", "12.00", "36.0"};
        QTest::newRow("sale return sum as number text") << saleReturnType << "Bala"
                                                        << "" << QStringList{"24.00", "24.0"};
    }
    void filters()
    {
        QFETCH(QString, type);
        QFETCH(QString, party);
        QFETCH(QString, mode);
        QFETCH(QStringList, totals);
        const Json tea = product("Tea", 20, 12);
        const ReportColumns c = buildColumns(
            orders({order("2024-03-05T10:00:00.000", {line(tea, 1, 100.25), line(tea, 1, 50.25)},
                          {payment("Cash", 100, "p1")}, reportdata::party("Asha")),
                    order("2024-03-05T11:00:00.000", {line(tea, 2, 6)},
                          {payment("Cash", 10, "p2"), payment("UPI", 2, "p3")}, reportdata::party("Bala")),
                    order("2024-03-05T12:00:00.000", {line(tea, 1, 10)}, {payment("Credit", 10, "p4")},
                          reportdata::party("Asha"))}),
            type);
        // The filters are the party and the payment mode; an empty string applies no filter.
        const ReportGrid grid = orderGrid(c, type, Filters{party, mode});
        QStringList shown;
        // The last cell of each row is its Total, gathered row by row to compare with the expected
        // list.
        for (int r = 0; r < grid.rowCount(); ++r)
            shown << grid.rowTexts(r).last();
        QCOMPARE(shown, totals);
        // the sum row is empty but for its Total
        const QStringList last = grid.rowTexts(grid.rowCount() - 1);
        QCOMPARE(last.mid(0, last.size() - 1).join(QString()), QString());
    }

    void saleReturnSumOfTheParts()
    {
        // Each line's own amount is 1, yet the sum row shows 150.5, which equals the products'
        // second prices 100.25 + 50.25, printed with no trailing zero.
        const Json tea = product("Tea", 20, 100.25);
        const Json rusk = product("Rusk", 20, 50.25);
        const ReportColumns c = buildColumns(
            orders(
                {order("2024-03-05T10:00:00.000", {line(tea, 1, 1), line(rusk, 1, 1)}, {}, party("Asha"))}),
            saleReturnType);
        const ReportGrid grid = orderGrid(c, saleReturnType, Filters{QStringLiteral("Asha"), QString()});
        QCOMPARE(grid.rowTexts(grid.rowCount() - 1).last(), QStringLiteral("150.5"));
    }

    void estimateGridHasNoSumRow()
    {
        const ReportColumns c = buildColumns(
            orders({order("2024-03-05T10:00:00.000", {line(product("Tea", 20, 12), 1, 20)})}), estimateType);
        const ReportGrid grid = orderGrid(c, estimateType, {});
        QCOMPARE(grid.headers.first(), QStringLiteral("Date"));
        QCOMPARE(grid.headers[2], QStringLiteral("Estimate No"));
        // A single line still gives three rows, the same as the unfiltered rows of other types.
        QCOMPARE(grid.rowCount(), 3);
    }

    // Shops that file quarterly see seven columns; a party filter ends in a row with "Total" and the sum.
    void quarterlyLayout()
    {
        const Json tea = product("Tea", 20, 12);
        // Both orders are marked quarterly, and the columns carry that value as `taxFile`, which
        // selects the seven-column layout.
        const ReportColumns c = buildColumns(
            orders(
                {order("2024-03-05T10:00:00.000", {line(tea, 2, 100.25), line(tea, 1, 50)},
                       {payment("Cash", 250.5, "q1")}, party("Asha"), "7", "quarterly"),
                 order("2024-03-05T11:00:00.000", {line(tea, 1, 9)}, {}, party("Bala"), "8", "quarterly")}),
            saleType);
        QCOMPARE(c.taxFile, QStringLiteral("quarterly"));
        const ReportGrid all = orderGrid(c, saleType, {});
        QCOMPARE(all.headers,
                 (QStringList{"Date", "Time", "Party", "M.O.P.", "Product", "MRP/Unit", "Total"}));
        // Tea's 100.25 is shown as "MRP/Unit", and the line total is 2 × 100.25 = 200.50.
        QCOMPARE(all.rowTexts(1), (QStringList{"05 Mar, 2024", "10:00 AM", "Asha", "Cash : 250.5",
                                               "2.0 x Tea", "100.25", "200.50"}));
        // The unfiltered totals row adds 200.50 + 50 + 9 = 259.50 and puts "Total" in the column
        // before it.
        QCOMPARE(all.rowTexts(all.rowCount() - 1), (QStringList{"", "", "", "", "", "Total", "259.50"}));
        const ReportGrid asha = orderGrid(c, saleType, Filters{QStringLiteral("Asha"), QString()});
        // Asha's filter keeps her two lines and adds a sum row of 200.50 + 50 = 250.50. Bala's 9
        // and the separators are dropped.
        QCOMPARE(asha.rowCount(), 3);
        QCOMPARE(asha.rowTexts(2), (QStringList{"", "", "", "", "", "Total", "250.50"}));
    }
};

QTEST_GUILESS_MAIN(TstReportGrids)
#include "tst_report_grids.moc"
