#pragma once
// The one reader of date-time texts on the server: texts a till stores (expense dates, ledger entry times,
// product expiry dates), the report range and the times of online orders.
//
// Accepted: "2024-03-05", then optionally "T" or a blank and "14:07", ":09", and a fraction of 1 to 9 digits
// after "." or ",", then optionally a blank and a zone: "Z" (or "z"), "+05", "+0530" or "+05:30". Years run from
// 1 to 9999, the date must exist, hours 00 to 23, minutes and seconds 00 to 59, a zone at most 14:00 either way.
// These are the forms the till's own reader takes, so whatever passes here the till can read back.

#include "platform/time_zone.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vserver {

struct DateTimeText {
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    int nanos = 0;                    // the fraction of the second
    std::optional<int> offsetSeconds; // east of UTC; none for a wall-clock time
};

// The parts of the text, or nothing when it is not one of the forms above. A zone may follow a date alone here
// (the report range and online orders take "2024-03-05Z"); storedDateTime refuses that.
std::optional<DateTimeText> parseDateTime(std::string_view text);

// True when the text may be stored for a till to read back: parseDateTime takes it, and a zone, if any,
// follows a time.
bool storedDateTime(std::string_view text);

// True when the first ten characters are a date the till reads (it leaves the rest alone), as in
// "2025-06-30T00:00:00.000".
bool storedDatePrefix(std::string_view text);

// Milliseconds since the epoch, UTC: a text with a zone names an instant, one without is a wall-clock time in
// the given zone.
std::int64_t instantOf(const DateTimeText &t, const TimeZone &zone);
// The same from the text; nothing when parseDateTime refuses it.
std::optional<std::int64_t> instantOf(std::string_view text, const TimeZone &zone);

} // namespace vserver
