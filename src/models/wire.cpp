#include "models/wire.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

DateTime DateTime::now()
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return DateTime(QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime), int(micros - millis * 1000));
}

namespace wire {

namespace {

[[noreturn]] void fail(const char *key, const char *expected)
{
    throw ReadError(std::string("\"") + key + "\": expected " + expected);
}

QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads `count` digits at `pos`; false when they are not all digits.
bool takeDigits(const QString &s, qsizetype &pos, int count, int &out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (!isDigit(c))
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    pos += count;
    out = v;
    return true;
}

// Sign, digits with at most one point and at least one digit, then an optional exponent.
std::optional<double> parseDecimal(const QString &text, bool allowExponent)
{
    const QByteArray bytes = text.toLatin1();
    if (text.size() != bytes.size() || bytes.isEmpty())
        return std::nullopt;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char *start = p;
    int digits = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9')
            ++digits;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return std::nullopt;
    if (p < end && allowExponent && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        const char *expDigits = q;
        while (q < end && *q >= '0' && *q <= '9')
            ++q;
        if (q == expDigits)
            return std::nullopt;
        p = q;
    }
    if (p != end)
        return std::nullopt;
    // from_chars takes no leading '+' and no leading '+' in the exponent is fine.
    std::string body(start, end);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

QString timeText(const QDateTime &t, int microsOfMilli, QChar separator)
{
    const bool utc = t.timeSpec() == Qt::UTC;
    const QDateTime at = utc ? t : t.toLocalTime();
    const QDate d = at.date();
    const QTime tm = at.time();
    QString s = QStringLiteral("%1-%2-%3%4%5:%6:%7.%8")
                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                    .arg(separator)
                    .arg(tm.hour(), 2, 10, QLatin1Char('0'))
                    .arg(tm.minute(), 2, 10, QLatin1Char('0'))
                    .arg(tm.second(), 2, 10, QLatin1Char('0'))
                    .arg(tm.msec(), 3, 10, QLatin1Char('0'));
    if (microsOfMilli > 0 && microsOfMilli < 1000)
        s += QStringLiteral("%1").arg(microsOfMilli, 3, 10, QLatin1Char('0'));
    if (utc)
        s += u'Z';
    return s;
}

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
           || c == '.' || c == '~';
}

QString percentEncode(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (unreserved(c)) {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return QString::fromLatin1(out);
}

void dumpString(const std::string &s, std::string &out)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void dumpValue(const Json &v, std::string &out)
{
    switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; break;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
    case Json::value_t::number_float: {
        const double d = v.get<double>();
        // JSON has no NaN or infinity.
        out += std::isfinite(d) ? numberText(d).toStdString() : std::string("null");
        break;
    }
    case Json::value_t::string: dumpString(v.get_ref<const std::string &>(), out); break;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &e : v) {
            if (!first)
                out += ',';
            first = false;
            dumpValue(e, out);
        }
        out += ']';
        break;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            dumpString(it.key(), out);
            out += ':';
            dumpValue(it.value(), out);
        }
        out += '}';
        break;
    }
    case Json::value_t::binary: throw std::invalid_argument("binary values have no JSON text");
    }
}

} // namespace

// --- reading modes ----------------------------------------------------------------------------

void requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw ReadError(std::string(what) + ": expected an object");
}

const Json *field(const Json &obj, const char *key)
{
    if (!obj.is_object())
        throw ReadError(std::string("reading \"") + key + "\": expected an object");
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> readText(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a text");
    return fromStd(v->get_ref<const std::string &>());
}

QString asText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return QStringLiteral("null");
    case Json::value_t::string: return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: return numberText(value.get<double>());
    default: return fromStd(dump(value));
    }
}

QString readAsText(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    return v ? asText(*v) : QStringLiteral("null");
}

std::optional<double> readNumberOpt(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        fail(key, "a number");
    return v->get<double>();
}

double readNumber(const Json &obj, const char *key, double absentDefault)
{
    return readNumberOpt(obj, key).value_or(absentDefault);
}

double readNumberRequired(const Json &obj, const char *key)
{
    const auto v = readNumberOpt(obj, key);
    if (!v)
        fail(key, "a number");
    return *v;
}

double readParsedNumber(const Json &obj, const char *key, std::optional<double> absentDefault)
{
    const Json *v = field(obj, key);
    if (!v) {
        if (!absentDefault)
            fail(key, "a number");
        return *absentDefault;
    }
    if (v->is_number())
        return v->get<double>();
    const auto parsed = parseNumber(asText(*v));
    if (!parsed)
        fail(key, "a number text");
    return *parsed;
}

