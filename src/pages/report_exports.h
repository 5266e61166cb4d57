#pragma once
// The report table's spreadsheet exports: row 1 the header labels, then one row per report row, every cell
// a text cell (never a formula, whatever the text). Each file is written whole beside its final place in
// the documents folder and then moved over it, so a failed export leaves the previous file as it was.
// Each export answers the file's path, or "" with the reason in `error`.
#include "blocs/report/report_grids.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace report {

// One worksheet of `rows` rows under the header row, each cell's text from `cell`.
QString writeWorkbook(const QString &fileName, const QStringList &headers, int rows,
                      const std::function<QString(int row, int column)> &cell, QString *error);

// The order reports write the whole report, filters aside: separator rows and the totals row included.
QString saleExcelReport(const ReportColumns &columns, QString *error);
QString PurchaseExcelReport(const ReportColumns &columns, QString *error);
QString saleReturnExcelReport(const ReportColumns &columns, QString *error);
QString estimateExcelReport(const ReportColumns &columns, QString *error);
QString ExpenseExcelReport(const QList<Expense> &expenses, QString *error);
QString STOCKExcelReport(const QList<Product> &products, QString *error);

} // namespace report
