#include "core/ids.h"

#include "core/crypto.h"

#include <cstdio>

namespace vserver {

std::string newRecordId(std::int64_t nowMs)
{
    char prefix[9];
    std::snprintf(prefix, sizeof prefix, "%08x",
                  static_cast<unsigned>(static_cast<std::uint32_t>(nowMs / 1000)));
    return prefix + crypto::randomHex(8);
}

} // namespace vserver