std::optional<bool> readFlagOpt(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "true or false");
    return v->get<bool>();
}

bool readFlag(const Json &obj, const char *key, bool absentDefault)
{
    return readFlagOpt(obj, key).value_or(absentDefault);
}

std::optional<DateTime> readDateTimeOpt(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a date-time text");
    const auto t = parseDateTime(fromStd(v->get_ref<const std::string &>()));
    if (!t)
        fail(key, "a date-time text");
    return t;
}

DateTime readDateTime(const Json &obj, const char *key)
{
    const auto t = readDateTimeOpt(obj, key);
    if (!t)
        fail(key, "a date-time text");
    return *t;
}

std::optional<qint64> readInteger(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer() && !v->is_number_unsigned())
        return v->get<qint64>();
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return qint64(v->get<std::uint64_t>());
    fail(key, "an integer");
}

std::optional<QDate> readDatePrefix(const Json &obj, const char *key)
{
    const Json *v = field(obj, key);
    if (!v)
        return std::nullopt;
    const QString s = asText(*v);
    if (s.size() < 10)
        fail(key, "a date text");
    const auto t = parseDateTime(s.left(10));
    if (!t)
        fail(key, "a date text");
    return t->date();
}

// --- writing values -----------------------------------------------------------------------------

Json text(const QString &value) { return value.toStdString(); }

Json text(const char *value) { return text(QString::fromUtf8(value)); }

Json text(const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(nullptr); }

Json number(const std::optional<double> &value) { return value ? Json(*value) : Json(nullptr); }

Json flag(const std::optional<bool> &value) { return value ? Json(*value) : Json(nullptr); }

// --- numbers ------------------------------------------------------------------------------------

