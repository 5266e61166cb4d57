#include "core/router.h"

namespace vserver {

std::vector<std::string> splitPath(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t start = path.empty() || path.front() != '/' ? 0 : 1;
    while (true) {
        const auto slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

std::optional<std::string> percentDecode(const std::string &s)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

void Router::add(std::string method, const std::string &pattern, Handler handler, Access access, Writes writes)
{
    Route route{std::move(method), {}, std::move(handler), access, writes};
    for (auto &part : splitPath(pattern)) {
        if (!part.empty() && part.front() == ':')
            route.segments.push_back({true, part.substr(1)});
        else
            route.segments.push_back({false, part});
    }
    routes_.push_back(std::move(route));
}

std::optional<Router::Match> Router::match(const std::string &method, const std::string &rawPath) const
{
    const auto raw = splitPath(rawPath);
    std::vector<std::string> parts;
    parts.reserve(raw.size());
    for (const auto &segment : raw) {
        auto decoded = percentDecode(segment);
        if (!decoded)
            throw HttpError(400, "Malformed request path");
        parts.push_back(std::move(*decoded));
    }

    const Route *best = nullptr;
    for (const auto &route : routes_) {
        if (route.method != method || route.segments.size() != parts.size())
            continue;
        bool fits = true;
        for (std::size_t i = 0; i < parts.size() && fits; ++i)
            fits = route.segments[i].capture ? !parts[i].empty() : route.segments[i].text == parts[i];
        if (!fits)
            continue;
        if (best) {
            // literal beats capture at the first segment where the two differ
            bool better = false;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (route.segments[i].capture != best->segments[i].capture) {
                    better = !route.segments[i].capture;
                    break;
                }
            }
            if (!better)
                continue;
        }
        best = &route;
    }
    if (!best)
        return std::nullopt;
    Match m{&best->handler, best->access, {}, best->writes};
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (best->segments[i].capture)
            m.params[best->segments[i].text] = parts[i];
    return m;
}

} // namespace vserver
