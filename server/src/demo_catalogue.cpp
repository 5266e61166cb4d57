// The sample catalogue of the demo shop. The product resource fills this in with a few items once its tables
// exist; it runs inside the transaction that creates the demo account.

#include "core/database.h"

#include <cstdint>
#include <string>

namespace vserver {

void seedSampleCatalogue(Connection &, const std::string &, std::int64_t) {}

} // namespace vserver
