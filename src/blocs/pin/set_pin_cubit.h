#pragma once
// Sets the first PIN, or changes the one set.
#include "blocs/cubit.h"
#include "blocs/pin/set_pin_state.h"

#include <qcoro/qcorotask.h>

#include <optional>

class PinService;

class SetPinCubit : public Cubit<SetPinState> {
    Q_OBJECT
public:
    explicit SetPinCubit(QObject *parent = nullptr);
    // Tests give their own service; it must outlive the holder.
    explicit SetPinCubit(const PinService &service, QObject *parent = nullptr);

    // SetPinSaving, then SetPinSaved or SetPinFailed. With an old PIN it changes that one, else it sets the
    // first.
    [[nodiscard]] QCoro::Task<> save(std::optional<qint64> oldPin, qint64 newPin);

private:
    const PinService &m_service;
};
