#pragma once
// Fetches one report and reads its list by the report kind.
#include "blocs/cubit.h"
#include "blocs/report/report_state.h"
#include "models/input/report_input.h"

#include <qcoro/qcorotask.h>

class ReportCubit : public Cubit<ReportState> {
    Q_OBJECT
public:
    explicit ReportCubit(QObject *parent = nullptr) : Cubit<ReportState>(ReportInitial{}, parent) {}

    // Emits ReportLoading, then ReportsView. There is no failure state: a failed request or a reply that does
    // not read throws to the caller after ReportLoading, and no ReportsView follows.
    [[nodiscard]] QCoro::Task<> getReport(ReportInput input);

    // A reply of the report kind read into its view; a ReadError when it does not read.
    static ReportsView readReport(ReportType type, const Json &body);
};
