#pragma once
// Pending (open table) bills, one per shop and KOT id, kept as the client sent them.

#include "core/http.h"
#include "core/json.h"

#include <optional>
#include <string>

namespace vserver::billing_store {

// Checks that a bill body reads back as an order: 400 with a message otherwise.
void checkBill(const Json &body);

// false when the shop already has a bill of the KOT id
bool insert(Context &ctx, const std::string &kotId, const Json &body);
bool replace(Context &ctx, const std::string &kotId, const Json &body); // false when there is none
bool remove(Context &ctx, const std::string &kotId);                    // false when there is none
Json all(Context &ctx);                                                 // in creation order
std::optional<Json> byKot(Context &ctx, const std::string &kotId);

} // namespace vserver::billing_store
