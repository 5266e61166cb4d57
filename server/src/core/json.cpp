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

JsonShape jsonShape(std::string_view text, bool allowNul)
{
    int depth = 0;
    std::size_t values = 0;
    bool inText = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0' && !allowNul)
            return JsonShape::HasNul;
        if (inText) {
            if (c == '\\') {
                if (!allowNul && text.compare(i + 1, 5, "u0000") == 0)
                    return JsonShape::HasNul;
                ++i;
            } else if (c == '"') {
                inText = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inText = true;
            ++values;
            break;
        case '[':
        case '{':
            if (++depth > kMaxJsonDepth)
                return JsonShape::TooDeep;
            ++values;
            break;
        case ']':
        case '}': --depth; break;
        case ',': ++values; break;
        default: break;
        }
        if (values > kMaxJsonValues)
            return JsonShape::TooManyValues;
    }
    return JsonShape::Fit;
}

Json parseBounded(std::string_view text)
{
    if (jsonShape(text, true) != JsonShape::Fit)
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

} // namespace vserver
