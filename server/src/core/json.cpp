#include "core/json.h"

#include <charconv>
#include <cmath>

namespace vserver {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (the forms the serializer accepts: no overlong form,
// no surrogate, nothing above U+10FFFF), or 0.
std::size_t sequenceAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

void JsonWriter::escaped(std::string_view value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = out_.size();
    out_ += '"';
    std::size_t plain = 0; // start of the run not yet copied
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const std::size_t length = sequenceAt(value, i);
            if (length == 0) {
                // invalid UTF-8 is rare: the serializer's own replacement keeps its exact bytes
                out_.resize(start);
                out_ += Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            i += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out_.append(value.data() + plain, i - plain);
        out_ += '\\';
        switch (c) {
        case '"': out_ += '"'; break;
        case '\\': out_ += '\\'; break;
        case '\b': out_ += 'b'; break;
        case '\t': out_ += 't'; break;
        case '\n': out_ += 'n'; break;
        case '\f': out_ += 'f'; break;
        case '\r': out_ += 'r'; break;
        default:
            out_ += "u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
        }
        plain = ++i;
    }
    out_.append(value.data() + plain, value.size() - plain);
    out_ += '"';
}

void JsonWriter::open(char bracket)
{
    separate();
    out_ += bracket;
    comma_ = false;
}

void JsonWriter::close(char bracket)
{
    out_ += bracket;
    comma_ = true;
}

void JsonWriter::key(std::string_view name)
{
    separate();
    escaped(name);
    out_ += ':';
    comma_ = false;
}

void JsonWriter::null()
{
    separate();
    out_ += "null";
    comma_ = true;
}

void JsonWriter::boolean(bool value)
{
    separate();
    out_ += value ? "true" : "false";
    comma_ = true;
}

void JsonWriter::number(double value)
{
    if (!std::isfinite(value))
        return null();
    if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0)
        return integer(static_cast<std::int64_t>(value));
    separate();
    char buffer[64];
    const char *end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, static_cast<std::size_t>(end - buffer));
    comma_ = true;
}

template <class Integer> void JsonWriter::whole(Integer value)
{
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
    comma_ = true;
}

void JsonWriter::integer(std::int64_t value) { whole(value); }

void JsonWriter::unsignedInteger(std::uint64_t value) { whole(value); }

void JsonWriter::text(std::string_view value)
{
    separate();
    escaped(value);
    comma_ = true;
}

void JsonWriter::raw(std::string_view json)
{
    separate();
    out_ += json;
    comma_ = true;
}

void JsonWriter::rewind(Mark m)
{
    out_.resize(m.size);
    comma_ = m.comma;
}

void JsonWriter::value(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null: return null();
    case Json::value_t::boolean: return boolean(v.get<bool>());
    case Json::value_t::number_integer: return integer(v.get<std::int64_t>());
    case Json::value_t::number_unsigned: return unsignedInteger(v.get<std::uint64_t>());
    case Json::value_t::number_float: return number(v.get<double>());
    case Json::value_t::string: return text(v.get_ref<const std::string &>());
    case Json::value_t::object:
        beginObject();
        for (auto it = v.begin(); it != v.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        return endObject();
    case Json::value_t::array:
        beginArray();
        for (const auto &child : v)
            value(child);
        return endArray();
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
    }
    raw(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string writeJson(const Json &value)
{
    std::string out;
    JsonWriter(out).value(value);
    return out;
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
