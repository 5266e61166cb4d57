#pragma once
// The PIN lock kept by the backend. A PIN travels as a JSON integer, so a leading zero does not travel.
// A failed request is the Failure (after the interceptor's snack bar); a reply of another shape is unreadable.
#include "services/outcome.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class PinService {
public:
    virtual ~PinService() = default;

    // The one instance every caller shares.
    static const PinService &shared();

    // GET "/pinstatus": whether a PIN is set (a bare boolean, or an object's boolean "status").
    [[nodiscard]] virtual QCoro::Task<Outcome<bool>> pinStatus() const;
    // POST "/verifypin" {"pin"}: the body's boolean "success".
    [[nodiscard]] virtual QCoro::Task<Outcome<bool>> verifyPin(qint64 pin) const;
    // POST "/getpin" {"pin"}.
    [[nodiscard]] virtual QCoro::Task<Done> setPin(qint64 pin) const;
    // POST "/editpin" {"newPin", "oldPin"}.
    [[nodiscard]] virtual QCoro::Task<Done> changePin(qint64 oldPin, qint64 newPin) const;
    // POST "/deletepin" {"pin"}.
    [[nodiscard]] virtual QCoro::Task<Done> deletePin(qint64 pin) const;

    // A typed PIN as the number that travels: digits only ("012345" gives 12345); none for anything else.
    static std::optional<qint64> parsePin(const QString &text);
};
