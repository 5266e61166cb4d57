#pragma once
// The report table's data: the report columns built from the orders of a report, and the grids of every
// report kind (header labels and the rows shown under the party and payment-mode filters). Nothing here
// draws; the grid view and the spreadsheet exports read what is built here.
#include "models/expense.h"
#include "models/order.h"
#include "models/product.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace report {

// The report kinds as the table compares them.
inline const QString saleType = QStringLiteral("ReportType.sale");
inline const QString purchaseType = QStringLiteral("ReportType.purchase");
inline const QString expenseType = QStringLiteral("ReportType.expense");
inline const QString stockType = QStringLiteral("ReportType.stock");
inline const QString estimateType = QStringLiteral("ReportType.estimate");
inline const QString saleReturnType = QStringLiteral("ReportType.saleReturn");

inline const QString initialTaxFile = QStringLiteral("initailized");
inline const QString quarterly = QStringLiteral("quarterly");

bool isOrderReport(const QString &type);

// One entry per row in every column; row k of the report is entry k of each. The last row is the totals row.
struct ReportColumns {
    QList<QString> date, time, party, estimateNo, product, taxable, gstRate, cgst, sgst, igst, total;
    QList<QList<Json>> payments;
    QList<QString> amount, hsn, discount, invoiceNo, rate;
    QString taxFile = initialTaxFile; // of the last line's order
    QString grandTotal;               // the totals row's Total

    int size() const { return int(date.size()); }
};

// The rows of an order report: a separator before each new clock minute, one row per line, then the totals
// row. The sale and estimate reports take the line's own prices and GST; the purchase and sale-return
// reports the product's.
ReportColumns buildColumns(const QList<Order> &orders, const QString &type);

// A column of a grid or an export.
enum class Field {
    date,
    time,
    party,
    estimateNo,
    invoiceNo,
    product,
    hsn,
    rate,
    discount,
    taxable,
    gstRate,
    cgst,
    sgst,
    igst,
    amount,
    total,
    payments,         // "Cash : 100, UPI : 50.5"
    purchasePayments, // "Cash: 100, UPI: 50.5"
};

QString cellOf(const ReportColumns &columns, int row, Field field);
// Each payment as its mode ("N/A" without one), the separator and its amount's text ("" without one).
QString paymentsText(const QList<Json> &payments, const QString &separator = QStringLiteral(" : "));

// What a grid shows: the header labels and its rows, each either a row of the report columns (read through
// the grid's fields) or a row of texts of its own.
class ReportGrid {
public:
    QStringList headers;

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(headers.size()); }
    QString text(int row, int column) const;
    QStringList rowTexts(int row) const;
    // The report row shown at a grid row, -1 for a row of the grid's own.
    int sourceRow(int row) const;

    // Building: the fields read from the report columns, and the rows in order.
    void setSource(const ReportColumns *columns, QList<Field> fields);
    void addSourceRow(int reportRow, QStringList cellsInstead = {});
    void addRow(QStringList cells);

private:
    struct Row {
        int source = -1;
        QStringList cells; // the texts when not a plain source row
    };
    const ReportColumns *m_columns = nullptr;
    QList<Field> m_fields;
    std::vector<Row> m_rows;
};

struct Filters {
    QString party;       // "" for none
    QString paymentMode; // "" for none
    bool any() const { return !party.isEmpty() || !paymentMode.isEmpty(); }
};

// The grid of an order report under the filters. The columns must outlive the grid.
ReportGrid orderGrid(const ReportColumns &columns, const QString &type, const Filters &filters);
ReportGrid expenseGrid(const QList<Expense> &expenses);
ReportGrid stockGrid(const QList<Product> &products);

// "Cash: 150.00, UPI: 0.00, Bank: 20.50, Credit: 0.00": every payment with an "_id" counted once.
QString paymentTotals(const ReportColumns &columns);

// "05 Mar, 2024" and "09:05 PM", in the zone the time carries.
QString dateText(const QDateTime &time);
QString timeText(const QDateTime &time);

} // namespace report
