#include "store/ledger_store.h"

#include "core/date_time.h"
#include "core/ids.h"
#include "store/order_store.h"
#include "store/party_store.h"

#include <algorithm>
#include <vector>

namespace vserver {

namespace {

const char *sideName(LedgerSide side) { return side == LedgerSide::Purchase ? "purchase" : "sale"; }

// The shop's order with this id, whatever its kind: such an id is never a manual entry.
void refuseOrders(Context &ctx, const std::string &id)
{
    if (ctx.db.query("SELECT 1 FROM orders WHERE id = ? AND owner = ?", id, ctx.owner()).step())
        throw HttpError(400, "Only a manual ledger entry can be changed or deleted here; a sale or purchase "
                             "keeps its invoice number");
}

void requireEntry(Context &ctx, LedgerSide side, const std::string &id)
{
    refuseOrders(ctx, id);
    if (!ctx.db
             .query("SELECT 1 FROM ledger_entries WHERE id = ? AND owner = ? AND side = ?", id, ctx.owner(),
                    sideName(side))
             .step())
        throw HttpError(404, "Ledger entry not found");
}

void requireParty(Context &ctx, const std::string &partyId)
{
    if (!partyJson(ctx, partyId, false))
        throw HttpError(404, "Party not found");
}

constexpr const char *kColumns = "id, party, mode, amount, entered_at, created_at, updated_at, revision";

Json rowJson(const Statement &s, const Context &ctx)
{
    Json e = Json::object();
    e["_id"] = s.text(0);
    e["party"] = s.text(1);
    e["orderItems"] = Json::array();
    e["modeOfPayment"] = Json::array({Json{{"mode", s.text(2)}, {"amount", s.real(3)}}});
    e["total"] = s.real(3);
    e["createdAt"] = s.text(4);
    e["updatedAt"] = ctx.timeText(s.integer(6));
    e["__v"] = s.integer(7);
    return e;
}

} // namespace

double readLedgerAmount(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number())
        throw HttpError(400, std::string("\"") + key + "\" must be a number");
    return checkedNumber(it->get<double>(), std::string("\"") + key + "\"", Sign::AboveZero);
}

LedgerEntryFields readLedgerEntry(const Context &ctx, const Json &body)
{
    LedgerEntryFields f;
    f.mode = optionalText(body, "modeOfPayment").value_or("");
    if (f.mode != "Settle" && f.mode != "Credit")
        throw HttpError(400, "\"modeOfPayment\" must be \"Settle\" or \"Credit\"");
    // the till sends the amount twice, as "amount" and "total"
    const bool hasAmount = body.contains("amount") && !body["amount"].is_null();
    f.amount = readLedgerAmount(body, hasAmount ? "amount" : "total");
    if (hasAmount && body.contains("total") && !body["total"].is_null()
        && readLedgerAmount(body, "total") != f.amount)
        throw HttpError(400, "\"amount\" and \"total\" must be the same");
    const auto at = optionalText(body, "createdAt");
    if (at && !storedDateTime(*at))
        throw HttpError(400, "\"createdAt\" must be a date and time (YYYY-MM-DDTHH:MM:SS)");
    f.enteredAt = at ? *at : ctx.timeText(ctx.now());
    return f;
}

namespace ledger_store {

std::string insert(Context &ctx, LedgerSide side, const std::string &partyId, const LedgerEntryFields &f)
{
    requireParty(ctx, partyId);
    const auto now = ctx.now();
    const auto id = newRecordId(now);
    ctx.db.run("INSERT INTO ledger_entries (id, owner, party, side, mode, amount, entered_at, created_at, "
               "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               id, ctx.owner(), partyId, sideName(side), f.mode, f.amount, f.enteredAt, now, now);
    return id;
}

void changeAmount(Context &ctx, LedgerSide side, const std::string &entryId, double amount)
{
    requireEntry(ctx, side, entryId);
    ctx.db.run("UPDATE ledger_entries SET amount = ?, updated_at = ?, revision = revision + 1 "
               "WHERE id = ? AND owner = ?",
               amount, ctx.now(), entryId, ctx.owner());
}

void remove(Context &ctx, LedgerSide side, const std::string &entryId)
{
    requireEntry(ctx, side, entryId);
    ctx.db.run("DELETE FROM ledger_entries WHERE id = ? AND owner = ?", entryId, ctx.owner());
}

Json entryJson(Context &ctx, const std::string &entryId)
{
    auto s = ctx.db.query(std::string("SELECT ") + kColumns
                              + " FROM ledger_entries WHERE id = ? AND owner = ?",
                          entryId, ctx.owner());
    if (!s.step())
        throw HttpError(404, "Ledger entry not found");
    return rowJson(s, ctx);
}

Json history(Context &ctx, LedgerSide side, const std::string &partyId)
{
    requireParty(ctx, partyId);
    struct Dated {
        std::int64_t at;
        Json entry;
    };
    std::vector<Dated> all;
    auto orders = ctx.db.query("SELECT o.id, o.created_at FROM orders o WHERE o.owner = ? AND o.party = ? "
                               "AND o.kind = ? AND EXISTS (SELECT 1 FROM json_each(o.payments) e "
                               "WHERE json_extract(e.value, '$.mode') = 'Credit') ORDER BY o.seq",
                               ctx.owner(), partyId, sideName(side));
    std::vector<std::pair<std::string, std::int64_t>> orderIds;
    while (orders.step())
        orderIds.emplace_back(orders.text(0), orders.integer(1));
    for (const auto &[id, at] : orderIds)
        all.push_back({at, order_store::orderJson(ctx, id)});
    auto manual = ctx.db.query(
        std::string("SELECT ") + kColumns
            + " FROM ledger_entries WHERE owner = ? AND party = ? AND side = ? ORDER BY seq",
        ctx.owner(), partyId, sideName(side));
    while (manual.step())
        all.push_back({manual.integer(5), rowJson(manual, ctx)});
    std::stable_sort(all.begin(), all.end(), [](const Dated &a, const Dated &b) { return a.at < b.at; });
    Json list = Json::array();
    for (auto &d : all)
        list.push_back(std::move(d.entry));
    return list;
}

} // namespace ledger_store
} // namespace vserver
