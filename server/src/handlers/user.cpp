// The signed-in shop (its password: password.cpp).

#include "handlers/handlers.h"

#include "core/crypto.h"

namespace vserver {

namespace {

Reply me(Context &ctx)
{
    const auto user = user_store::byId(ctx.db, ctx.owner());
    if (!user)
        throw HttpError(401, "Please sign in");
    return ok(Json{{"success", true}, {"user", userJson(*user, ctx)}});
}

Json optionalJson(const std::optional<std::string> &v) { return v ? Json(*v) : Json(nullptr); }

} // namespace

Json userJson(const UserRecord &u, const Context &ctx)
{
    Json j;
    j["_id"] = u.id;
    j["email"] = u.email;
    j["businessName"] = u.businessName;
    j["address"] = u.address;
    j["phoneNumber"] = u.phone ? Json(*u.phone) : Json(nullptr);
    j["GstIN"] = optionalJson(u.gstin);
    j["dlNum"] = optionalJson(u.dlNumber);
    j["taxFile"] = optionalJson(u.taxFile);
    j["createdAt"] = ctx.timeText(u.createdAt);
    j["updatedAt"] = ctx.timeText(u.updatedAt);
    j["__v"] = u.revision;
    return j;
}

void registerUserRoutes(Router &router) { router.get("/me", me); }

} // namespace vserver
