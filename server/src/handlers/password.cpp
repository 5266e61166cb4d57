// The password change of the signed-in shop. The current password is verified and the new one hashed before
// any write lock is taken; wrong current passwords count against the account the way wrong sign-ins do.

#include "handlers/handlers.h"

#include "core/crypto.h"
#include "core/text.h"
#include "store/session_store.h"
#include "store/throttle_store.h"

namespace vserver {

namespace {

// As sign-in: wrong passwords counted per account, with a much higher ceiling per address.
constexpr int kAccountLimit = 10;
constexpr int kAddressLimit = 100;
constexpr std::int64_t kWrongPasswordWindow = 15 * 60 * 1000;
constexpr std::size_t kMinimumLength = 8;

// The sign-in counters, read under the same scope and keys: wrong passwords typed here and at sign-in add up.
bool tooManyWrongPasswords(Context &ctx, const std::string &accountKey)
{
    const auto since = ctx.now() - kWrongPasswordWindow;
    return throttle_store::countSince(ctx.db, "login", "account:" + accountKey, since) >= kAccountLimit
           || throttle_store::countSince(ctx.db, "login", "address:" + ctx.clientAddress(), since)
                  >= kAddressLimit;
}

void countWrongPassword(Context &ctx, const std::string &accountKey)
{
    ctx.write([&](Connection &db) {
        throttle_store::record(db, "login", "account:" + accountKey, ctx.now());
        throttle_store::record(db, "login", "address:" + ctx.clientAddress(), ctx.now());
    });
}

Reply updatePassword(Context &ctx)
{
    const auto &body = ctx.body();
    const auto oldPassword = requireText(body, "oldPassword");
    const auto newPassword = requireText(body, "newPassword");
    const auto confirmPassword = requireText(body, "confirmPassword");
    if (utf8Length(newPassword) < kMinimumLength)
        return failure(400, "The new password must have at least 8 characters");
    if (newPassword.find('\0') != std::string::npos)
        return failure(400, "The new password must not hold a NUL character");
    if (newPassword != confirmPassword)
        return failure(400, "The new password and its confirmation do not match");

    const auto user = user_store::byId(ctx.db, ctx.owner());
    if (!user)
        return failure(401, "Please sign in");
    const auto accountKey = user_store::emailKey(user->email);
    if (tooManyWrongPasswords(ctx, accountKey))
        return failure(429, "Too many wrong passwords. Please try again later.");
    const auto storedHash = user_store::passwordHash(ctx.db, user->id);
    if (!crypto::verifySecret(storedHash, oldPassword)) {
        countWrongPassword(ctx, accountKey);
        return failure(403, "The current password is incorrect");
    }
    const auto newHash = crypto::hashSecret(newPassword);

    ctx.write([&](Connection &db) {
        // Another change may have landed while this one was hashing; it was not checked against that one.
        if (user_store::passwordHash(db, user->id) != storedHash)
            throw HttpError(409, "The password was changed meanwhile. Please try again.");
        user_store::setPasswordHash(db, user->id, newHash, ctx.now());
        // Whoever knew the old password is signed out everywhere but here.
        session_store::endOthers(db, user->id, ctx.tokenDigest());
    });
    return ok(Json{{"success", true}, {"message", "Password changed"}});
}

} // namespace

void registerPasswordRoutes(Router &router)
{
    router.put("/password/update", updatePassword, Access::SignedIn, Work::ReadThenWrite);
}

} // namespace vserver
