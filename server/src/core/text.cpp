#include "core/text.h"

namespace vserver {

std::size_t utf8Length(const std::string &text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace vserver
