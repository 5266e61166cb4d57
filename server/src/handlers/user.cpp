// The signed-in shop and its password.

#include "handlers/handlers.h"

#include "core/crypto.h"

namespace vserver {

namespace {

std::size_t characters(const std::string &text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

Reply me(Context &ctx)
{
    const auto user = user_store::byId(ctx.db, ctx.owner());
    if (!user)
        throw HttpError(401, "Please sign in");
    return ok(Json{{"success", true}, {"user", userJson(*user, ctx)}});
}

Reply updatePassword(Context &ctx)
{
    const auto &body = ctx.body();
    const auto oldPassword = requireText(body, "oldPassword");
    const auto newPassword = requireText(body, "newPassword");
    const auto confirmation = requireText(body, "confirmPassword");
    if (newPassword != confirmation)
        throw HttpError(400, "New password and confirmation do not match");
    if (characters(newPassword) < 8)
        throw HttpError(400, "Password must have at least 8 characters");
    const auto stored = user_store::passwordHash(ctx.db, ctx.owner());
    if (!crypto::verifySecret(stored, oldPassword))
        throw HttpError(403, "Old password is incorrect");
    const auto hash = crypto::hashSecret(newPassword);
    ctx.write([&](Connection &db) {
        if (user_store::passwordHash(db, ctx.owner()) != stored)
            throw HttpError(409, "The password was changed meanwhile. Please try again.");
        user_store::setPasswordHash(db, ctx.owner(), hash, ctx.now());
    });
    return ok(Json{{"success", true}, {"message", "Password updated"}});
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

void registerUserRoutes(Router &router)
{
    router.get("/me", me);
    router.put("/password/update", updatePassword, Access::SignedIn, Work::ReadThenWrite);
}

} // namespace vserver
