#pragma once
// The states of account switching.
#include "services/saved_accounts.h"

#include <QList>

#include <variant>

struct SwitchAccountLoading {}; // the saved accounts are being read
// The saved accounts, empty when the secret service holds none or cannot be read.
struct SwitchAccountLoaded {
    QList<SavedAccount> accounts;
};
struct SwitchAccountSwitching {}; // signing out, then in with the chosen account
struct SwitchAccountSwitched {};  // the new sign-in is over, accepted or not

using SwitchAccountState =
    std::variant<SwitchAccountLoading, SwitchAccountLoaded, SwitchAccountSwitching, SwitchAccountSwitched>;
