#include "core/json.h"

#include <cmath>

namespace vserver {

namespace {

void normalise(Json &v)
{
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d))
            v = nullptr;
        else if (d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            v = static_cast<std::int64_t>(d);
    } else if (v.is_structured()) {
        for (auto &child : v)
            normalise(child);
    }
}

} // namespace

std::string writeJson(const Json &value)
{
    Json copy = value;
    normalise(copy);
    return copy.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace vserver
