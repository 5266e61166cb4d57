#pragma once
// Kitchen order tickets: per shop and KOT id, the list of quantity changes and print markers, in order.

#include "core/http.h"
#include "core/json.h"

#include <optional>
#include <string>

namespace vserver::kot_store {

// The "item" list of a KOT body, checked: 400 with a message when an item would not read back.
Json readItems(const Json &body);

bool insert(Context &ctx, const std::string &kotId, const Json &items); // false when the KOT id is taken
bool append(Context &ctx, const std::string &kotId, const Json &items); // false when there is no such KOT
std::optional<Json> byKot(Context &ctx, const std::string &kotId);

} // namespace vserver::kot_store
