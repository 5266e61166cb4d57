#pragma once
// The wire helpers every record reader and writer shares: the six reading modes, number text,
// two decimals, four-decimal rounding, the time texts, path/query encoding and the JSON writer.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

using Json = nlohmann::ordered_json;

// Query parameters in the order given; keys and values are percent-encoded when the URL is built.
using Query = QList<QPair<QString, QString>>;

// Raised by every reader on a missing required value or a value of the wrong type.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A point in time to the microsecond. QDateTime holds milliseconds; the microseconds within the
// millisecond ride alongside, so KOT ids and KOT line times keep all six fraction digits.
class DateTime : public QDateTime {
public:
    DateTime() = default;
    DateTime(const QDateTime &t, int microsOfMilli = 0) : QDateTime(t), microsOfMilli(microsOfMilli) {}

    // The current local time, to the microsecond.
    static DateTime now();

    friend bool operator==(const DateTime &a, const DateTime &b)
    {
        return static_cast<const QDateTime &>(a) == static_cast<const QDateTime &>(b)
               && a.microsOfMilli == b.microsOfMilli;
    }
    friend bool operator!=(const DateTime &a, const DateTime &b) { return !(a == b); }

    int microsOfMilli = 0; // 0..999
};

namespace wire {

// --- reading modes: each takes the object and a key ---------------------------------------
// Every reader throws ReadError naming the key when the value has the wrong type, and when
// `obj` itself is no JSON object.

// The value under key, or nullptr when the key is absent or null.
const Json *field(const Json &obj, const char *key);
// Throws unless `value` is a JSON object; `what` names it in the message.
void requireObject(const Json &value, const char *what);

// text: a string or absent/null (no value); anything else throws.
std::optional<QString> readText(const Json &obj, const char *key);
// as text: anything into text; absent/null gives "null".
QString readAsText(const Json &obj, const char *key);
// number: a JSON number (int or float) or absent/null (the given default).
double readNumber(const Json &obj, const char *key, double absentDefault);
std::optional<double> readNumberOpt(const Json &obj, const char *key);
// number, required: absent/null throws.
double readNumberRequired(const Json &obj, const char *key);
// parsed number: as text, then parsed as a decimal number; absent/null gives the default when
// one is given, otherwise throws; a text that is no number (the text "null" too) throws.
double readParsedNumber(const Json &obj, const char *key, std::optional<double> absentDefault);
// flag: true/false or absent/null (the default).
bool readFlag(const Json &obj, const char *key, bool absentDefault);
std::optional<bool> readFlagOpt(const Json &obj, const char *key);
// date-time: the value's text parsed by parseDateTime; throws when absent (required),
// not a text, or unparsable.
DateTime readDateTime(const Json &obj, const char *key);
std::optional<DateTime> readDateTimeOpt(const Json &obj, const char *key);
// integer: a JSON integer (a float with no fraction is refused), absent/null gives no value.
std::optional<qint64> readInteger(const Json &obj, const char *key);
// A date from the first ten characters of the value's text ("2025-06-30T18:30:00.000Z" is
// 2025-06-30 whatever the time and zone say); absent/null gives no value; fewer than ten
// characters or no date in them throws.
std::optional<QDate> readDatePrefix(const Json &obj, const char *key);

// Any JSON value into text as the "as text" mode does.
QString asText(const Json &value);

// --- writing values -------------------------------------------------------------------------
Json text(const QString &value);
Json text(const char *value);
Json text(const std::optional<QString> &value);  // null without a value
Json number(const std::optional<double> &value); // a double (120.0), null without a value
Json flag(const std::optional<bool> &value);     // null without a value

// --- numbers --------------------------------------------------------------------------------
// Shortest round-trip text with ".0" on whole values, exponent form (1e+21, 1e-7) outside [1e-6, 1e21).
QString numberText(double v);
// Two digits after the point, rounded on the exact binary value, halves away from zero.
QString twoDecimals(double v);
// The same rule for any number of places (finite values only).
QString fixedDecimals(double v, int places);
// Quantities: round(v * 10000) / 10000 with halves away from zero.
double round4(double v);
// Money to the paisa: the double nearest to twoDecimals(v), so 10.1 + 20.2 gives 30.3 exactly as written.
double round2(double v);
// A computed sum or product shown as number text: money rounded to two decimals first (30.3, never
// 30.299999999999997; 500 stays 500.0), quantities to four (3.3, 0.1235). Stored values as the server
// sent them keep numberText.
QString moneyNumberText(double v);
QString quantityNumberText(double v);
// Strict decimal syntax: optional sign, digits, at most one point, at least one digit.
// No blanks, commas, exponents, NaN or infinity.
std::optional<double> parseStrictNumber(const QString &text);
// A number text as the system writes it: the strict syntax plus an optional exponent
// ("1e+21", "1.5e-7"), so every numberText reads back. No blanks, NaN or infinity.
std::optional<double> parseNumber(const QString &text);
// parseNumber, with anything that is no number ("null", "", letters) counted as 0.
double numberOrZero(const QString &text);
// Amounts compared against a tolerance without binary residue (1000.99 - 1000 passes 0.99).
bool withinTolerance(double a, double b, double tolerance);
// value <= limit, a residue above it counted as none (2 - 0.8 - 0.8 leaves room for 0.4).
bool atMost(double value, double limit);

// --- time texts -----------------------------------------------------------------------------
// "2024-03-05 14:07:09.120345" (local form) / "2024-03-05T14:07:09.120" (ISO form): milliseconds
// always, three more digits when the microseconds are not zero, "Z" on a time held in UTC.
QString localTimeText(const QDateTime &t, int microsOfMilli = 0);
QString localTimeText(const DateTime &t);
QString isoTimeText(const QDateTime &t, int microsOfMilli = 0);
QString isoTimeText(const DateTime &t);
// Parses either form: date only, or date and time joined by "T" or a blank (minutes at least,
// seconds and a fraction optional, fraction digits beyond microseconds dropped); a trailing "Z"
// or a numeric offset (+05:30, +0530, +05) gives a time in UTC, otherwise a local time.
// No value when it does not parse or names no real date or time.
std::optional<DateTime> parseDateTime(const QString &text);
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
