#pragma once
// The states of deleting the PIN: it is checked first, then deleted.
#include <QString>

#include <variant>

struct DeletePinInitial {}; // nothing sent yet
struct DeletePinBusy {};    // the check or the deletion is under way
// The check failed; the dialog stays open (a refusal's message has shown already).
struct DeletePinCheckFailed {
    QString message;
};
struct DeletePinIncorrect {}; // the backend did not take the PIN
// The PIN was right but the deletion failed.
struct DeletePinNotDeleted {
    QString message;
};
struct DeletePinDeleted {}; // the shop has no PIN any more

using DeletePinState = std::variant<DeletePinInitial, DeletePinBusy, DeletePinCheckFailed, DeletePinIncorrect,
                                    DeletePinNotDeleted, DeletePinDeleted>;
