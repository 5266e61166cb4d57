#pragma once
// The throwaway keyring's daemon starts beside the test; wait until it answers before the first save.
#include "await_task.h"
#include "services/saved_accounts.h"

inline bool secretServiceAnswers() { return awaitTask(SavedAccounts::shared().emails()).ok(); }
