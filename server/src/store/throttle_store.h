#pragma once
// Failed attempts (sign-ins, PINs) counted over a sliding window.

#include "core/database.h"

#include <cstdint>
#include <string>

namespace vserver::throttle_store {

int countSince(Connection &db, const std::string &scope, const std::string &key, std::int64_t since);
void record(Connection &db, const std::string &scope, const std::string &key, std::int64_t at);
void purgeBefore(Connection &db, const std::string &scope, std::int64_t before);

} // namespace vserver::throttle_store
