// Reports: the shop's documents of one kind created within a range, its whole stock, and the server's date.

#include "handlers/handlers.h"

#include "store/report_store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vserver {

namespace {

struct ReportKind {
    const char *type; // the "type" parameter
    OrderKind kind;
    const char *listKey; // the key of the list in the reply
};

constexpr ReportKind kOrderReports[] = {
    {"sale", OrderKind::Sale, "sales"},
    {"purchase", OrderKind::Purchase, "purchase"},
    {"estimate", OrderKind::Estimate, "estimates"},
    {"saleReturn", OrderKind::SaleReturn, "sales"},
};

bool digits(const std::string &t, std::size_t at, std::size_t count, int &out)
{
    if (at + count > t.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        out = out * 10 + (t[i] - '0');
    }
    return true;
}

// "2024-03-04T18:30:00.000Z", "2024-03-05T23:59:59.000", a blank for the "T", a numeric offset, or a date
// alone. A time with "Z" or an offset is an instant; one without is the server's wall-clock time. Answers
// milliseconds since the epoch, UTC, or nothing when the text names no real time.
std::optional<std::int64_t> instantOf(const std::string &t, const TimeZone &zone)
{
    int year, month, day, hour = 0, minute = 0, second = 0, millis = 0;
    if (!digits(t, 0, 4, year) || t.size() < 10 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-'
        || !digits(t, 8, 2, day))
        return std::nullopt;
    std::size_t i = 10;
    if (i < t.size() && (t[i] == 'T' || t[i] == ' ')) {
        if (!digits(t, i + 1, 2, hour) || i + 3 >= t.size() || t[i + 3] != ':'
            || !digits(t, i + 4, 2, minute))
            return std::nullopt;
        i += 6;
        if (i < t.size() && t[i] == ':') {
            if (!digits(t, i + 1, 2, second))
                return std::nullopt;
            i += 3;
            if (i < t.size() && t[i] == '.') {
                std::size_t n = 0;
                int scale = 100;
                for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++n) {
                    millis += (t[i] - '0') * scale;
                    scale /= 10;
                }
                if (n == 0 || n > 9)
                    return std::nullopt;
            }
        }
    }
    std::optional<int> offset; // seconds east of UTC
    if (i < t.size() && t[i] == 'Z') {
        offset = 0;
        ++i;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        int oh, om = 0;
        const int sign = t[i] == '-' ? -1 : 1;
        if (!digits(t, i + 1, 2, oh))
            return std::nullopt;
        i += 3;
        if (i < t.size() && t[i] == ':')
            ++i;
        if (i < t.size()) {
            if (!digits(t, i, 2, om))
                return std::nullopt;
            i += 2;
        }
        offset = sign * (oh * 3600 + om * 60);
    }
    if (i != t.size())
        return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap)
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t wall = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600
                              + minute * 60 + second;
    std::int64_t utc;
    if (offset) {
        utc = wall - *offset;
    } else {
        // the offset in force at the wall-clock time, found from a first guess
        utc = wall - zone.offsetAt(wall);
        utc = wall - zone.offsetAt(utc);
    }
    return utc * 1000 + millis;
}

std::int64_t requireInstant(Context &ctx, const char *name)
{
    const auto text = ctx.query(name);
    if (!text || text->empty())
        throw HttpError(400, std::string("\"") + name + "\" is required");
    const auto instant = instantOf(*text, ctx.env.zone);
    if (!instant)
        throw HttpError(400, std::string("\"") + name + "\" must be a date and time");
    return *instant;
}

Reply report(Context &ctx)
{
    const auto type = ctx.query("type").value_or("");
    if (type == "report")
        return okText(report_store::stock(ctx));
    const ReportKind *found = nullptr;
    for (const auto &k : kOrderReports)
        if (type == k.type)
            found = &k;
    if (!found && type != "expense")
        throw HttpError(400, "Unknown report type; use sale, purchase, expense, estimate or saleReturn");
    const auto from = requireInstant(ctx, "start_date");
    // the end names the last second of the range: every time within that second is in it
    const auto endSecond = requireInstant(ctx, "end_date");
    const auto to = endSecond - endSecond % 1000 + 999;
    if (!found)
        return okText(report_store::expenses(
            ctx, from, to, [&ctx](const std::string &text) { return instantOf(text, ctx.env.zone); }));
    return okText(report_store::orders(ctx, found->kind, found->listKey, from, to));
}

Reply currentDate(Context &ctx) { return ok(Json{{"success", true}, {"date", ctx.timeText(ctx.now())}}); }

} // namespace

void registerReportRoutes(Router &router)
{
    router.get("/report", report);
    router.get("/current-date", currentDate);
}

} // namespace vserver
