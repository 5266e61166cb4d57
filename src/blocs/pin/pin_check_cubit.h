#pragma once
// The PIN lock in front of sensitive actions: whether one is set, and the check of a typed PIN.
#include "blocs/cubit.h"
#include "blocs/pin/pin_check_state.h"
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

class PinService;

class PinCheckCubit : public Cubit<PinCheckState> {
    Q_OBJECT
public:
    explicit PinCheckCubit(QObject *parent = nullptr);
    // Tests give their own service; it must outlive the holder.
    explicit PinCheckCubit(const PinService &service, QObject *parent = nullptr);

    bool checking() const { return std::holds_alternative<PinChecking>(state()); }

    // Whether the shop has a PIN, or the failure (logged once; a refusal's message has shown).
    [[nodiscard]] QCoro::Task<Outcome<bool>> pinStatus() const;
    // PinChecking, then PinChecked or PinCheckFailed. Ignored while a check is under way.
    [[nodiscard]] QCoro::Task<> verify(qint64 pin);

private:
    const PinService &m_service;
};
