#pragma once
// Time zones by IANA name, read from the system's compiled zone files (TZif) and their POSIX rule footer.
// The standard library of this toolchain has no time zone database, and setting TZ would change the whole
// process (the client embeds this server), so the server carries this small reader of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vserver {

class TimeZone {
public:
    static TimeZone utc();
    // An IANA name such as "Asia/Kolkata"; empty means the machine's zone (TZ, else /etc/localtime, else UTC).
    // Throws std::runtime_error for an unknown or malformed name.
    static TimeZone load(const std::string &name);
    // A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3"; throws std::runtime_error when it does not parse.
    static TimeZone fromPosix(const std::string &rule);
    // The contents of a TZif file; throws std::runtime_error when malformed.
    static TimeZone fromTzif(const std::string &bytes);

    // Seconds east of UTC in force at the given UTC instant.
    int offsetAt(std::int64_t utcSeconds) const;
    // The local wall-clock time of a UTC instant: "2024-03-05T14:07:09.120".
    std::string localIso(std::int64_t utcMilliseconds) const;

private:
    struct Rule {
        enum Kind { Julian1, Julian0, MonthWeekDay } kind = MonthWeekDay;
        int day = 0, week = 0, month = 0;
        int seconds = 7200; // local time of the change
    };
    struct Posix {
        int stdOffset = 0; // seconds east of UTC
        std::optional<int> dstOffset;
        Rule start, end;
    };
    static std::optional<Posix> parsePosix(const std::string &rule);
    static int posixOffset(const Posix &p, std::int64_t utcSeconds);

    std::vector<std::int64_t> transitions_;
    std::vector<std::uint8_t> typeIndex_;
    std::vector<std::int32_t> typeOffsets_;
    std::optional<Posix> footer_;
};

// Civil date helpers shared by the time texts.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
void civilFromDays(std::int64_t days, std::int64_t &year, unsigned &month, unsigned &day);

} // namespace vserver
