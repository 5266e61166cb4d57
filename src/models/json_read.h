#pragma once
// Reading JSON text into the wire tree. Json::parse grows every object one member at a time, and each growth
// copies the members already in it (their pairs cannot be moved without risk of a throw), so a reply whose
// records grow a list early is copied again and again. Here each object's members are gathered first and the
// object is made once, at its full size: the same tree, in the same order, without the copies.
#include "models/wire.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// The tree Json::parse gives for the text (key order kept, a repeated key keeps its first place and its last
// value), or no value when the text is no JSON or nests arrays and objects deeper than `maxDepth`.
std::optional<Json> parseJson(std::string_view text, std::size_t maxDepth = SIZE_MAX);
// Takes the elements of one list out of the tree while it is read: each element of the list under the root
// object's `key` goes to `take` as soon as it is whole, and the list is left empty in the tree. `taken` tells
// afterwards whether the root held that key once, as a list; when it did not, what was taken is to be dropped
// and the list (or what stands there) read from the text again.
struct ListTaker {
    std::string key;
    std::function<void(Json &&element)> take;
    bool taken = false;
};

// The same, read from a stream to its end (a reply read while it arrives), the taker's list taken out.
std::optional<Json> parseJson(std::istream &text, std::size_t maxDepth = SIZE_MAX,
                              ListTaker *taker = nullptr);

// Whether two values are the same to every reader: the same types (2 is not 2.0), numbers bit for bit, objects
// with the same keys in the same order.
bool sameJson(const Json &a, const Json &b);

} // namespace wire
