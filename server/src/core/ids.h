#pragma once

#include <cstdint>
#include <string>

namespace vserver {

// A record id: 24 lower-case hex characters, the creation second followed by 8 random bytes.
std::string newRecordId(std::int64_t nowMs);

} // namespace vserver
