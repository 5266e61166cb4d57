#pragma once
// The report table's holder: one fetched report, its columns built once, the party and payment-mode filters
// as state, and the look-ups the table's dialogs run (a sale's KOT history, a document to open, the credit
// parties to filter by). Failed look-ups end in a state, never in an exception to the screen.
#include "blocs/cubit.h"
#include "blocs/report/report_table_state.h"
#include "models/party.h"
#include "models/route_args.h"
#include "services/estimate.h"
#include "services/party_service.h"
#include "services/sales.h"

#include <qcoro/qcorotask.h>

#include <QList>

class ReportTableCubit : public Cubit<ReportTableState> {
    Q_OBJECT
public:
    // Starts as ReportTableShown without filters.
    explicit ReportTableCubit(tableArg report, QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    ReportTableCubit(tableArg report, const SalesService &sales, const EstimateService &estimates,
                     QObject *parent = nullptr);

    const QString &type() const { return m_report.type; }
    const report::ReportColumns &columns() const { return m_columns; }
    QList<Expense> expenses() const { return m_report.expenses.value_or(QList<Expense>()); }
    QList<Product> products() const { return m_report.products.value_or(QList<Product>()); }
    const report::Filters &filters() const;

    // Setting one filter clears the other; each emits ReportTableShown.
    void setPartyFilter(const QString &party);
    void setPaymentModeFilter(const QString &mode);
    void clearPartyFilter();
    void clearPaymentModeFilter();
    void removeFilters();

    // ReportLookupLoading, then ReportKotFound or ReportLookupFailed.
    [[nodiscard]] QCoro::Task<> kotHistory(QString invoiceNumber);
    // ReportLookupLoading, then ReportDocumentFound or ReportLookupFailed.
    [[nodiscard]] QCoro::Task<> goTo(QString number);
    // The credit parties of a report kind's side (suppliers on the purchase report); none when the request
    // fails. Holds nothing of the holder: a type-ahead may ask while its report goes.
    [[nodiscard]] static QCoro::Task<QList<Party>>
    creditParties(QString type, const PartyService &parties = PartyService::shared());

private:
    void show(report::Filters filters);
    [[nodiscard]] QCoro::Task<> lookUp(QString number, bool estimate, bool kotOnly);

    tableArg m_report;
    report::ReportColumns m_columns;
    const SalesService &m_sales;
    const EstimateService &m_estimates;
};
