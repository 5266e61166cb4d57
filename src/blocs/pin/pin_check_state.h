#pragma once
// The states of the PIN dialog's check.
#include <QString>

#include <variant>

struct PinCheckInitial {}; // nothing sent yet
struct PinChecking {};     // the backend is checking the PIN
// The check failed; the dialog stays open (a refusal's message has shown already).
struct PinCheckFailed {
    QString message;
};
// The backend answered whether it took the PIN.
struct PinChecked {
    bool verified = false;
};

using PinCheckState = std::variant<PinCheckInitial, PinChecking, PinCheckFailed, PinChecked>;
