#include "core/money.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace vserver {

double roundToPaisa(double value)
{
    if (!std::isfinite(value))
        return value;
    // A double's exact decimal expansion has at most 1074 fraction digits, so this text is the stored value
    // itself and the digit after the paisa decides alone: a half is exactly "5" followed by nothing but zeros,
    // and away from zero means up in magnitude either way.
    static thread_local std::array<char, 1500> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                   std::chars_format::fixed, 1074)
                         .ptr;
    std::string exact(buf.data(), end);
    const auto point = exact.find('.');
    std::string kept = exact.substr(0, point + 3); // whole rupees, the point and two decimals
    if (exact[point + 3] >= '5') {
        std::size_t i = kept.size();
        while (i-- > 0) {
            if (kept[i] == '.')
                continue;
            if (kept[i] != '9') {
                ++kept[i];
                break;
            }
            kept[i] = '0';
            if (i == 0)
                kept.insert(kept.begin(), '1');
        }
    }
    double rounded = 0;
    std::from_chars(kept.data(), kept.data() + kept.size(), rounded);
    return value < 0 && rounded != 0 ? -rounded : rounded;
}

double roundToQuantity(double value)
{
    if (!std::isfinite(value))
        return value;
    const double rounded = std::round(value * 10000.0) / 10000.0;
    return rounded == 0 ? 0.0 : rounded;
}

} // namespace vserver
