#pragma once
// JSON as the client expects it from its backend: key order kept, whole numbers written without a fraction.

#include <nlohmann/json.hpp>

#include <string>

namespace vserver {

using Json = nlohmann::ordered_json;

// Writes a reply body: whole doubles become integers (100, not 100.0), -0 becomes 0, NaN and infinities null,
// invalid UTF-8 is replaced rather than thrown on.
std::string writeJson(const Json &value);

} // namespace vserver
