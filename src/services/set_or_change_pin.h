#pragma once
// The PIN lock kept by the backend. A PIN travels as a JSON integer, so a leading zero does not travel.
// Failures are the client's errors (after the interceptor's snack bar); a reply of another shape is a ReadError.
#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class PinService {
public:
    // GET "/pinstatus": whether a PIN is set (a bare boolean, or an object's boolean "status").
    [[nodiscard]] QCoro::Task<bool> pinStatus() const;
    // POST "/verifypin" {"pin"}: the body's boolean "success".
    [[nodiscard]] QCoro::Task<bool> verifyPin(qint64 pin) const;
    // POST "/getpin" {"pin"}.
    [[nodiscard]] QCoro::Task<> setPin(qint64 pin) const;
    // POST "/editpin" {"newPin", "oldPin"}.
    [[nodiscard]] QCoro::Task<> changePin(qint64 oldPin, qint64 newPin) const;
    // POST "/deletepin" {"pin"}.
    [[nodiscard]] QCoro::Task<> deletePin(qint64 pin) const;

    // A typed PIN as the number that travels: digits only ("012345" gives 12345); none for anything else.
    static std::optional<qint64> parsePin(const QString &text);
};
