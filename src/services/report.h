#pragma once
// The backend's reports and its clock.
#include "models/input/report_input.h"
#include "models/reports_view.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QString>

class ReportService {
public:
    virtual ~ReportService() = default;

    // The one instance every caller shares.
    static const ReportService &shared();

    // GET "/report" with the input's query; the report read by the input's kind.
    [[nodiscard]] virtual QCoro::Task<Outcome<ReportsView>> getAllReport(ReportInput input) const;
    // GET "/report?type=report": every product of the shop, whatever the dates.
    [[nodiscard]] virtual QCoro::Task<Outcome<ReportsView>> getStockReport() const;
    // GET "/current-date": the text under "date", unchanged.
    [[nodiscard]] virtual QCoro::Task<Outcome<QString>> getCurrentDate() const;

    // A reply of the report kind read into its view; a ReadError when it does not read.
    static ReportsView readReport(ReportType type, const Json &body);
};
