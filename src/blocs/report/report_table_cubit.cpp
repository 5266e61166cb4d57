/*
 * Holds one fetched report and turns it into table states. For order reports the columns are built
 * once in the constructor; every filter change rebuilds the grid over them and emits a new shown
 * state. Look-ups by number emit a loading state, await the sales or estimate service, and then
 * emit a found or failed state that carries the same filters.
 */
#include "blocs/report/report_table_cubit.h"

#include <QDebug>
#include <QPointer>

using namespace report;

ReportTableCubit::ReportTableCubit(tableArg report, QObject *parent)
    : ReportTableCubit(std::move(report), SalesService::shared(), EstimateService::shared(), parent)
{
}

ReportTableCubit::ReportTableCubit(tableArg report, const SalesService &sales,
                                   const EstimateService &estimates, QObject *parent)
    : Cubit<ReportTableState>(ReportTableShown{}, parent), m_report(std::move(report)), m_sales(sales),
      m_estimates(estimates)
{
    // Only order reports use columns; expense and stock grids are built from the report's lists
    // each time.
    if (isOrderReport(m_report.type))
        m_columns = buildColumns(m_report.orders.value_or(QList<Order>()), m_report.type);
    // Emits the first grid at once, so the starting state from the base class is replaced before
    // anyone reads it.
    show(Filters{});
}

const Filters &ReportTableCubit::filters() const
{
    // Every state derives from ReportTableBase, so each alternative binds to this lambda. The
    // reference points into the current state and is only valid until the next emit.
    return std::visit([](const ReportTableBase &s) -> const Filters & { return s.filters; }, state());
}

void ReportTableCubit::show(Filters filters)
{
    ReportTableShown shown;
    // Any type that is neither an order report nor the expense report gets the stock grid.
    if (isOrderReport(m_report.type))
        shown.grid = orderGrid(m_columns, m_report.type, filters);
    else if (m_report.type == expenseType)
        shown.grid = expenseGrid(expenses());
    else
        shown.grid = stockGrid(products());
    shown.filters = std::move(filters);
    emitState(std::move(shown));
}

void ReportTableCubit::setPartyFilter(const QString &party) { show(Filters{party, QString()}); }

void ReportTableCubit::setPaymentModeFilter(const QString &mode) { show(Filters{QString(), mode}); }

// Keeps the payment-mode filter and clears only the party.
void ReportTableCubit::clearPartyFilter() { show(Filters{QString(), filters().paymentMode}); }

void ReportTableCubit::clearPaymentModeFilter() { show(Filters{filters().party, QString()}); }

void ReportTableCubit::removeFilters() { show(Filters{}); }

QCoro::Task<> ReportTableCubit::kotHistory(QString invoiceNumber)
{
    co_await lookUp(std::move(invoiceNumber), false, true);
}

QCoro::Task<> ReportTableCubit::goTo(QString number)
{
    co_await lookUp(std::move(number), m_report.type == estimateType, false);
}

QCoro::Task<> ReportTableCubit::lookUp(QString number, bool estimate, bool kotOnly)
{
    // The holder may be destroyed while the request is awaited; the guard is checked before any
    // state is emitted after it.
    QPointer<ReportTableCubit> self(this);
    emitState(ReportLookupLoading{{filters()}});
    // Plain ifs: GCC 12 miscompiles a co_await inside ?: (both arms run).
    std::optional<Outcome<Order>> found;
    if (estimate)
        found.emplace(co_await m_estimates.getEstimate(number));
    else
        found.emplace(co_await m_sales.getSingleSaleOrder(number));
    // Nothing is emitted for a holder that is gone.
    if (!self)
        co_return;
    // Filters are read again here, after the await, and copied into each result state.
    if (!*found)
        emitState(ReportLookupFailed{{filters()}, found->failure().what});
    else if (kotOnly)
        emitState(ReportKotFound{{filters()}, (*found)->kotId.value_or(QString())});
    else
        emitState(ReportDocumentFound{{filters()}, std::move(**found), estimate});
}

QCoro::Task<QList<Party>> ReportTableCubit::creditParties(QString type, const PartyService &parties)
{
    // Plain ifs: GCC 12 miscompiles a co_await inside ?:. A failure, logged by the service, offers none.
    std::optional<Outcome<QList<Party>>> found;
    // Supplier credit parties only for the purchase report; every other type asks for the sale
    // side.
    if (type == purchaseType)
        found = co_await parties.getCreditPurchaseParties();
    else
        found = co_await parties.getCreditSaleParties();
    // A failed request yields an empty list instead of an error.
    co_return *found ? std::move(**found) : QList<Party>{};
}
