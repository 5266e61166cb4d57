// The figures a shop files its GST return from, stored through the real backend and read from the report grid
// on screen and from its spreadsheet: every row's taxable value plus its tax is its total, exempt lines
// included, a purchase's tax is what its lines paid, and a computed sum or product comes to the paisa.
#include "export_read_back.h"
#include "report_fixture.h"
#include "report_menu.h"

#include "pages/report_table.h"
#include "pages/reports.h"
#include "platform/file_opener.h"
#include "test_main.h"
#include "widgets/app_bar_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"
#include "widgets/custom_text_field2.h"
#include "widgets/party_type_ahead.h"
#include "widgets/report_grid_view.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Reads a cell's text as a number; text that wire::parseNumber cannot read counts as 0, so an
// empty cell adds nothing to a sum.
double number(const QString &text)
{
    const auto v = wire::parseNumber(text);
    return v ? *v : 0;
}

} // namespace

// Each test stores records through the backend, opens one report kind for today, and then checks
// the grid's model and the spreadsheet that the table's share menu writes.
class TstReportGst : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportFixture> f;
    // Installed as the platform's file opener for the whole run, so a share from the table lands
    // here instead of opening a file; it is uninstalled in cleanupTestCase.
    RecordingOpener opener;

    // Null until the reports page has been pushed, which is why openTable polls it with
    // QTRY_VERIFY before clicking a tile.
    ReportsPage *chooser() const { return f->navigator->findChild<ReportsPage *>(); }
    // Non-null only while a ReportTable is the navigator's top page, so it also tells whether the
    // view button has led to the table.
    ReportTable *table() const { return qobject_cast<ReportTable *>(f->navigator->topPage()); }

    // Posts the fields to /inventory/new and returns the new product's id, read from inventory._id
    // in the response.
    QString storeProduct(const Json &fields)
    {
        return QString::fromStdString(f->post(QStringLiteral("/inventory/new"), fields)["inventory"]["_id"]);
    }

    // Goes from the reports page to the table: it picks the kind's tile, sets both range ends to
    // today through each picker's calendar, and then presses view.
    void openTable(ReportType type)
    {
        f->push(QStringLiteral("/reports_page"));
        QTRY_VERIFY(chooser());
        QTest::mouseClick(chooser()->tile(type), Qt::LeftButton);
        for (CustomDatePicker *picker : {chooser()->startDateField(), chooser()->endDateField()}) {
            picker->openPicker();
            QVERIFY(picker->calendar());
            // Emits the calendar's clicked signal as a tap would. Every record in these tests is
            // stored today, so a one-day range covers all of them.
            Q_EMIT picker->calendar()->clicked(QDate::currentDate());
        }
        CustomButton *view = chooser()->viewButton();
        // The click is sent to the centre of the button's own rect, not to the centre of the
        // widget.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->buttonRect().center());
        QTRY_VERIFY(table());
    }

    // The grid as the view's model shows it, header first.
    QList<QStringList> shownRows() const
    {
        // The model is read directly, so the check covers the values the grid shows regardless of
        // how its cells are painted.
        const QAbstractItemModel *model = table()->gridView()->model();
        QList<QStringList> rows;
        QStringList header;
        for (int c = 0; c < model->columnCount(); ++c)
            header << model->headerData(c, Qt::Horizontal).toString();
        rows << header;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells;
        }
        return rows;
    }

    // Shares the table through its menu and returns what the recording opener was handed, which
    // readBack turns into rows.
    QString share() { return shareThroughMenu(table(), opener); }

    // Looks the widget up by object name anywhere under the navigator, including dialogs parented
    // there. It returns null while the widget is absent, so QTRY_VERIFY(!find(...)) waits for a
    // dialog to close.
    template <class T = QWidget> T *find(const char *name) const
    {
        return f->navigator->findChild<T *>(QString::fromLatin1(name));
    }

    // A row with fewer than c + 1 cells contributes an empty string, so every row keeps its place
    // in the returned column.
    static QStringList column(const QList<QStringList> &rows, int c)
    {
        QStringList out;
        for (const QStringList &row : rows)
            out << (c < row.size() ? row[c] : QString());
        return out;
    }

    // Taxable value + the GST column = Total on every line row and on the totals row, to the paisa.
    static void verifyTaxAddsUp(const QList<QStringList> &rows, const QString &taxHeader)
    {
        const QStringList &header = rows.first();
        const int taxable = int(header.indexOf(QStringLiteral("Taxable value")));
        const int tax = int(header.indexOf(taxHeader));
        // The last column headed Total is the one compared, so an earlier column with the same
        // heading is never taken as the line total.
        const int total = int(header.lastIndexOf(QStringLiteral("Total")));
        QVERIFY(taxable >= 0 && tax >= 0 && total >= 0);
        int checked = 0;
        for (int r = 1; r < rows.size(); ++r) {
            // Assumes every row has cells up to the taxable column. A row whose taxable cell is
            // empty is skipped rather than counted as 0.
            if (rows[r][taxable].isEmpty())
                continue; // a separator, or the export's totals row without sums
            // The sum is formatted to two decimals before it is compared as text. For example,
            // 182.00 + 18.00 on the sale's totals row must read "200.00".
            QCOMPARE(wire::twoDecimals(number(rows[r][taxable]) + number(rows[r][tax])), rows[r][total]);
            ++checked;
        }
        // Guards against a grid whose rows were all skipped, which would otherwise pass with
        // nothing checked.
        QVERIFY(checked > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every date in these tests is a local "today", so the run refuses any other zone rather
        // than depend on where it happens to run.
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata"));
        ReportFixture::initOnce("tst_report_gst");
        platform::FileOpener::setInstance(&opener);
    }

    void init()
    {
        // A fresh fixture per test function, so records stored by one test never show up in
        // another's report.
        f = std::make_unique<ReportFixture>();
        f->openNavigator({"/reports_page", "/table_page"});
        // Empties the documents folder, so a share cannot be satisfied by a spreadsheet left over
        // from an earlier test.
        QDir(platform::documentsFolder()).removeRecursively();
    }

    void cleanup() { f.reset(); }

    void cleanupTestCase() { platform::FileOpener::setInstance(nullptr); }

    // A taxed line and a line without GST, written as the order writers write them ("0" for the base).
    void exemptLinesKeepTheirTaxableValue()
    {
        const QString tea = f->storeProduct("Tea", "50");
        // Stored with every GST field "null"; the sale line below then sends the order writers'
        // zeros for it.
        const QString rice = storeProduct({{"name", "Rice"},
                                           {"sellingPrice", "50"},
                                           {"purchasePrice", "40"},
                                           {"quantity", "100"},
                                           {"hsn", "1006"},
                                           {"GSTRate", "null"},
                                           {"saleSGST", "null"},
                                           {"saleCGST", "null"},
                                           {"saleIGST", "null"},
                                           {"baseSellingPrice", "null"}});
        // The exempt line is the usual line with its three tax parts and its base price
        // overwritten as "0", strings as the order writers send them.
        Json exempt = ReportFixture::line(rice, 2, 50);
        for (const char *key : {"saleCGST", "saleSGST", "saleIGST", "baseSellingPrice"})
            exempt[key] = "0";
        // The single cash payment of 200 matches the total asserted on the totals row.
        f->storeSale(QStringLiteral("1"), Json::array({ReportFixture::line(tea, 2, 50), exempt}),
                     Json::array({{{"mode", "Cash"}, {"amount", 200}}}));

        openTable(ReportType::sale);
        const QList<QStringList> rows = shownRows();
        // Row 0 is the header, and the exempt line is row 3. Its taxable value must stay at
        // quantity times price rather than drop to the "0" base.
        QCOMPARE(rows[3][9], QStringLiteral("100.00")); // the exempt line: 2 x 50.00
        // Totals row: taxable 182.00 plus GST 18.00 gives total 200.00, which is the amount paid.
        QCOMPARE(rows.last()[9], QStringLiteral("182.00"));
        QCOMPARE(rows.last()[13], QStringLiteral("18.00"));
        QCOMPARE(rows.last()[14], QStringLiteral("200.00"));
        verifyTaxAddsUp(rows, QStringLiteral("GST"));

        // The export heads its tax column "GST/Unit" where the grid says "GST", so the same sum
        // check is run with that header.
        const ReadBack book = readBack(share());
        QCOMPARE(book.rows[3][9], QStringLiteral("100.00"));
        verifyTaxAddsUp(book.rows, QStringLiteral("GST/Unit"));
    }

    // 3 units at IGST 5.71 each pay 17.13; the rate is what the shop paid.
    void aPurchaseShowsTheTaxItPaid()
    {
        // The per-unit tax parts are stored on the product; the report multiplies them by the
        // purchased quantity.
        const QString oil = storeProduct({{"name", "Oil"},
                                          {"sellingPrice", "145"},
                                          {"purchasePrice", "120"},
                                          {"quantity", "10"},
                                          {"hsn", "1512"},
                                          {"GSTRate", "5"},
                                          {"purchaseCGST", "2.86"},
                                          {"purchaseSGST", "2.86"},
                                          {"purchaseIGST", "5.71"},
                                          {"basePurchasePrice", "114.29"}});
        // One line of 3 at 120 with no discount and no party, paid 360 in cash, which is 3 x 120.
        const Json purchase = {
            {"orderItems",
             Json::array(
                 {{{"price", 120}, {"quantity", 3}, {"product", oil.toStdString()}, {"discountAmt", "0"}}})},
            {"modeOfPayment", Json::array({{{"mode", "Cash"}, {"amount", 360}}})},
            {"party", ""},
            {"invoiceNum", "P1"}};
        f->post(QStringLiteral("/purchaseOrder/new"), purchase);

        openTable(ReportType::purchase);
        const QList<QStringList> rows = shownRows();
        const QStringList &line = rows[2];
        // The rate keeps the one-decimal text "120.0" rather than the two-decimal money format.
        QCOMPARE(line[6], QStringLiteral("120.0"));   // Rate
        // 3 x basePurchasePrice 114.29 = 342.87.
        QCOMPARE(line[8], QStringLiteral("342.87"));  // Taxable value
        // 3 x purchaseCGST 2.86 = 8.58.
        QCOMPARE(line[10], QStringLiteral("8.58"));   // CGST
        // 3 x purchaseIGST 5.71 = 17.13. 342.87 + 17.13 = 360.00, the amount paid.
        QCOMPARE(line[12], QStringLiteral("17.13"));  // GST
        QCOMPARE(line[13], QStringLiteral("360.00")); // Total
        // With a single line, the totals row repeats that line's tax figures.
        QCOMPARE(rows.last()[12], QStringLiteral("17.13"));
        QCOMPARE(rows.last()[10], QStringLiteral("8.58"));

        const ReadBack book = readBack(share());
        QCOMPARE(book.rows[0][12], QStringLiteral("GST/Unit")); // the export's headers stay
        QCOMPARE(book.rows[2][6], QStringLiteral("120.0"));
        QCOMPARE(book.rows[2][12], QStringLiteral("17.13"));
        QCOMPARE(book.rows[2][10], QStringLiteral("8.58"));
    }
    // 10.1 + 20.2 is 30.299999999999997 in doubles; the report shows the paisa.
    void theExpenseTotal()
    {
        // Each expense is dated with the current local time, so it falls inside the today-to-today
        // range that openTable picks.
        const QString today = wire::localTimeText(QDateTime::currentDateTime());
        for (const char *amount : {"10.1", "20.2"})
            f->post(QStringLiteral("/add/expense"), {{"header", "Milk"},
                                                     {"description", ""},
                                                     {"modeOfPayment", "Cash"},
                                                     {"amount", amount},
                                                     {"id", nullptr},
                                                     {"date", today.toStdString()}});
        openTable(ReportType::expense);
        // Row order is header, the two stored amounts, then the totals row, where 30.3 is shown
        // instead of the double's 30.299999999999997.
        QCOMPARE(column(shownRows(), 5), (QStringList{"Amount", "10.1", "20.2", "30.3"}));
        // the export holds the stored amounts, with no totals row
        QCOMPARE(column(readBack(share()).rows, 5), (QStringList{"Amount", "10.1", "20.2"}));
    }

    // 3 x 1.1 is 3.3000000000000003, and 3 + 0.1 + 0.2 is 3.3000000000000003.
    void theStockValues()
    {
        f->storeProduct("Tea", "2.2", "1.1", "3");
        f->storeProduct("Salt", "1", "1", "0.1");
        f->storeProduct("Rice", "1", "1", "0.2");
        openTable(ReportType::stock);
        const QList<QStringList> rows = shownRows();
        // The header, three product rows and a totals row.
        QCOMPARE(rows.size(), 5);
        // The grid formats some columns to two decimals ("6.60", "3.30"), while 3 x 1.1 still
        // shows as 3.3 and not 3.3000000000000003.
        QCOMPARE(rows[1], (QStringList{"Tea", "3.00", "6.60", "3.3", "3.30"}));
        QCOMPARE(rows.last()[1], QStringLiteral("3.3"));
        const ReadBack book = readBack(share());
        // The export writes the same values without the grid's two-decimal padding.
        QCOMPARE(book.rows[1], (QStringList{"Tea", "3.0", "6.6", "3.3", "3.3"}));
    }

    // The sale return's filtered sum, of purchase prices 12.30 and 45.60, chosen through the filter dialog.
    void theSaleReturnFilteredSum()
    {
        // The party is created as a customer, so the party filter's type-ahead can find it by
        // name.
        const Json asha = f->post(QStringLiteral("/party/new"), {{"name", "Asha Stores"},
                                                                 {"phoneNumber", "9123456789"},
                                                                 {"address", ""},
                                                                 {"type", "customer"}})["party"];
        const QString soap = f->storeProduct("Soap", "20", "12.30");
        const QString comb = f->storeProduct("Comb", "60", "45.60");
        // A return of one soap at 20 and one comb at 60, total 80, with no payment entries.
        f->post(QStringLiteral("/salesOrder/return"),
                {{"orderItems",
                  Json::array({ReportFixture::line(soap, 1, 20), ReportFixture::line(comb, 1, 60)})},
                 {"modeOfPayment", Json::array()},
                 {"party", asha["_id"]},
                 {"invoiceNum", "R1"},
                 {"total", 80}});
        openTable(ReportType::saleReturn);
        QVERIFY(pickMenuEntry(table(), QStringLiteral("Filter")));
        QTRY_VERIFY(find("filterTypeDialog"));
        QTest::mouseClick(find<QPushButton>("partyFilterChoice"), Qt::LeftButton);
        QTRY_VERIFY(find("partyFilterDialog"));
        auto *field = find<PartyTypeAhead>("partyFilterField");
        QLineEdit *edit = field->field()->lineEdit();
        edit->setFocus();
        // "As" is typed with focus on the line edit; the filter waits until exactly one suggestion
        // is shown before choosing it.
        QTest::keyClicks(edit, QStringLiteral("As"));
        QTRY_COMPARE(field->shownSuggestions().size(), 1);
        field->choose(0);
        // Choosing the suggestion closes the party dialog and applies the filter before the grid
        // is read.
        QTRY_VERIFY(!find("partyFilterDialog"));
        const QList<QStringList> rows = shownRows();
        // The last cell of the totals row is the purchase-price sum: 12.30 + 45.60 = 57.9.
        QCOMPARE(rows.last().last(), QStringLiteral("57.9"));
    }
};

VANTREL_QTEST_MAIN(TstReportGst)
#include "tst_report_gst.moc"
