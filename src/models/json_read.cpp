#include "models/json_read.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wire {

namespace {

// Builds the tree from the parser's events. Arrays grow in place (a Json moves without a throw, so their growth
// moves); an object's members wait in a list of their own depth until the object closes.
class TreeBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit TreeBuilder(std::size_t maxDepth, ListTaker *taker = nullptr)
        : m_maxDepth(maxDepth), m_taker(taker)
    {
    }

    Json root;
    bool failed = false;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t &) { return put(Json(v)); }
    bool string(string_t &v) { return put(Json(std::move(v))); }
    bool binary(binary_t &v) { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(true); }
    bool key(string_t &k)
    {
        if (m_taker && m_depth == 1 && k == m_taker->key) {
            m_keySeen += 1;
            m_takingNext = true;
        }
        m_levels[m_depth - 1].members.emplace_back(std::move(k), Json());
        return true;
    }
    bool end_object()
    {
        Level &level = m_levels[--m_depth];
        Json object = Json::object();
        auto &map = object.get_ref<Json::object_t &>();
        map.reserve(level.members.size());
        for (auto &[k, v] : level.members) {
            // a repeated key keeps its first place and takes the later value, as Json::parse does
            auto [it, inserted] = map.emplace(std::move(k), std::move(v));
            if (!inserted)
                it->second = std::move(v);
        }
        level.members.clear();
        return put(std::move(object));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array()
    {
        Level &level = m_levels[--m_depth];
        Json array = std::move(level.array);
        level.array = Json();
        return put(std::move(array));
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        failed = true;
        return false;
    }

    // Whether the taker's list stood once under its key, and was taken.
    bool tookOnce() const { return m_keySeen == 1 && m_tookList; }

private:
    struct Level {
        bool object = false;
        bool taken = false;                                // the taker's list: its elements go to the taker
        std::vector<std::pair<std::string, Json>> members; // kept between objects, so its room is reused
        Json array;
    };

    bool open(bool object)
    {
        if (m_depth == m_maxDepth) {
            failed = true;
            return false;
        }
        if (m_depth == m_levels.size())
            m_levels.emplace_back();
        Level &level = m_levels[m_depth++];
        level.object = object;
        level.taken = !object && m_takingNext && m_depth == 2;
        m_tookList = m_tookList || level.taken;
        m_takingNext = false;
        if (!object)
            level.array = Json::array();
        return true;
    }

    bool put(Json value)
    {
        if (m_depth == 0) {
            root = std::move(value);
            return true;
        }
        if (m_depth == 1)
            m_takingNext = false; // the key's value was no list
        Level &level = m_levels[m_depth - 1];
        if (level.taken) {
            m_taker->take(std::move(value));
            return true;
        }
        if (level.object)
            level.members.back().second = std::move(value);
        else
            level.array.get_ref<Json::array_t &>().push_back(std::move(value));
        return true;
    }

    std::vector<Level> m_levels;
    std::size_t m_depth = 0;
    std::size_t m_maxDepth;
    ListTaker *m_taker;
    int m_keySeen = 0;
    bool m_takingNext = false, m_tookList = false;
};

// The tree that `parse` (one of Json's SAX parses, given the builder) leaves in a builder.
template <class Parse>
std::optional<Json> builtBy(Parse parse, std::size_t maxDepth, ListTaker *taker = nullptr)
{
    TreeBuilder builder(maxDepth, taker);
    const bool ok = parse(&builder);
    if (taker)
        taker->taken = ok && !builder.failed && builder.tookOnce();
    if (!ok || builder.failed)
        return std::nullopt;
    return std::move(builder.root);
}

} // namespace

std::optional<Json> parseJson(std::string_view text, std::size_t maxDepth)
{
    return builtBy([text](TreeBuilder *b) { return Json::sax_parse(text.begin(), text.end(), b); }, maxDepth);
}

std::optional<Json> parseJson(std::istream &text, std::size_t maxDepth, ListTaker *taker)
{
    return builtBy([&text](TreeBuilder *b) { return Json::sax_parse(text, b); }, maxDepth, taker);
}

bool sameJson(const Json &a, const Json &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        const auto &x = a.get_ref<const Json::object_t &>();
        const auto &y = b.get_ref<const Json::object_t &>();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto &m, const auto &n) {
            return m.first == n.first && sameJson(m.second, n.second);
        });
    }
    case Json::value_t::array: {
        const auto &x = a.get_ref<const Json::array_t &>();
        const auto &y = b.get_ref<const Json::array_t &>();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](const Json &m, const Json &n) { return sameJson(m, n); });
    }
    case Json::value_t::number_float:
        // -0.0 and 0.0 read as different texts
        return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    default: return a == b;
    }
}

} // namespace wire
