#include "blocs/pin/set_pin_cubit.h"

#include "services/set_or_change_pin.h"

#include <QDebug>
#include <QPointer>

SetPinCubit::SetPinCubit(QObject *parent) : SetPinCubit(PinService::shared(), parent) {}

SetPinCubit::SetPinCubit(const PinService &service, QObject *parent)
    : Cubit<SetPinState>(SetPinInitial{}, parent), m_service(service)
{
}

QCoro::Task<> SetPinCubit::save(std::optional<qint64> oldPin, qint64 newPin)
{
    QPointer<SetPinCubit> self(this);
    emitState(SetPinSaving{});
    std::optional<Done> saved;
    if (oldPin)
        saved = co_await m_service.changePin(*oldPin, newPin);
    else
        saved = co_await m_service.setPin(newPin);
    if (!self)
        co_return;
    if (*saved)
        emitState(SetPinSaved{oldPin.has_value()});
    else {
        qWarning().noquote() << "The PIN was not saved:" << saved->failure().what;
        emitState(SetPinFailed{shownMessage(saved->failure())});
    }
}
