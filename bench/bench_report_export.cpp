// The sale export of a report of 100,000 lines (40,000 sales of 2 or 3 lines, built in memory as the client
// reads them): the report rows, then the spreadsheet written to the documents folder. A timed command:
//     bench_report_export [--tsv FILE]
// prints the in-process export time and the peak memory; with --tsv it also writes the same header and
// cells, tab-separated, for export_openpyxl.py to write with openpyxl's write-only mode.

#include "blocs/report/report_grids.h"
#include "pages/report_exports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <sys/resource.h>

#include <cstdio>

namespace {

Json product(int i)
{
    return {{"_id", "p" + std::to_string(i)},
            {"name", "Masala Chai " + std::to_string(i)},
            {"sellingPrice", 20 + i % 50},
            {"purchasePrice", 12 + i % 30},
            {"quantity", 1000},
            {"hsn", "0902"},
            {"GSTRate", "18"},
            {"saleCGST", "1.53"},
            {"saleSGST", "1.53"},
            {"saleIGST", "3.05"},
            {"baseSellingPrice", "16.95"},
            {"createdAt", "2024-03-01T09:00:00.000"}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString tsv = argc > 2 && QByteArray(argv[1]) == "--tsv" ? QString::fromLocal8Bit(argv[2])
                                                                   : QString();

    QList<Json> products;
    for (int i = 0; i < 200; ++i)
        products << product(i);
    QList<Order> orders;
    int lines = 0;
    for (int s = 0; s < 40000; ++s) {
        Json items = Json::array();
        for (int l = 0; l < (s % 2 == 0 ? 3 : 2); ++l, ++lines)
            items.push_back({{"price", 25.5},
                             {"quantity", 1 + l},
                             {"product", products[(s * 3 + l) % 200]},
                             {"saleCGST", "1.94"},
                             {"saleSGST", "1.94"},
                             {"baseSellingPrice", "21.61"},
                             {"saleIGST", "3.89"},
                             {"discountAmt", "0"}});
        const int minute = s / 3;
        char created[32];
        std::snprintf(created, sizeof created, "2024-03-05T%02d:%02d:%02d.000", 8 + minute / 60 % 14,
                      minute % 60, s % 60);
        orders << Order::fromMap({{"_id", "sale" + std::to_string(s)},
                                  {"user", {{"_id", "u1"}, {"taxFile", "monthly"}}},
                                  {"orderItems", items},
                                  {"modeOfPayment", Json::array({{{"mode", s % 3 ? "Cash" : "UPI"},
                                                                  {"amount", 76.5},
                                                                  {"_id", "pay" + std::to_string(s)}}})},
                                  {"party", nullptr},
                                  {"invoiceNum", std::to_string(s + 1)},
                                  {"createdAt", created}});
    }
    const report::ReportColumns columns = report::buildColumns(orders, report::saleType);

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer clock;
    clock.start();
    QString error;
    const QString path = report::saleExcelReport(columns, &error);
    const double exportMs = clock.nsecsElapsed() / 1e6;
    if (path.isEmpty()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines %d, report rows %d, export %.0f ms, file %.1f MiB, peak memory %.0f MiB "
                "(%.0f MiB before the export: the orders and report rows held in memory)\n",
                lines, columns.size(), exportMs, double(QFile(path).size()) / (1024.0 * 1024.0),
                double(usage.ru_maxrss) / 1024.0, double(before.ru_maxrss) / 1024.0);

    if (!tsv.isEmpty()) {
        // the same header and cells as the export, for the openpyxl side
        QFile out(tsv);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        const QList<report::Field> fields{
            report::Field::date,     report::Field::time,    report::Field::invoiceNo, report::Field::party,
            report::Field::payments, report::Field::product, report::Field::hsn,       report::Field::rate,
            report::Field::discount, report::Field::taxable, report::Field::gstRate,   report::Field::cgst,
            report::Field::sgst,     report::Field::igst,    report::Field::amount,    report::Field::total};
        out.write(
            "Date\tTime\tinvoice No\tParty\tM.O.P.\tProduct\tHsn\tRate\tDiscount\tTaxable value\tGST Rate\t"
            "CGST\tSGST\tGST/Unit\tAmount\tTotal\n");
        for (int row = 0; row < columns.size(); ++row) {
            QStringList cells;
            for (report::Field f : fields)
                cells << report::cellOf(columns, row, f);
            out.write(cells.join(u'\t').toUtf8() + '\n');
        }
    }
    return 0;
}
