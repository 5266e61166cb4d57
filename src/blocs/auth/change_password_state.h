#pragma once
// The states of the password change.
#include <QString>

#include <variant>

struct ChangePasswordInitial {}; // nothing sent yet
struct ChangePasswordLoading {}; // the change is under way
// The request failed; the screen stays with what was typed (a refusal's message has shown already).
struct ChangePasswordFailed {
    QString message;
};
// The backend answered: accepted or not. An accepted change has reached the saved account too, where it could.
struct ChangePasswordDone {
    bool accepted = false;
};

using ChangePasswordState =
    std::variant<ChangePasswordInitial, ChangePasswordLoading, ChangePasswordFailed, ChangePasswordDone>;
