#pragma once
// JSON as the client expects it from its backend: key order kept, whole numbers written without a fraction.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vserver {

using Json = nlohmann::ordered_json;

// Writes a reply body: whole doubles become integers (100, not 100.0), -0 becomes 0, NaN and infinities null,
// invalid UTF-8 is replaced rather than thrown on. The value is written as it stands, never copied.
std::string writeJson(const Json &value);

// Appends JSON text to a string while the caller steps through its data, byte for byte what writeJson writes
// for the same values, so that a large reply needs no tree. Commas and colons are placed by the writer; the
// caller opens and closes in a matching order.
class JsonWriter {
public:
    explicit JsonWriter(std::string &out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view name); // in an object, before each value

    void null();
    void boolean(bool value);
    void number(double value); // as writeJson writes a double
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    void text(std::string_view value);
    void value(const Json &value);
    void raw(std::string_view json); // one value already written by a JsonWriter

    template <class T> void member(std::string_view name, const T &v)
    {
        key(name);
        put(v);
    }

    std::string &out() { return out_; }
    // Where the text stands, and a way back to it: a value begun and then abandoned leaves no trace.
    struct Mark {
        std::size_t size;
        bool comma;
    };
    Mark mark() const { return {out_.size(), comma_}; }
    void rewind(Mark m);

private:
    void put(const Json &v) { value(v); }
    void put(std::string_view v) { text(v); }
    void put(const std::string &v) { text(v); }
    void put(const char *v) { text(v); }
    void put(double v) { number(v); }
    void put(std::int64_t v) { integer(v); }
    void put(bool v) { boolean(v); }
    void put(std::nullptr_t) { null(); }

    void separate()
    {
        if (comma_)
            out_ += ',';
    }
    void escaped(std::string_view value);
    void open(char bracket);
    void close(char bracket);
    template <class Integer> void whole(Integer value);

    std::string &out_;
    bool comma_ = false; // the next value or key follows another one
};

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