QString numberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const bool negative = std::signbit(v);
    const double a = std::fabs(v);
    if (a == 0)
        return negative ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits and their decimal exponent: d.ddd x 10^exp.
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific);
    const std::string sci(buf.data(), res.ptr);
    const auto e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exp = std::stoi(sci.substr(e + 1));

    std::string out = negative ? "-" : "";
    if (a >= 1e21 || a < 1e-6) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exp >= 0 ? '+' : '-';
        out += std::to_string(std::abs(exp));
    } else if (exp >= 0) {
        const std::size_t intLen = std::size_t(exp) + 1;
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    } else {
        out += "0." + std::string(std::size_t(-exp - 1), '0') + digits;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString fixedDecimals(double v, int places)
{
    // A value that lies exactly halfway between two texts is a whole number of halves of the last place,
    // which in binary means |v| * 2^(places + 1) is an odd integer. Any other value is rounded the same by
    // the library's exact fixed printer and by the digit walk below; only a tie needs the walk, which rounds
    // it up where the printer would round it to even.
    const double halves = std::ldexp(std::fabs(v), places + 1);
    if (std::isfinite(v) && places >= 0 && places <= 20 && std::fmod(halves, 2.0) != 1.0) {
        std::array<char, 400> out{};
        char *at = out.data();
        const auto res = std::to_chars(at + 1, out.data() + out.size(), std::fabs(v),
                                       std::chars_format::fixed, places);
        if (res.ec == std::errc()) {
            const bool zero = std::all_of(at + 1, res.ptr, [](char c) { return c == '0' || c == '.'; });
            if (v < 0 && !zero)
                *at = '-';
            else
                ++at;
            return QString::fromLatin1(at, qsizetype(res.ptr - at));
        }
    }
    // Every double's exact decimal expansion has at most 1074 fraction digits, so this is exact
    // and the rounding below sees the true stored value (2.675 is 2.67499999...).
    static thread_local std::array<char, 1500> buf;
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                   std::chars_format::fixed, 1074);
    const std::string exact(buf.data(), res.ptr);
    const auto point = exact.find('.');
    const auto n = std::size_t(places);
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, n);
    if (exact[point + 1 + n] >= '5') {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9')
            digits[std::size_t(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[std::size_t(i)];
    }
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    std::string out = (v < 0 && !zero) ? "-" : "";
    out += digits.substr(0, digits.size() - n) + "." + digits.substr(digits.size() - n);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString twoDecimals(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return fixedDecimals(v, 2);
}

double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

double round2(double v)
{
    if (!std::isfinite(v))
        return v;
    const double rounded = parseDecimal(fixedDecimals(v, 2), false).value_or(v);
    return rounded == 0 ? 0.0 : rounded; // no "-0.0" for a residue below zero
}

QString moneyNumberText(double v) { return numberText(round2(v)); }

QString quantityNumberText(double v)
{
    const double rounded = std::isfinite(v) ? round4(v) : v;
    return numberText(rounded == 0 ? 0.0 : rounded);
}

std::optional<double> parseStrictNumber(const QString &text) { return parseDecimal(text, false); }

std::optional<double> parseNumber(const QString &text) { return parseDecimal(text, true); }

double numberOrZero(const QString &text) { return parseNumber(text).value_or(0.0); }

bool withinTolerance(double a, double b, double tolerance)
{
    // Room for the residue of binary arithmetic on amounts, scaled to their size.
    const double slack = 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= tolerance + slack;
}

bool atMost(double value, double limit) { return value <= limit || withinTolerance(value, limit, 0); }

// --- time texts ---------------------------------------------------------------------------------

namespace {

// With TZ unset, the C library looks at the zone file again on every local-time conversion (a stat of it per
// value, eight times the conversion itself): a report's thousands of times would each pay it. Naming the
// default file pins the same zone, read once. Done as the library loads, before any thread can read TZ.
[[maybe_unused]] const bool zoneFilePinned = [] {
    if (std::getenv("TZ") || access("/etc/localtime", R_OK) != 0)
        return false;
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
    return true;
}();

} // namespace

QString localTimeText(const QDateTime &t, int microsOfMilli) { return timeText(t, microsOfMilli, u' '); }

QString localTimeText(const DateTime &t) { return timeText(t, t.microsOfMilli, u' '); }

QString isoTimeText(const QDateTime &t, int microsOfMilli) { return timeText(t, microsOfMilli, u'T'); }

QString isoTimeText(const DateTime &t) { return timeText(t, t.microsOfMilli, u'T'); }

std::optional<DateTime> parseDateTime(const QString &s)
{
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0;
    if (!takeDigits(s, pos, 4, year) || pos >= s.size() || s[pos++] != u'-' || !takeDigits(s, pos, 2, month)
        || pos >= s.size() || s[pos++] != u'-' || !takeDigits(s, pos, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (pos == s.size())
        return DateTime(QDateTime(date, QTime(0, 0), Qt::LocalTime));

    if (s[pos] != u'T' && s[pos] != u' ')
        return std::nullopt;
    ++pos;
    int hour = 0, minute = 0, second = 0, micros = 0;
    if (!takeDigits(s, pos, 2, hour) || pos >= s.size() || s[pos++] != u':' || !takeDigits(s, pos, 2, minute))
        return std::nullopt;
    if (pos < s.size() && s[pos] == u':') {
        ++pos;
        if (!takeDigits(s, pos, 2, second))
            return std::nullopt;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            int count = 0;
            while (pos < s.size() && isDigit(s[pos])) {
                if (count < 6)
                    micros = micros * 10 + (s[pos].unicode() - u'0');
                ++count;
                ++pos;
            }
            if (count == 0)
                return std::nullopt;
            for (int i = count; i < 6; ++i)
                micros *= 10;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, micros / 1000);

    if (pos < s.size() && s[pos] == u' ')
        ++pos; // a blank may stand before the zone
    if (pos == s.size()) {
        if (s.endsWith(u' '))
            return std::nullopt;
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return DateTime(local, micros % 1000);
    }
    int offsetSecs = 0;
    if (s[pos] == u'Z' || s[pos] == u'z') {
        ++pos;
    } else if (s[pos] == u'+' || s[pos] == u'-') {
        const int sign = s[pos] == u'-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!takeDigits(s, pos, 2, oh))
            return std::nullopt;
        const bool colon = pos < s.size() && s[pos] == u':';
        if (colon)
            ++pos;
        if ((colon || pos < s.size()) && !takeDigits(s, pos, 2, om))
            return std::nullopt;
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSecs = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    return DateTime(QDateTime(date, time, Qt::UTC).addSecs(-offsetSecs), micros % 1000);
}

QString nowLocalText() { return localTimeText(DateTime::now()); }

// --- URLs ---------------------------------------------------------------------------------------

QString pathSegment(const QString &value)
{
    // A value of "." or ".." must never climb the path.
    if (value == u".")
        return QStringLiteral("%2E");
    if (value == u"..")
        return QStringLiteral("%2E%2E");
    return percentEncode(value);
}

QString queryValue(const QString &value) { return percentEncode(value); }

// --- JSON writer --------------------------------------------------------------------------------

std::string dump(const Json &value)
{
    std::string out;
    dumpValue(value, out);
    return out;
}

QByteArray dumpBytes(const Json &value) { return QByteArray::fromStdString(dump(value)); }

} // namespace wire
