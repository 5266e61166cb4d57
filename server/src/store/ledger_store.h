#pragma once
// A party's credit ledger: the manual "Settle" and "Credit" entries of one side (sales or purchases), kept apart
// from orders, and the ledger as the till reads it (those entries with the side's orders paid on credit).

#include "core/database.h"
#include "core/http.h"
#include "core/json.h"

#include <optional>
#include <string>

namespace vserver {

enum class LedgerSide { Sale, Purchase };

struct LedgerEntryFields {
    std::string mode;      // "Settle" or "Credit"
    double amount = 0;     // above 0
    std::string enteredAt; // an ISO date-time text, kept as sent
};

// Reads the body of a new manual entry; 400 with a message when a value is unfit. Without a time, the entry
// takes the server's own (local wall-clock text).
LedgerEntryFields readLedgerEntry(const Context &ctx, const Json &body);
// The amount of an entry: a JSON number above 0; 400 with a message naming the key otherwise.
double readLedgerAmount(const Json &body, const char *key);

namespace ledger_store {

std::string insert(Context &ctx, LedgerSide side, const std::string &partyId,
                   const LedgerEntryFields &fields);
// Sets the amount of a manual entry of the side. 400 when the id is one of the shop's orders (a sale or a
// purchase never changes or goes here: invoice numbers are counted), 404 when there is no such entry.
void changeAmount(Context &ctx, LedgerSide side, const std::string &entryId, double amount);
void remove(Context &ctx, LedgerSide side, const std::string &entryId);

// The entry object as the till reads it: no lines, one payment of its mode and amount, the time as sent.
Json entryJson(Context &ctx, const std::string &entryId);

// The party's manual entries of the side and its orders of the side that carry a "Credit" payment, oldest
// first. The party must be the shop's (404 otherwise).
Json history(Context &ctx, LedgerSide side, const std::string &partyId);

} // namespace ledger_store
} // namespace vserver
