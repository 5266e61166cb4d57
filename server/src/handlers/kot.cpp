// Kitchen order tickets, keyed by the KOT id they share with their pending bill.

#include "handlers/handlers.h"

#include "store/kot_store.h"

namespace vserver {

namespace {

Reply noKotId(Context &) { throw HttpError(404, "Resource not found. Invalid: _id"); }

Reply createKot(Context &ctx)
{
    const auto &body = ctx.body();
    const auto kotId = optionalText(body, "kotId");
    if (!kotId || kotId->empty())
        throw HttpError(400, "A KOT needs its \"kotId\"");
    const auto items = kot_store::readItems(body);
    if (!kot_store::insert(ctx, *kotId, items))
        throw HttpError(409, "A KOT with this id already exists");
    Reply r = ok(Json{{"success", true}, {"kot", *kot_store::byKot(ctx, *kotId)}});
    r.status = 201;
    return r;
}

Reply appendKot(Context &ctx)
{
    const auto &kotId = ctx.param("kotId");
    const auto items = kot_store::readItems(ctx.body());
    if (!kot_store::append(ctx, kotId, items))
        throw HttpError(404, "KOT not found");
    return ok(Json{{"success", true}, {"kot", *kot_store::byKot(ctx, kotId)}});
}

Reply getKot(Context &ctx)
{
    const auto kot = kot_store::byKot(ctx, ctx.param("kotId"));
    if (!kot)
        throw HttpError(404, "KOT not found");
    return ok(Json{{"success", true}, {"kot", *kot}});
}

} // namespace

void registerKotRoutes(Router &router)
{
    router.post("/kot/new", createKot);
    router.put("/kot/:kotId", appendKot);
    router.get("/kot/:kotId", getKot);
    router.put("/kot/", noKotId);
    router.get("/kot/", noKotId);
}

} // namespace vserver
