#include "core/date_time.h"

namespace vserver {

namespace {

constexpr int kMaxOffset = 14 * 3600;
constexpr int kMaxFractionDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly count digits at pos.
bool digits(std::string_view t, std::size_t &pos, std::size_t count, int &out)
{
    if (pos + count > t.size())
        return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!isDigit(t[i]))
            return false;
        value = value * 10 + (t[i] - '0');
    }
    pos += count;
    out = value;
    return true;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool realDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
}

// "Z", "+05", "+0530" or "+05:30" at pos, to the end of the text.
bool readZone(std::string_view t, std::size_t pos, int &offset)
{
    if (t[pos] == 'Z' || t[pos] == 'z') {
        offset = 0;
        return pos + 1 == t.size();
    }
    if (t[pos] != '+' && t[pos] != '-')
        return false;
    const int sign = t[pos] == '-' ? -1 : 1;
    ++pos;
    int hours = 0, minutes = 0;
    if (!digits(t, pos, 2, hours))
        return false;
    const bool colon = pos < t.size() && t[pos] == ':';
    if (colon)
        ++pos;
    if ((colon || pos < t.size()) && !digits(t, pos, 2, minutes))
        return false;
    if (pos != t.size() || minutes > 59 || hours * 3600 + minutes * 60 > kMaxOffset)
        return false;
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

} // namespace

std::optional<DateTimeText> parseDateTime(std::string_view t)
{
    DateTimeText out;
    std::size_t pos = 0;
    if (!digits(t, pos, 4, out.year) || pos >= t.size() || t[pos++] != '-' || !digits(t, pos, 2, out.month)
        || pos >= t.size() || t[pos++] != '-' || !digits(t, pos, 2, out.day))
        return std::nullopt;
    if (!realDate(out.year, out.month, out.day))
        return std::nullopt;
    if (pos == t.size())
        return out;

    if (t[pos] == 'T' || t[pos] == ' ') {
        ++pos;
        out.hasTime = true;
        if (!digits(t, pos, 2, out.hour) || pos >= t.size() || t[pos++] != ':'
            || !digits(t, pos, 2, out.minute))
            return std::nullopt;
        if (pos < t.size() && t[pos] == ':') {
            ++pos;
            if (!digits(t, pos, 2, out.second))
                return std::nullopt;
            if (pos < t.size() && (t[pos] == '.' || t[pos] == ',')) {
                ++pos;
                int count = 0;
                for (; pos < t.size() && isDigit(t[pos]); ++pos, ++count) {
                    if (count == kMaxFractionDigits)
                        return std::nullopt;
                    out.nanos = out.nanos * 10 + (t[pos] - '0');
                }
                if (count == 0)
                    return std::nullopt;
                for (; count < kMaxFractionDigits; ++count)
                    out.nanos *= 10;
            }
        }
        if (out.hour > 23 || out.minute > 59 || out.second > 59)
            return std::nullopt;
        if (pos < t.size() && t[pos] == ' ') {
            ++pos; // a blank may stand before the zone, but does not end the text
            if (pos == t.size())
                return std::nullopt;
        }
    }
    if (pos == t.size())
        return out;
    int offset = 0;
    if (!readZone(t, pos, offset))
        return std::nullopt;
    out.offsetSeconds = offset;
    return out;
}

bool storedDateTime(std::string_view text)
{
    const auto t = parseDateTime(text);
    return t && (t->hasTime || !t->offsetSeconds);
}

bool storedDatePrefix(std::string_view text)
{
    return text.size() >= 10 && storedDateTime(text.substr(0, 10));
}

std::int64_t instantOf(const DateTimeText &t, const TimeZone &zone)
{
    const std::int64_t wall = daysFromCivil(t.year, unsigned(t.month), unsigned(t.day)) * 86400
                              + t.hour * 3600 + t.minute * 60 + t.second;
    std::int64_t utc = 0;
    if (t.offsetSeconds) {
        utc = wall - *t.offsetSeconds;
    } else {
        // the offset in force at the wall-clock time, found from a first guess
        utc = wall - zone.offsetAt(wall);
        utc = wall - zone.offsetAt(utc);
    }
    return utc * 1000 + t.nanos / 1000000;
}

std::optional<std::int64_t> instantOf(std::string_view text, const TimeZone &zone)
{
    const auto t = parseDateTime(text);
    if (!t)
        return std::nullopt;
    return instantOf(*t, zone);
}

} // namespace vserver
