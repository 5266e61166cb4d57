/*
 * Writes report data to .xlsx files with libxlsxwriter. writeWorkbook does the file work for every
 * export. It streams a header row, then rows of text cells from a callback, into a hidden part
 * file in the documents folder, and renames that file over the final name. The order exports map a
 * ReportColumns table to fixed lists of Field values through cellOf, using a shorter column set
 * when the report's tax file is quarterly. The expense and stock exports build each cell straight
 * from their records.
 */
#include "pages/report_exports.h"

#include "models/wire.h"
#include "platform/file_opener.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace report {

namespace {

// The right-hand columns shared by the detailed order reports. Each caller appends matching Field
// values in the same order, since header i and field i describe the same column.
const QStringList orderTail{"Hsn",  "Rate", "Discount", "Taxable value", "GST Rate",
                            "CGST", "SGST", "GST/Unit", "Amount",        "Total"};

// Sets the caller's error text when an out-parameter was given and returns an empty path, which is
// how every export signals failure.
QString failure(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return QString();
}

// The row count comes from the columns table and the column count from headers, so fields must
// hold at least as many entries as headers.
QString writeOrderReport(const QString &fileName, const ReportColumns &c, const QStringList &headers,
                         const QList<Field> &fields, QString *error)
{
    return writeWorkbook(
        fileName, headers, c.size(),
        [&c, &fields](int row, int column) { return cellOf(c, row, fields[column]); }, error);
}

bool isQuarterly(const ReportColumns &c) { return c.taxFile == quarterly; }

} // namespace

QString writeWorkbook(const QString &fileName, const QStringList &headers, int rows,
                      const std::function<QString(int row, int column)> &cell, QString *error)
{
    const QString folder = platform::documentsFolder();
    if (folder.isEmpty())
        return failure(error, QStringLiteral("The documents folder is not available"));
    const QString path = folder + u'/' + fileName;
    // The part file sits beside the target, hidden by its leading dot. A random hex suffix keeps
    // two exports of the same name from sharing it; for Sale.xlsx the name looks like
    // .Sale.xlsx.<hex>.part. Keeping it in the same folder keeps the later rename within one file
    // system.
    const QString part = folder + QStringLiteral("/.") + fileName + u'.'
                         + QString::number(QRandomGenerator::global()->generate(), 16)
                         + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());

    // rows go out in order, so the library keeps one row in memory, not the whole sheet
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The options hold a pointer into tmpdir, so that byte array stays in this function's scope
    // until after the workbook is closed.
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(partName.constData(), &options);
    if (!workbook)
        return failure(error, QStringLiteral("Cannot create %1").arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    // A missing sheet is recorded as an error so that every write is skipped. The workbook is
    // still closed and its part file removed.
    lxw_error status = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    auto write = [&](int row, int column, const QString &text) {
        if (status != LXW_NO_ERROR || text.isEmpty())
            return; // an empty text is a blank cell
        // always a string: a text such as "=HYPERLINK(...)" stays text in every reader
        const QByteArray utf8 = text.toUtf8();
        status = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), nullptr);
    };
    for (int column = 0; column < headers.size(); ++column)
        write(0, column, headers[column]);
    // Data row r lands in sheet row r + 1, under the headers. The loop stops at the first failed
    // write rather than calling cell for the remaining rows.
    for (int row = 0; row < rows && status == LXW_NO_ERROR; ++row)
        for (int column = 0; column < headers.size(); ++column)
            write(row + 1, column, cell(row, column));
    // Close always runs, to release the workbook. Its result is kept only when nothing failed
    // before, so the first error is the one reported.
    const lxw_error closed = workbook_close(workbook);
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR) {
        QFile::remove(part);
        return failure(
            error, QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(lxw_strerror(status))));
    }
    // rename() replaces the previous file in one step: readers see the old file or the new one
    if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return failure(error, QStringLiteral("Cannot replace %1").arg(path));
    }
    return path;
}

// Quarterly reports get eight columns without the tax breakdown; the others get six leading
// columns plus the ten of orderTail, sixteen in all.
QString saleExcelReport(const ReportColumns &c, QString *error)
{
    if (isQuarterly(c))
        // the short rows under the quarterly grid's own labels
        return writeOrderReport(
            QStringLiteral("Sale.xlsx"), c,
            {"Date", "Time", "invoice No", "Party", "M.O.P.", "Product", "MRP/Unit", "Total"},
            {Field::date, Field::time, Field::invoiceNo, Field::party, Field::payments, Field::product,
             Field::amount, Field::total},
            error);
    return writeOrderReport(
        QStringLiteral("Sale.xlsx"), c,
        QStringList{"Date", "Time", "invoice No", "Party", "M.O.P.", "Product"} + orderTail,
        {Field::date, Field::time, Field::invoiceNo, Field::party, Field::payments, Field::product,
         Field::hsn, Field::rate, Field::discount, Field::taxable, Field::gstRate, Field::cgst, Field::sgst,
         Field::igst, Field::amount, Field::total},
        error);
}

