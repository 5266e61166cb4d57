#pragma once
// States of the report table's holder. Each carries the filters set now; the grid comes with the report shown,
// and a look-up's states leave the grid on screen as it was.
#include "blocs/report/report_grids.h"
#include "models/order.h"

#include <QString>

#include <variant>

struct ReportTableBase {
    report::Filters filters;
};
// The report under the filters.
struct ReportTableShown : ReportTableBase {
    report::ReportGrid grid;
};
// A look-up of a stored document by its number is running.
struct ReportLookupLoading : ReportTableBase {};
// The sale of the KOT-history look-up, with its KOT id ("" or "null" when it has none).
struct ReportKotFound : ReportTableBase {
    QString kotId;
};
// The document of the go-to look-up: an estimate on the estimate report, a sale otherwise.
struct ReportDocumentFound : ReportTableBase {
    Order order;
    bool estimate = false;
};
// The look-up found nothing or failed (the backend's message has shown); why, for the log.
struct ReportLookupFailed : ReportTableBase {
    QString reason;
};

using ReportTableState = std::variant<ReportTableShown, ReportLookupLoading, ReportKotFound,
                                      ReportDocumentFound, ReportLookupFailed>;
