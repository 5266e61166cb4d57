// Reports: the shop's documents of one kind created within a range, its whole stock, and the server's date.

#include "handlers/handlers.h"

#include "core/date_time.h"
#include "store/expense_store.h"
#include "store/order_store.h"
#include "store/product_store.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The shop's expenses whose date (the local time the till sent) falls in the range, oldest first; one without
// a readable date counts at the time it was stored.
Json expensesBetween(Context &ctx, std::int64_t from, std::int64_t to)
{
    auto s = ctx.db.query(std::string("SELECT ") + kExpenseColumns + " FROM expenses WHERE owner = ?",
                          ctx.owner());
    std::vector<std::pair<std::int64_t, Json>> found;
    while (s.step()) {
        std::optional<std::int64_t> at;
        if (!s.isNull(6))
            at = instantOf(s.text(6), ctx.env.zone);
        const std::int64_t when = at ? *at : s.integer(7);
        if (when >= from && when <= to)
            found.emplace_back(when, expenseJson(s, ctx));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Json list = Json::array();
    for (auto &entry : found)
        list.push_back(std::move(entry.second));
    return list;
}

Reply report(Context &ctx)
{
    const auto type = ctx.query("type").value_or("");
    if (type == "report")
        return ok(Json{{"success", true}, {"inventories", product_store::all(ctx)}});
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
        return ok(Json{{"success", true}, {"expense", expensesBetween(ctx, from, to)}});
    return ok(
        Json{{"success", true}, {found->listKey, order_store::createdBetween(ctx, found->kind, from, to)}});
}

Reply currentDate(Context &ctx) { return ok(Json{{"success", true}, {"date", ctx.timeText(ctx.now())}}); }

} // namespace

void registerReportRoutes(Router &router)
{
    router.get("/report", report);
    router.get("/current-date", currentDate);
}

} // namespace vserver
