#pragma once
// Text measures shared by the handlers.

#include <cstddef>
#include <string>

namespace vserver {

// The characters (code points) of a UTF-8 text, not its bytes.
std::size_t utf8Length(const std::string &text);

} // namespace vserver
