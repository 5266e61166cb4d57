// Sign-in and session renewal.

#include "handlers/handlers.h"

#include "core/crypto.h"
#include "server.h"
#include "store/session_store.h"
#include "store/throttle_store.h"

namespace vserver {

namespace {

constexpr int kLoginLimit = 10;                       // failures allowed per account and per address ...
constexpr std::int64_t kLoginWindow = 15 * 60 * 1000;  // ... within this window

Reply issueToken(Context &ctx, const std::string &owner, Json reply)
{
    const auto token = crypto::newToken();
    const auto now = ctx.now();
    const std::int64_t lifetime = static_cast<std::int64_t>(ctx.env.config.tokenLifetimeHours) * 3600 * 1000;
    session_store::create(ctx.db, crypto::tokenDigest(token), owner, now, now + lifetime);
    reply["token"] = token;
    Reply r = ok(std::move(reply));
    r.headers.emplace_back("Set-Cookie", "token=" + token + "; Path=/; HttpOnly; Max-Age=" +
                                             std::to_string(lifetime / 1000));
    return r;
}

Reply login(Context &ctx)
{
    const auto &body = ctx.body();
    const auto email = requireText(body, "email");
    const auto password = requireText(body, "password");
    const auto now = ctx.now();
    const auto accountKey = user_store::emailKey(email);
    const auto address = ctx.clientAddress();

    throttle_store::purgeBefore(ctx.db, "login", now - kLoginWindow);
    if (throttle_store::countSince(ctx.db, "login", "account:" + accountKey, now - kLoginWindow) >= kLoginLimit ||
        throttle_store::countSince(ctx.db, "login", "address:" + address, now - kLoginWindow) >= kLoginLimit)
        return failure(429, "Too many failed sign-in attempts. Please try again later.");

    const auto user = user_store::byEmail(ctx.db, email);
    if (!user || !crypto::verifySecret(user_store::passwordHash(ctx.db, user->id), password)) {
        throttle_store::record(ctx.db, "login", "account:" + accountKey, now);
        throttle_store::record(ctx.db, "login", "address:" + address, now);
        return failure(401, "Invalid email or password");
    }
    session_store::purgeExpired(ctx.db, now);
    Json reply{{"success", true}};
    reply["token"] = nullptr;  // keeps "token" ahead of "user"
    reply["user"] = userJson(*user, ctx);
    return issueToken(ctx, user->id, std::move(reply));
}

// A fresh token; the one that asked stays valid until its own expiry.
Reply getToken(Context &ctx) { return issueToken(ctx, ctx.owner(), Json{{"success", true}}); }

} // namespace

void authenticate(Context &ctx)
{
    const auto token = ctx.cookie("token");
    if (!token || token->empty())
        throw HttpError(401, "Please sign in");
    const auto digest = crypto::tokenDigest(*token);
    const auto owner = session_store::owner(ctx.db, digest, ctx.now());
    if (!owner)
        throw HttpError(401, "Your session has expired. Please sign in again.");
    ctx.setOwner(*owner, digest);
}

void registerAuthRoutes(Router &router)
{
    router.post("/login", login, Access::Public);
    router.get("/get-token", getToken);
}

} // namespace vserver
