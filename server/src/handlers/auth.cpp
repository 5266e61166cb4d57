// Sign-in and session renewal.

#include "handlers/handlers.h"

#include "core/crypto.h"
#include "server.h"
#include "store/session_store.h"
#include "store/throttle_store.h"

namespace vserver {

namespace {

// Wrong passwords are counted per account, so that one mistyping till locks out only its own account; an address
// (every till of an embedded backend is 127.0.0.1) has a much higher ceiling against guessing across accounts.
constexpr int kAccountLimit = 10;
constexpr int kAddressLimit = 100;
constexpr std::int64_t kLoginWindow = 15 * 60 * 1000;

// Writes the new session (on db, in the caller's write transaction) and the reply that carries its token.
Reply issueToken(Context &ctx, Connection &db, const std::string &owner, Json reply)
{
    const auto token = crypto::newToken();
    const auto now = ctx.now();
    const std::int64_t lifetime = static_cast<std::int64_t>(ctx.env.config.tokenLifetimeHours) * 3600 * 1000;
    session_store::create(db, crypto::tokenDigest(token), owner, now, now + lifetime);
    reply["token"] = token;
    Reply r = ok(std::move(reply));
    r.headers.emplace_back(
        "Set-Cookie", "token=" + token + "; Path=/; HttpOnly; Max-Age=" + std::to_string(lifetime / 1000));
    return r;
}

// Reads and hashes in a read transaction; only the outcome (a failure counted, or the session) is written.
Reply login(Context &ctx)
{
    const auto &body = ctx.body();
    const auto email = requireText(body, "email");
    const auto password = requireText(body, "password");
    const auto now = ctx.now();
    const auto accountKey = "account:" + user_store::emailKey(email);
    const auto addressKey = "address:" + ctx.clientAddress();

    if (throttle_store::countSince(ctx.db, "login", accountKey, now - kLoginWindow) >= kAccountLimit
        || throttle_store::countSince(ctx.db, "login", addressKey, now - kLoginWindow) >= kAddressLimit)
        return failure(429, "Too many failed sign-in attempts. Please try again later.");

    const auto user = user_store::byEmail(ctx.db, email);
    // an unknown e-mail costs the same hash as a wrong password, so the time taken tells nothing
    const bool right = user ? crypto::verifySecret(user_store::passwordHash(ctx.db, user->id), password)
                            : (crypto::verifyAgainstDummy(password), false);
    if (!right) {
        ctx.write([&](Connection &db) {
            throttle_store::purgeBefore(db, "login", now - kLoginWindow);
            throttle_store::record(db, "login", accountKey, now);
            throttle_store::record(db, "login", addressKey, now);
        });
        return failure(401, "Invalid email or password");
    }
    Json reply{{"success", true}};
    reply["token"] = nullptr; // keeps "token" ahead of "user"
    reply["user"] = userJson(*user, ctx);
    Reply r;
    ctx.write([&](Connection &db) {
        session_store::purgeExpired(db, now);
        r = issueToken(ctx, db, user->id, std::move(reply));
    });
    return r;
}

// A fresh token; the one that asked stays valid until its own expiry.
Reply getToken(Context &ctx) { return issueToken(ctx, ctx.db, ctx.owner(), Json{{"success", true}}); }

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
    router.post("/login", login, Access::Public, Work::ReadThenWrite);
    router.get("/get-token", getToken, Access::SignedIn, Work::Write);
}

} // namespace vserver
