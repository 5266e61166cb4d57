#pragma once
// Fetches one report and reads its list by the report kind; asks first whether the range needs the PIN.
#include "blocs/cubit.h"
#include "blocs/report/report_state.h"
#include "models/input/report_input.h"
#include "services/report.h"
#include "services/set_or_change_pin.h"

#include <qcoro/qcorotask.h>

class ReportCubit : public Cubit<ReportState> {
    Q_OBJECT
public:
    explicit ReportCubit(QObject *parent = nullptr);
    // Tests give their own services; they must outlive the holder.
    explicit ReportCubit(const ReportService &service, const PinService &pins = PinService::shared(),
                         QObject *parent = nullptr);

    // Emits ReportLoading, then ReportsView, or ReportFailed when the request or its reading fails.
    [[nodiscard]] QCoro::Task<> getReport(ReportInput input);

    // Whether the range needs the PIN: one is set and the range is not today alone by the server's date.
    // Asks "/pinstatus", then "/current-date"; the first failure is the outcome.
    [[nodiscard]] QCoro::Task<Outcome<bool>> needsPin(ReportInput input);

    // Whether the range is today alone: the first ten characters of the server's date equal those of the
    // start's and the end's local date-time texts. An absent date never matches.
    static bool isTodayAlone(const QString &serverDate, const ReportInput &input);

private:
    const ReportService &m_service;
    const PinService &m_pins;
};
