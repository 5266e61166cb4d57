// The shop's PIN lock. Wrong PINs are counted per shop; past the limit the endpoints that check a PIN refuse
// until the window has passed. The PIN status stays open: every guarded action of every till asks it first.

#include "handlers/handlers.h"

#include "core/crypto.h"
#include "store/pin_store.h"
#include "store/throttle_store.h"

#include <functional>

namespace vserver {

namespace {

constexpr int kPinLimit = 5;
constexpr std::int64_t kPinWindow = 15 * 60 * 1000;

void refuseWhenLocked(Context &ctx)
{
    if (throttle_store::countSince(ctx.db, "pin", ctx.owner(), ctx.now() - kPinWindow) >= kPinLimit)
        throw HttpError(429, "Too many wrong PIN attempts. Please try again later.");
}

// A PIN travels as a whole number of at most six digits (leading zeros do not travel).
std::string readPin(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it != body.end() && (it->is_number_integer() || it->is_number_float())) {
        const auto value = requireInteger(body, key);
        if (value >= 0 && value <= 999999)
            return std::to_string(value);
    }
    throw HttpError(400, std::string("\"") + key + "\" must be a PIN of up to six digits");
}

// Checks a PIN against the stored one (read before, hashed outside any write); a wrong PIN is counted.
bool matches(Context &ctx, const std::string &hash, const std::string &pin)
{
    if (crypto::verifySecret(hash, pin))
        return true;
    const auto now = ctx.now();
    ctx.write([&](Connection &db) {
        throttle_store::purgeBefore(db, "pin", now - kPinWindow);
        throttle_store::record(db, "pin", ctx.owner(), now);
    });
    return false;
}

Reply pinStatus(Context &ctx)
{
    return ok(Json{{"success", true}, {"status", pin_store::hash(ctx.db, ctx.owner()).has_value()}});
}

Reply verifyPin(Context &ctx)
{
    refuseWhenLocked(ctx);
    const auto pin = readPin(ctx.body(), "pin");
    const auto hash = pin_store::hash(ctx.db, ctx.owner());
    return ok(Json{{"success", hash && matches(ctx, *hash, pin)}});
}

Reply setPin(Context &ctx)
{
    const auto pin = readPin(ctx.body(), "pin");
    if (pin_store::hash(ctx.db, ctx.owner()))
        throw HttpError(409, "A PIN is already set. Change it instead.");
    const auto hash = crypto::hashSecret(pin);
    ctx.write([&](Connection &db) {
        if (pin_store::hash(db, ctx.owner())) // set by another till meanwhile
            throw HttpError(409, "A PIN is already set. Change it instead.");
        pin_store::set(db, ctx.owner(), hash, ctx.now());
    });
    return ok(Json{{"success", true}, {"message", "PIN set"}});
}

// Changing or deleting takes the PIN as it was read: a change by another till meanwhile wins.
void replaceIfUnchanged(Context &ctx, const std::string &read, const std::function<void(Connection &)> &fn)
{
    ctx.write([&](Connection &db) {
        if (pin_store::hash(db, ctx.owner()) != read)
            throw HttpError(409, "The PIN was changed meanwhile. Please try again.");
        fn(db);
    });
}

Reply changePin(Context &ctx)
{
    refuseWhenLocked(ctx);
    const auto newPin = readPin(ctx.body(), "newPin");
    const auto oldPin = readPin(ctx.body(), "oldPin");
    const auto hash = pin_store::hash(ctx.db, ctx.owner());
    if (!hash)
        throw HttpError(404, "No PIN is set");
    if (!matches(ctx, *hash, oldPin))
        return failure(403, "Incorrect PIN");
    const auto newHash = crypto::hashSecret(newPin);
    replaceIfUnchanged(ctx, *hash,
                       [&](Connection &db) { pin_store::set(db, ctx.owner(), newHash, ctx.now()); });
    return ok(Json{{"success", true}, {"message", "PIN changed"}});
}

Reply deletePin(Context &ctx)
{
    refuseWhenLocked(ctx);
    const auto pin = readPin(ctx.body(), "pin");
    const auto hash = pin_store::hash(ctx.db, ctx.owner());
    if (!hash)
        throw HttpError(404, "No PIN is set");
    if (!matches(ctx, *hash, pin))
        return failure(403, "Incorrect PIN");
    replaceIfUnchanged(ctx, *hash, [&](Connection &db) { pin_store::remove(db, ctx.owner()); });
    return ok(Json{{"success", true}, {"message", "PIN deleted"}});
}

} // namespace

void registerPinRoutes(Router &router)
{
    // hashing routes write only once their PIN is checked or hashed
    router.get("/pinstatus", pinStatus);
    router.post("/verifypin", verifyPin, Access::SignedIn, Work::ReadThenWrite);
    router.post("/getpin", setPin, Access::SignedIn, Work::ReadThenWrite);
    router.post("/editpin", changePin, Access::SignedIn, Work::ReadThenWrite);
    router.post("/deletepin", deletePin, Access::SignedIn, Work::ReadThenWrite);
}

} // namespace vserver
