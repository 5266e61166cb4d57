// The shop's online orders: the list, and accepting or rejecting the shop's pending lines of one order.

#include "handlers/handlers.h"

#include "store/online_order_store.h"

namespace vserver {

namespace {

Json text(const std::optional<std::string> &value) { return value ? Json(*value) : Json(nullptr); }

Json orderJson(const OnlineOrderRecord &order, const Context &ctx)
{
    Json out = Json::object();
    if (order.address) {
        // Stored as checked on the way in; a row that no longer parses is left out rather than breaking the list.
        Json address = Json::parse(*order.address, nullptr, false);
        if (address.is_object())
            out["addresses"] = std::move(address);
    }
    out["_id"] = order.id;
    Json items = Json::array();
    for (const auto &line : order.lines)
        items.push_back(Json{{"productId", text(line.productId)},
                             {"productName", line.productName},
                             {"productPrice", line.productPrice},
                             {"productImage", text(line.productImage)},
                             {"quantity", line.quantity},
                             {"status", line.status},
                             {"sellerId", line.seller},
                             {"sellerName", text(line.sellerName)},
                             {"_id", line.id}});
    out["items"] = std::move(items);
    out["consumer"] = text(order.consumer);
    out["createdAt"] = ctx.timeText(order.createdAt);
    out["__v"] = order.revision;
    return out;
}

Reply orderList(Context &ctx)
{
    Json list = Json::array();
    for (const auto &order : online_order_store::forSeller(ctx.db, ctx.owner()))
        list.push_back(orderJson(order, ctx));
    return ok(std::move(list));
}

Reply settle(Context &ctx, const std::string &to)
{
    const auto &id = ctx.param("id");
    const auto count = online_order_store::countLines(ctx.db, ctx.owner(), id, "pending");
    if (count.lines == 0)
        throw HttpError(404, "Order not found");
    if (count.inStatus == 0)
        throw HttpError(409, "This order has nothing pending");
    online_order_store::moveLines(ctx.db, ctx.owner(), id, "pending", to, ctx.now());
    return orderList(ctx);
}

Reply acceptAll(Context &ctx) { return settle(ctx, "confirmed"); }
Reply rejectAll(Context &ctx) { return settle(ctx, "rejected"); }

} // namespace

void registerOnlineOrderRoutes(Router &router)
{
    router.get("/myorders", orderList);
    router.get("/myorders/acceptall/:id", acceptAll, Access::SignedIn, Work::Write);
    router.get("/myorders/rejectall/:id", rejectAll, Access::SignedIn, Work::Write);
}

} // namespace vserver
