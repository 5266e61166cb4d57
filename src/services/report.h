#pragma once
// The backend's reports and its clock.
#include "models/input/report_input.h"
#include "services/api_v1.h"

#include <qcoro/qcorotask.h>

#include <QString>

class ReportService {
public:
    // GET "/report" with the input's query; the reply.
    [[nodiscard]] static QCoro::Task<ApiReply> getAllReport(ReportInput input);
    // GET "/report?type=report": every product of the shop, whatever the dates.
    [[nodiscard]] static QCoro::Task<ApiReply> getStockReport();
    // GET "/current-date": the text under "date", unchanged; a ReadError when there is none.
    [[nodiscard]] static QCoro::Task<QString> getCurrentDate();
};
