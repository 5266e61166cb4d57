// The spreadsheet exports through the table's "Share", read back by an independent reader (openpyxl): rows and
// cells as the report holds them, every cell a string, filters left out, the file replaced whole, a failed
// export shown and the previous file kept; the expense and stock grids with their totals.
#include "export_read_back.h"
#include "report_data.h"
#include "report_fixture.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "models/route_args.h"
#include "pages/report_table.h"
#include "platform/file_opener.h"
#include "services/global.h"
#include "widgets/app_bar_button.h"
#include "widgets/placeholder_page.h"
#include "widgets/report_grid_view.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportdata;

// Exports report tables to spreadsheet files and checks the written files, not the screen. For
// each test, `init` empties the documents folder and builds a fresh navigator. A test opens a
// `ReportTable` by pushing "/table_page" with a `tableArg`, then exports through the table's share
// menu, which goes to the recording opener. `readBack` then reads every row and cell type out of
// the file. `initTestCase` must run first: it enables test paths, registers the global services
// and installs the opener. `cleanupTestCase` uninstalls the opener, and the file name and folder
// are checked against `platform::documentsFolder()`.
class TstReportExports : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> navigator;
    // Installed as the platform's file opener for the whole run. Its `opened` list only grows, so
    // a test compares its size before and after an export to prove that a failed export opened
    // nothing.
    RecordingOpener opener;

    // Null until the pushed page is a `ReportTable`; `openTable` polls this with `QTRY_VERIFY`
    // because the push does not make the page available at once.
    ReportTable *table() const { return qobject_cast<ReportTable *>(navigator->topPage()); }

    QString snack() const
    {
        // No host exists before the first message is shown, so the text is empty then rather than
        // a crash.
        auto *host = navigator->findChild<SnackBarHost *>();
        return host ? host->currentText() : QString();
    }

    void openTable(tableArg argument)
    {
        // The value the push returns is not needed; the test only waits for the page to become the
        // top page.
        auto pushed = navigator->push(QStringLiteral("/table_page"), std::move(argument));
        Q_UNUSED(pushed);
        QTRY_VERIFY(table());
    }

    void openOrders(const QString &type, const QList<Order> &orders)
    {
        tableArg a;
        a.type = type;
        a.orders = orders;
        openTable(a);
    }

    // Returns the written file's path, or an empty string when the export fails, as the over-long
    // cell in `exportingAgain` shows.
    QString share() { return shareThroughMenu(table(), opener); }

    // Tea is sold 2 at 50.25, giving 100.50; Rusk has no GST rate and is sold once at 30. The
    // grand total is 130.50, and the two payments carry ids so that the totals count them.
    static QList<Order> twoLineSale(const char *partyName = "Asha")
    {
        const Json tea = product("Tea", 60, 40);
        const Json rusk = product("Rusk", 30, 20, {{"GSTRate", nullptr}});
        return orders(
            {order("2024-03-05T10:15:00.000", {line(tea, 2, 50.25), line(rusk, 1, 30)},
                   {payment("Cash", 100, "p1"), payment("UPI", 50.5, "p2")}, party(partyName), "17")});
    }

    QStringList documents() const
    {
        // Hidden files are listed as well, so a leftover partial file from an export is seen by
        // the checks.
        return QDir(platform::documentsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        static QTemporaryDir settings;
        // Test mode redirects the standard writable locations to test folders. The organisation
        // and application names are set before the services register and before any navigator
        // exists.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("vantrel-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_report_exports"));
        registerGlobalServices();
        platform::FileOpener::setInstance(&opener);
        // A short display time lets a later message replace an earlier one quickly, so `snack()`
        // reads the latest text.
        SnackBarHost::setDisplayDuration(std::chrono::milliseconds(50));
    }

    void init()
    {
        // Each test starts with no exported files, which `documents()` comparing against exactly
        // `Sale.xlsx` relies on.
        QDir(platform::documentsFolder()).removeRecursively();
        navigator = ReportFixture::makeNavigator({QStringLiteral("/table_page")});
    }

    void cleanup() { navigator.reset(); }

    void cleanupTestCase() { platform::FileOpener::setInstance(nullptr); }

    // One sale with two lines: the header, a separator, the two lines and the totals row; filters left out.
    void theSaleExport()
    {
        openOrders(QStringLiteral("ReportType.sale"), twoLineSale());
        // The party filter matches no order, yet the sheet still holds both lines, so the export
        // ignores filters.
        table()->setPartyFilter(QStringLiteral("Nobody"));
        const QString path = share();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Sale.xlsx"));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(platform::documentsFolder()).absoluteFilePath());
        QCOMPARE(snack(), QStringLiteral("Downloaded at ") + path);
        const ReadBack book = readBack(path);
        QCOMPARE(book.sheets, 1);
        // Five rows in order: the header, a blank separator, the Tea and Rusk lines, and the
        // totals row.
        QCOMPARE(book.rows.size(), 5);
        QCOMPARE(book.rows[0], (QStringList{"Date", "Time", "invoice No", "Party", "M.O.P.", "Product", "Hsn",
                                            "Rate", "Discount", "Taxable value", "GST Rate", "CGST", "SGST",
                                            "GST/Unit", "Amount", "Total"}));
        QCOMPARE(book.rows[1].join(QString()), QString());
        QCOMPARE(book.rows[2], (QStringList{"05 Mar, 2024", "10:15 AM", "17", "Asha",
                                            "Cash : 100, UPI : 50.5", "2.0 x Tea", "0902", "60.0", "0",
                                            "100.00", "18%", "9.00", "9.00", "18.00", "50.25", "100.50"}));
        // Rusk has a null GST rate, so its GST Rate cell is "N/A%".
        QCOMPARE(book.rows[3][10], QStringLiteral("N/A%"));
        QCOMPARE(book.rows[4][14], QStringLiteral("Total"));
        // 100.50 from Tea (2 × 50.25) plus 30 from Rusk gives 130.50.
        QCOMPARE(book.rows[4][15], QStringLiteral("130.50"));
        // Each cell's type must be empty, for a blank cell, or "s": numbers are written as text,
        // not as numeric cells.
        for (const QStringList &types : book.types)
            for (const QString &t : types)
                QVERIFY2(t.isEmpty() || t == QLatin1String("s"), qPrintable(t));
        QVERIFY(!documents().join(u' ').contains(QLatin1String(".part")));
    }

    void thePaymentStyles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("payments");
        QTest::newRow("purchase") << "ReportType.purchase"
                                  << "Purchase.xlsx" << 3 << "Cash: 100, UPI: 50.5";
        QTest::newRow("sale") << "ReportType.sale"
                              << "Sale.xlsx" << 4 << "Cash : 100, UPI : 50.5";
        QTest::newRow("sale return") << "ReportType.saleReturn"
                                     << "SaleReturn.xlsx" << 3 << "Asha";
        QTest::newRow("estimate") << "ReportType.estimate"
                                  << "Estimate.xlsx" << 2 << "null";
    }
    void thePaymentStyles()
    {
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(int, column);
        QFETCH(QString, payments);
        openOrders(type, twoLineSale());
        const QString path = share();
        QCOMPARE(QFileInfo(path).fileName(), file);
        const ReadBack book = readBack(path);
        QCOMPARE(book.rows[2][column], payments);
        // On every type the totals label sits in the next-to-last column of the last row.
        QCOMPARE(book.rows.last()[book.rows[0].size() - 2], QStringLiteral("Total"));
    }

    // Texts that look like formulas stay texts.
    void formulasStayText()
    {
        openOrders(QStringLiteral("ReportType.sale"), twoLineSale("=1+1"));
        const ReadBack book = readBack(share());
        // A party name starting with "=" is kept as the same text and not turned into a formula.
        QCOMPARE(book.rows[2][3], QStringLiteral("=1+1"));
        QCOMPARE(book.types[2][3], QStringLiteral("s"));
    }

    // A second export replaces the file whole; a failed one shows why and keeps the previous file.
    void exportingAgain()
    {
        openOrders(QStringLiteral("ReportType.sale"), twoLineSale());
        const QString path = share();
        QCOMPARE(readBack(path).rows.size(), 5);
        // The first table is popped so that the next push makes a new table with different orders.
        navigator->pop();
        const Json tea = product("Tea", 60, 40);
        // The two orders fall in different minutes, so each gets its own separator. That gives
        // header, separator, line, separator, line and totals, which is six rows, with a total of
        // 10 + 10 = 20.00.
        openOrders(QStringLiteral("ReportType.sale"),
                   orders({order("2024-03-05T10:15:00.000", {line(tea, 1, 10)}),
                           order("2024-03-05T11:15:00.000", {line(tea, 1, 10)})}));
        // The second export writes to the same path, and reading back six rows shows it replaced
        // the whole file.
        QCOMPARE(share(), path);
        const ReadBack again = readBack(path);
        QCOMPARE(again.rows.size(), 6);
        QCOMPARE(again.rows.last()[15], QStringLiteral("20.00"));

        // a cell longer than a spreadsheet allows
        navigator->pop();
        const QString longName(40000, u'x');
        openOrders(QStringLiteral("ReportType.sale"),
                   orders({order("2024-03-05T10:15:00.000",
                                 {line(product(longName.toUtf8().constData(), 1, 1), 1, 1)})}));
        // The open count is taken before the failing export, to show that nothing new was opened.
        const int opened = opener.opened.size();
        QCOMPARE(share(), QString());
        QCOMPARE(opener.opened.size(), opened);
        QTRY_VERIFY(snack().startsWith(QLatin1String("Cannot write ")));
        // The failed export leaves the earlier six-row file in place and leaves no other file
        // beside it.
        QCOMPARE(readBack(path).rows.size(), 6);
        QCOMPARE(documents(), QStringList{"Sale.xlsx"});
    }

    // Stock 2.5 at 40 and 30; totals of the exact values (10.9 + 10.9 is 21.80).
    void theStockReport()
    {
        // Tea's 2.5 units give 2.5 × 40 = 100.00 in sales and 2.5 × 30 = 75.0 in purchases, a
        // margin of 25.00. The totals row adds Rusk and Bun at 10.9 and 5 each: 121.80, 85.00 and
        // 36.80.
        tableArg a;
        a.type = QStringLiteral("ReportType.stock");
        a.products = QList<Product>{Product::fromMap(product("Tea", 40, 30, {{"quantity", 2.5}})),
                                    Product::fromMap(product("Rusk", 10.9, 5, {{"quantity", 1}})),
                                    Product::fromMap(product("Bun", 10.9, 5, {{"quantity", 1}}))};
        openTable(a);
        const report::ReportGrid &grid = table()->grid();
        QCOMPARE(grid.headers, (QStringList{"Item Name", "Stock Quantity", "Sales Value", "Purchase Value",
                                            "profit margin"}));
        QCOMPARE(grid.rowTexts(0), (QStringList{"Tea", "2.50", "100.00", "75.0", "25.00"}));
        QCOMPARE(grid.rowTexts(3), (QStringList{"", "4.5", "121.80", "85.00", "36.80"}));
        const QString path = share();
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Stock.xlsx"));
        const ReadBack book = readBack(path);
        // Four rows with Tea right after the header. The sheet writes numbers as plain text such
        // as "2.5" and "100.0", not with the grid's two-decimal formatting.
        QCOMPARE(book.rows.size(), 4);
        QCOMPARE(book.rows[1], (QStringList{"Tea", "2.5", "100.0", "75.0", "25.0"}));
    }

    void theExpenseReport()
    {
        auto expense = [](const char *header, double amount, const char *date) {
            // The expense's header also serves as its id.
            return Expense::fromMap({{"_id", header},
                                     {"header", header},
                                     {"amount", amount},
                                     {"description", "for the shop"},
                                     {"modeOfPayment", "Cash"},
                                     {"date", date}});
        };
        tableArg a;
        a.type = QStringLiteral("ReportType.expense");
        a.expenses = QList<Expense>{expense("Rent", 100, "2024-03-05T10:00:00.000"),
                                    expense("Milk", 50.5, "2024-03-05T18:30:00.000")};
        openTable(a);
        // Milk at 18:30 shows as "06:30 PM". Row 2 is the grid's total, 100 + 50.5 = 150.5.
        QCOMPARE(table()->grid().rowTexts(1),
                 (QStringList{"05 Mar, 2024", "06:30 PM", "Milk", "for the shop", "Cash", "50.5"}));
        QCOMPARE(table()->grid().rowTexts(2), (QStringList{"", "", "", "", "", "150.5"}));
        const ReadBack book = readBack(share());
        // The sheet has the header, then Rent and Milk, so row 2 is Milk's 50.5.
        QCOMPARE(book.rows.size(), 3);
        QCOMPARE(book.rows[2][5], QStringLiteral("50.5"));

        navigator->pop();
        // With no expenses, the grid keeps only its totals row at "0.0", and the export holds a
        // single row.
        a.expenses = QList<Expense>{};
        openTable(a);
        QCOMPARE(table()->grid().rowCount(), 1);
        QCOMPARE(table()->grid().rowTexts(0).last(), QStringLiteral("0.0"));
        QCOMPARE(readBack(share()).rows.size(), 1);
    }
};

QTEST_MAIN(TstReportExports)
#include "tst_report_exports.moc"
