// The figures a shop files its GST return from, stored through the real backend and read from the report grid
// on screen and from its spreadsheet: every row's taxable value plus its tax is its total, exempt lines
// included, and a purchase's tax is what its lines paid.
#include "export_read_back.h"
#include "report_fixture.h"

#include "pages/report_table.h"
#include "pages/reports.h"
#include "platform/file_opener.h"
#include "test_main.h"
#include "widgets/app_bar_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_date_picker.h"
#include "widgets/report_grid_view.h"

#include <QCheckBox>
#include <QDir>
#include <QMenu>

namespace {

double number(const QString &text)
{
    const auto v = wire::parseNumber(text);
    return v ? *v : 0;
}

} // namespace

class TstReportGst : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportFixture> f;
    RecordingOpener opener;

    ReportsPage *chooser() const { return f->navigator->findChild<ReportsPage *>(); }
    ReportTable *table() const { return qobject_cast<ReportTable *>(f->navigator->topPage()); }

    QString storeProduct(const Json &fields)
    {
        return QString::fromStdString(f->post(QStringLiteral("/inventory/new"), fields)["inventory"]["_id"]);
    }

    void openTable(ReportType type)
    {
        f->push(QStringLiteral("/reports_page"));
        QTRY_VERIFY(chooser());
        QTest::mouseClick(chooser()->tile(type), Qt::LeftButton);
        for (CustomDatePicker *picker : {chooser()->startDateField(), chooser()->endDateField()}) {
            picker->openPicker();
            QVERIFY(picker->calendar());
            Q_EMIT picker->calendar()->clicked(QDate::currentDate());
        }
        CustomButton *view = chooser()->viewButton();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->buttonRect().center());
        QTRY_VERIFY(table());
    }

    // The grid as the view's model shows it, header first.
    QList<QStringList> shownRows() const
    {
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

    QString share() { return shareThroughMenu(table(), opener); }

    // Taxable value + the GST column = Total on every line row and on the totals row, to the paisa.
    static void verifyTaxAddsUp(const QList<QStringList> &rows, const QString &taxHeader)
    {
        const QStringList &header = rows.first();
        const int taxable = int(header.indexOf(QStringLiteral("Taxable value")));
        const int tax = int(header.indexOf(taxHeader));
        const int total = int(header.lastIndexOf(QStringLiteral("Total")));
        QVERIFY(taxable >= 0 && tax >= 0 && total >= 0);
        int checked = 0;
        for (int r = 1; r < rows.size(); ++r) {
            if (rows[r][taxable].isEmpty())
                continue; // a separator, or the export's totals row without sums
            QCOMPARE(wire::twoDecimals(number(rows[r][taxable]) + number(rows[r][tax])), rows[r][total]);
            ++checked;
        }
        QVERIFY(checked > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kolkata"));
        ReportFixture::initOnce("tst_report_gst");
        platform::FileOpener::setInstance(&opener);
    }

    void init()
    {
        f = std::make_unique<ReportFixture>();
        f->openNavigator({"/reports_page", "/table_page"});
        QDir(platform::documentsFolder()).removeRecursively();
    }

    void cleanup() { f.reset(); }

    void cleanupTestCase() { platform::FileOpener::setInstance(nullptr); }

    // A taxed line and a line without GST, written as the order writers write them ("0" for the base).
    void exemptLinesKeepTheirTaxableValue()
    {
        const QString tea = f->storeProduct("Tea", "50");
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
        Json exempt = ReportFixture::line(rice, 2, 50);
        for (const char *key : {"saleCGST", "saleSGST", "saleIGST", "baseSellingPrice"})
            exempt[key] = "0";
        f->storeSale(QStringLiteral("1"), Json::array({ReportFixture::line(tea, 2, 50), exempt}),
                     Json::array({{{"mode", "Cash"}, {"amount", 200}}}));

        openTable(ReportType::sale);
        const QList<QStringList> rows = shownRows();
        QCOMPARE(rows[3][9], QStringLiteral("100.00")); // the exempt line: 2 x 50.00
        QCOMPARE(rows.last()[9], QStringLiteral("182.00"));
        QCOMPARE(rows.last()[13], QStringLiteral("18.00"));
        QCOMPARE(rows.last()[14], QStringLiteral("200.00"));
        verifyTaxAddsUp(rows, QStringLiteral("GST"));

        const ReadBack book = readBack(share());
        QCOMPARE(book.rows[3][9], QStringLiteral("100.00"));
        verifyTaxAddsUp(book.rows, QStringLiteral("GST/Unit"));
    }

    // 3 units at IGST 5.71 each pay 17.13; the rate is what the shop paid.
    void aPurchaseShowsTheTaxItPaid()
    {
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
        QCOMPARE(line[6], QStringLiteral("120.0"));   // Rate
        QCOMPARE(line[8], QStringLiteral("342.87"));  // Taxable value
        QCOMPARE(line[10], QStringLiteral("8.58"));   // CGST
        QCOMPARE(line[12], QStringLiteral("17.13"));  // GST
        QCOMPARE(line[13], QStringLiteral("360.00")); // Total
        QCOMPARE(rows.last()[12], QStringLiteral("17.13"));
        QCOMPARE(rows.last()[10], QStringLiteral("8.58"));

        const ReadBack book = readBack(share());
        QCOMPARE(book.rows[0][12], QStringLiteral("GST/Unit")); // the export's headers stay
        QCOMPARE(book.rows[2][6], QStringLiteral("120.0"));
        QCOMPARE(book.rows[2][12], QStringLiteral("17.13"));
        QCOMPARE(book.rows[2][10], QStringLiteral("8.58"));
    }
};

VANTREL_QTEST_MAIN(TstReportGst)
#include "tst_report_gst.moc"
