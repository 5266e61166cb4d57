#pragma once
// The shop's PIN lock: one Argon2id hash per shop.

#include "core/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vserver::pin_store {

std::optional<std::string> hash(Connection &db, const std::string &owner);
void set(Connection &db, const std::string &owner, const std::string &hash, std::int64_t now);
void remove(Connection &db, const std::string &owner);

} // namespace vserver::pin_store