// Like the sale export but with no invoice number column: seven columns when quarterly, fifteen
// otherwise.
QString PurchaseExcelReport(const ReportColumns &c, QString *error)
{
    if (isQuarterly(c))
        return writeOrderReport(QStringLiteral("Purchase.xlsx"), c,
                                {"Date", "Time", "Party", "M.O.P.", "Product", "MRP/Unit", "Total"},
                                {Field::date, Field::time, Field::party, Field::payments, Field::product,
                                 Field::amount, Field::total},
                                error);
    return writeOrderReport(QStringLiteral("Purchase.xlsx"), c,
                            QStringList{"Date", "Time", "Party", "M.O.P.", "Product"} + orderTail,
                            {Field::date, Field::time, Field::party, Field::purchasePayments, Field::product,
                             Field::hsn, Field::rate, Field::discount, Field::taxable, Field::gstRate,
                             Field::cgst, Field::sgst, Field::igst, Field::amount, Field::total},
                            error);
}

// Sale returns have no quarterly form: five leading columns plus orderTail.
QString saleReturnExcelReport(const ReportColumns &c, QString *error)
{
    return writeOrderReport(QStringLiteral("SaleReturn.xlsx"), c,
                            QStringList{"Date", "Time", "Invoice No", "Party", "Product"} + orderTail,
                            {Field::date, Field::time, Field::invoiceNo, Field::party, Field::product,
                             Field::hsn, Field::rate, Field::discount, Field::taxable, Field::gstRate,
                             Field::cgst, Field::sgst, Field::igst, Field::amount, Field::total},
                            error);
}

// Estimates carry an estimate number and no party or payment column: four leading columns plus
// orderTail.
QString estimateExcelReport(const ReportColumns &c, QString *error)
{
    return writeOrderReport(QStringLiteral("Estimate.xlsx"), c,
                            QStringList{"Date", "Time", "Estimate No", "Product"} + orderTail,
                            {Field::date, Field::time, Field::estimateNo, Field::product, Field::hsn,
                             Field::rate, Field::discount, Field::taxable, Field::gstRate, Field::cgst,
                             Field::sgst, Field::igst, Field::amount, Field::total},
                            error);
}

// An optional field with no value is written as the text null, not as a blank cell. Columns 0 and
// 1 both come from the one timestamp, split into date and time.
QString ExpenseExcelReport(const QList<Expense> &expenses, QString *error)
{
    return writeWorkbook(
        QStringLiteral("Expense.xlsx"), {"Date", "Time", "Header", "Description", "M.O.P", "Amount"},
        int(expenses.size()),
        [&expenses](int row, int column) -> QString {
            const Expense &e = expenses[row];
            const QString null = QStringLiteral("null");
            switch (column) {
            case 0: return dateText(e.date);
            case 1: return timeText(e.date);
            case 2: return e.header.value_or(null);
            case 3: return e.description.value_or(null);
            case 4: return e.modeOfPayment.value_or(null);
            default: return wire::numberText(e.amount);
            }
        },
        error);
}

// Every value is worked out per row from the quantity. With quantity 3, selling price 10 and
// purchase price 7, the row shows 30, 21 and a margin of 9. An item with no name is written as
// null.
QString STOCKExcelReport(const QList<Product> &products, QString *error)
{
    return writeWorkbook(
        QStringLiteral("Stock.xlsx"),
        {"Item Name", "Stock Quantity", "Sales Value", "Purchase Value", "profit margin"},
        int(products.size()),
        [&products](int row, int column) -> QString {
            const Product &p = products[row];
            const double q = p.quantity;
            switch (column) {
            case 0: return p.name.value_or(QStringLiteral("null"));
            case 1: return wire::numberText(q);
            case 2: return wire::moneyNumberText(q * p.sellingPrice);
            case 3: return wire::moneyNumberText(q * p.purchasePrice);
            default: return wire::moneyNumberText(q * p.sellingPrice - q * p.purchasePrice);
            }
        },
        error);
}

} // namespace report
