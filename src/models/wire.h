#pragma once
// The wire helpers every record reader and writer shares: the six reading modes, number text,
// two decimals, four-decimal rounding, the time texts, path/query encoding and the JSON writer.
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

using Json = nlohmann::ordered_json;

// Raised by every reader on a missing required value or a value of the wrong type.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace wire {

// --- reading modes: each takes the object and a key ---------------------------------------
// text: a string or absent/null (no value); anything else throws.
std::optional<QString> readText(const Json &obj, const char *key);
// as text: anything into text; absent/null gives "null".
QString readAsText(const Json &obj, const char *key);
// number: a JSON number (int or float) or absent/null (the given default).
double readNumber(const Json &obj, const char *key, double absentDefault);
std::optional<double> readNumberOpt(const Json &obj, const char *key);
// number, required: absent/null throws.
double readNumberRequired(const Json &obj, const char *key);
// parsed number: as text, then parsed strictly; absent/null gives the default when one is given,
// otherwise throws; a text that is no number throws.
double readParsedNumber(const Json &obj, const char *key, std::optional<double> absentDefault);
// flag: true/false or absent/null (the default).
bool readFlag(const Json &obj, const char *key, bool absentDefault);
std::optional<bool> readFlagOpt(const Json &obj, const char *key);
// date-time: the value's text parsed as ISO-8601; throws when absent (required) or unparsable.
QDateTime readDateTime(const Json &obj, const char *key);
std::optional<QDateTime> readDateTimeOpt(const Json &obj, const char *key);
// integer: a JSON integer (a float with no fraction is refused), absent/null gives no value.
std::optional<qint64> readInteger(const Json &obj, const char *key);

// Any JSON value into text as the "as text" mode does.
QString asText(const Json &value);

// --- numbers --------------------------------------------------------------------------------
// Shortest round-trip text with ".0" on whole values, exponent form (1e+21, 1e-7) outside [1e-6, 1e21).
QString numberText(double v);
// Two digits after the point, rounded on the exact binary value, halves away from zero.
QString twoDecimals(double v);
// Quantities: round(v * 10000) / 10000 with halves away from zero.
double round4(double v);
// Strict decimal syntax: optional sign, digits, at most one point, at least one digit.
// No blanks, commas, exponents, NaN or infinity.
std::optional<double> parseStrictNumber(const QString &text);
// Amounts compared against a tolerance without binary residue (1000.99 - 1000 passes 0.99).
bool withinTolerance(double a, double b, double tolerance);

// --- time texts -----------------------------------------------------------------------------
// "2024-03-05 14:07:09.120345" (local form) / "2024-03-05T14:07:09.120" (ISO form);
// microseconds are carried in a side value since QDateTime holds milliseconds.
QString localTimeText(const QDateTime &t, int microsOfMilli = 0);
QString isoTimeText(const QDateTime &t, int microsOfMilli = 0);
// Parses either form (and "Z"/offsets, date-only); no value when it does not parse.
std::optional<QDateTime> parseDateTime(const QString &text);
// The current time in the local form, with microseconds.
QString nowLocalText();

// --- URLs -----------------------------------------------------------------------------------
// One path segment: everything but unreserved characters is percent-encoded; "." and ".." too.
QString pathSegment(const QString &value);
// A query value: everything but unreserved characters is percent-encoded ("+" becomes %2B).
QString queryValue(const QString &value);

// --- JSON writer ----------------------------------------------------------------------------
// Compact dump that keeps key order, writes doubles in number text (120.0) and integers bare.
std::string dump(const Json &value);
QByteArray dumpBytes(const Json &value);

} // namespace wire
