#include "blocs/report/report_cubit.h"

#include "models/wire.h"

#include <QPointer>
#include <QThreadPool>

#include <memory>

ReportCubit::ReportCubit(QObject *parent) : ReportCubit(ReportService::shared(), PinService::shared(), parent)
{
}

ReportCubit::ReportCubit(const ReportService &service, const PinService &pins, QObject *parent)
    : Cubit<ReportState>(ReportInitial{}, parent), m_service(service), m_pins(pins)
{
}

QCoro::Task<> ReportCubit::getReport(ReportInput input)
{
    QPointer<ReportCubit> self(this);
    // The last report (tens of MiB at a month's scale) is freed on a worker once this one is shown: not on the
    // way to it, nor while this one is read into the same memory.
    std::shared_ptr<ReportsView> last;
    if (const auto *shown = std::get_if<ReportsView>(&state()))
        last = std::make_shared<ReportsView>(*shown);
    emitState(ReportLoading{});
    // Plain ifs: GCC 12 miscompiles a co_await inside ?: (both arms run).
    std::optional<Outcome<ReportsView>> view;
    if (input.type.value_or(ReportType::sale) == ReportType::stock)
        view.emplace(co_await m_service.getStockReport());
    else
        view.emplace(co_await m_service.getAllReport(input));
    if (self) {
        if (*view)
            emitState(std::move(**view));
        else
            emitState(ReportFailed{view->failure()});
    }
    if (last)
        QThreadPool::globalInstance()->start([last = std::move(last)]() mutable { last.reset(); });
}

QCoro::Task<Outcome<bool>> ReportCubit::needsPin(ReportInput input)
{
    QPointer<ReportCubit> self(this);
    const Outcome<bool> pinSet = co_await m_pins.pinStatus();
    if (!pinSet || !self)
        co_return pinSet;
    const Outcome<QString> today = co_await m_service.getCurrentDate();
    if (!today)
        co_return today.failure();
    co_return *pinSet && !isTodayAlone(*today, input);
}

bool ReportCubit::isTodayAlone(const QString &serverDate, const ReportInput &input)
{
    if (!input.startDate || !input.endDate)
        return false;
    const QString today = serverDate.left(10);
    return today == wire::localTimeText(input.startDate->toLocalTime()).left(10)
           && today == wire::localTimeText(input.endDate->toLocalTime()).left(10);
}
