#include "store/kot_store.h"

#include "core/ids.h"

namespace vserver::kot_store {

Json readItems(const Json &body)
{
    const auto it = body.find("item");
    if (it == body.end() || !it->is_array())
        throw HttpError(400, "\"item\" must be a list");
    for (const auto &item : *it) {
        if (!item.is_object())
            throw HttpError(400, "Each KOT item must be an object");
        const auto quantity = item.find("quantity");
        if (quantity == item.end() || !quantity->is_number())
            throw HttpError(400, "The \"quantity\" of a KOT item must be a number");
        // signed: a decrease travels as a negative change
        checkedNumber(quantity->get<double>(), "The \"quantity\" of a KOT item");
        // every till reads the KOT back, so its times must read
        if (!storedTimeText(item, "createdAt", "The \"createdAt\" of a KOT item"))
            throw HttpError(400, "A KOT item needs its \"createdAt\"");
    }
    return *it;
}

bool insert(Context &ctx, const std::string &kotId, const Json &items)
{
    if (byKot(ctx, kotId))
        return false;
    const auto now = ctx.now();
    ctx.db.run(
        "INSERT INTO kots (id, owner, kot_id, items, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
        newRecordId(now), ctx.owner(), kotId, items.dump(), now, now);
    return true;
}

bool append(Context &ctx, const std::string &kotId, const Json &items)
{
    auto s = ctx.db.query("SELECT items FROM kots WHERE owner = ? AND kot_id = ?", ctx.owner(), kotId);
    if (!s.step())
        return false;
    Json stored = parseBounded(s.text(0));
    if (!stored.is_array())
        stored = Json::array();
    for (const auto &item : items)
        stored.push_back(item);
    ctx.db.run(
        "UPDATE kots SET items = ?, updated_at = ?, revision = revision + 1 WHERE owner = ? AND kot_id = ?",
        stored.dump(), ctx.now(), ctx.owner(), kotId);
    return true;
}

std::optional<Json> byKot(Context &ctx, const std::string &kotId)
{
    auto s = ctx.db.query("SELECT id, kot_id, items, created_at, updated_at, revision FROM kots "
                          "WHERE owner = ? AND kot_id = ?",
                          ctx.owner(), kotId);
    if (!s.step())
        return std::nullopt;
    Json items = parseBounded(s.text(2));
    Json kot = Json::object();
    kot["_id"] = s.text(0);
    kot["kotId"] = s.text(1);
    kot["item"] = items.is_array() ? std::move(items) : Json::array();
    kot["user"] = ctx.owner();
    kot["createdAt"] = ctx.timeText(s.integer(3));
    kot["updatedAt"] = ctx.timeText(s.integer(4));
    kot["__v"] = s.integer(5);
    return kot;
}

} // namespace vserver::kot_store
