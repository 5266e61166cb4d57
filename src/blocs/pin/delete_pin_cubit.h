#pragma once
// Deletes the PIN once the backend has taken it.
#include "blocs/cubit.h"
#include "blocs/pin/delete_pin_state.h"

#include <qcoro/qcorotask.h>

class PinService;

class DeletePinCubit : public Cubit<DeletePinState> {
    Q_OBJECT
public:
    explicit DeletePinCubit(QObject *parent = nullptr);
    // Tests give their own service; it must outlive the holder.
    explicit DeletePinCubit(const PinService &service, QObject *parent = nullptr);

    bool busy() const { return std::holds_alternative<DeletePinBusy>(state()); }

    // DeletePinBusy, then DeletePinCheckFailed or DeletePinIncorrect after the check, or DeletePinNotDeleted
    // or DeletePinDeleted after the deletion. Ignored while busy.
    [[nodiscard]] QCoro::Task<> verifyThenDelete(qint64 pin);

private:
    const PinService &m_service;
};
