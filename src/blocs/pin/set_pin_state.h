#pragma once
// The states of setting or changing the PIN.
#include <QString>

#include <variant>

struct SetPinInitial {}; // nothing sent yet
struct SetPinSaving {};  // the request is under way
// The request failed; the screen stays with the typed PINs (a refusal's message has shown already).
struct SetPinFailed {
    QString message;
};
// The backend took the PIN: a change of the old one, or the first one.
struct SetPinSaved {
    bool changed = false;
};

using SetPinState = std::variant<SetPinInitial, SetPinSaving, SetPinFailed, SetPinSaved>;
