#include "blocs/pin/delete_pin_cubit.h"

#include "services/set_or_change_pin.h"

#include <QDebug>
#include <QPointer>

DeletePinCubit::DeletePinCubit(QObject *parent) : DeletePinCubit(PinService::shared(), parent) {}

DeletePinCubit::DeletePinCubit(const PinService &service, QObject *parent)
    : Cubit<DeletePinState>(DeletePinInitial{}, parent), m_service(service)
{
}

QCoro::Task<> DeletePinCubit::verifyThenDelete(qint64 pin)
{
    if (busy())
        co_return;
    QPointer<DeletePinCubit> self(this);
    const PinService &service = m_service;
    emitState(DeletePinBusy{});
    const Outcome<bool> verified = co_await service.verifyPin(pin);
    if (!self)
        co_return;
    if (!verified) {
        qWarning().noquote() << "The PIN could not be checked:" << verified.failure().what;
        emitState(DeletePinCheckFailed{shownMessage(verified.failure())});
        co_return;
    }
    if (!*verified) {
        emitState(DeletePinIncorrect{});
        co_return;
    }
    const Done deleted = co_await service.deletePin(pin);
    if (!self)
        co_return;
    if (deleted)
        emitState(DeletePinDeleted{});
    else {
        qWarning().noquote() << "The PIN was not deleted:" << deleted.failure().what;
        emitState(DeletePinNotDeleted{shownMessage(deleted.failure())});
    }
}
