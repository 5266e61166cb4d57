#include "blocs/pin/pin_check_cubit.h"

#include "services/set_or_change_pin.h"

#include <QDebug>
#include <QPointer>

PinCheckCubit::PinCheckCubit(QObject *parent) : PinCheckCubit(PinService::shared(), parent) {}

PinCheckCubit::PinCheckCubit(const PinService &service, QObject *parent)
    : Cubit<PinCheckState>(PinCheckInitial{}, parent), m_service(service)
{
}

QCoro::Task<Outcome<bool>> PinCheckCubit::pinStatus() const { co_return co_await m_service.pinStatus(); }

QCoro::Task<> PinCheckCubit::verify(qint64 pin)
{
    if (checking())
        co_return;
    QPointer<PinCheckCubit> self(this);
    emitState(PinChecking{});
    const Outcome<bool> verified = co_await m_service.verifyPin(pin);
    if (!self)
        co_return;
    if (verified)
        emitState(PinChecked{*verified});
    else {
        qWarning().noquote() << "The PIN could not be checked:" << verified.failure().what;
        emitState(PinCheckFailed{shownMessage(verified.failure())});
    }
}
