// The shop's PIN lock. Wrong PINs are counted per shop; past the limit every PIN endpoint refuses until the
// window has passed.

#include "handlers/handlers.h"

#include "core/crypto.h"
#include "store/pin_store.h"
#include "store/throttle_store.h"

namespace vserver {

namespace {

constexpr int kPinLimit = 5;
constexpr std::int64_t kPinWindow = 15 * 60 * 1000;

void refuseWhenLocked(Context &ctx)
{
    const auto now = ctx.now();
    throttle_store::purgeBefore(ctx.db, "pin", now - kPinWindow);
    if (throttle_store::countSince(ctx.db, "pin", ctx.owner(), now - kPinWindow) >= kPinLimit)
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

// Checks a PIN against the stored one; a wrong PIN is counted.
bool matches(Context &ctx, const std::string &hash, const std::string &pin)
{
    if (crypto::verifySecret(hash, pin))
        return true;
    throttle_store::record(ctx.db, "pin", ctx.owner(), ctx.now());
    return false;
}

Reply pinStatus(Context &ctx)
{
    refuseWhenLocked(ctx);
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
    refuseWhenLocked(ctx);
    const auto pin = readPin(ctx.body(), "pin");
    if (pin_store::hash(ctx.db, ctx.owner()))
        throw HttpError(409, "A PIN is already set. Change it instead.");
    pin_store::set(ctx.db, ctx.owner(), crypto::hashSecret(pin), ctx.now());
    return ok(Json{{"success", true}, {"message", "PIN set"}});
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
        return failure(403, "Incorrect PIN");  // returned, not thrown: the attempt must be kept
    pin_store::set(ctx.db, ctx.owner(), crypto::hashSecret(newPin), ctx.now());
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
    pin_store::remove(ctx.db, ctx.owner());
    return ok(Json{{"success", true}, {"message", "PIN deleted"}});
}

} // namespace

void registerPinRoutes(Router &router)
{
    router.get("/pinstatus", pinStatus);
    router.post("/verifypin", verifyPin);
    router.post("/getpin", setPin);
    router.post("/editpin", changePin);
    router.post("/deletepin", deletePin);
}

} // namespace vserver
