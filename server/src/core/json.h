#pragma once
// JSON as the client expects it from its backend: key order kept, whole numbers written without a fraction.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace vserver {

using Json = nlohmann::ordered_json;

// Writes a reply body: whole doubles become integers (100, not 100.0), -0 becomes 0, NaN and infinities null,
// invalid UTF-8 is replaced rather than thrown on.
std::string writeJson(const Json &value);

// What a JSON text may hold before it is parsed: nesting and value count bounded, so that neither the parse nor
// a later copy can exhaust the stack or turn a small body into a large allocation.
constexpr int kMaxJsonDepth = 64;
constexpr std::size_t kMaxJsonValues = 100'000;

enum class JsonShape { Fit, TooDeep, TooManyValues, HasNul };

// One linear pass over the text; a text that is no JSON at all passes and is left to the parser.
JsonShape jsonShape(std::string_view text, bool allowNul = false);

// Parses stored JSON within the bounds above (a NUL in a text kept); a discarded value when the text is unfit.
Json parseBounded(std::string_view text);

} // namespace vserver
