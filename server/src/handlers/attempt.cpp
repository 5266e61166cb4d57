#include "handlers/attempt.h"

namespace vserver {

namespace {

constexpr int kAccountLimit = 10;
constexpr int kAddressLimit = 100;
constexpr std::int64_t kPasswordWindow = 15 * 60 * 1000;

} // namespace

Attempt::Attempt(Context &ctx, const std::string &scope, const std::vector<throttle_store::Limit> &limits,
                 std::int64_t window, const std::string &refusal)
{
    const auto now = ctx.now();
    ctx.write([&](Connection &db) {
        auto rows = throttle_store::reserve(db, scope, limits, now, window);
        if (!rows)
            throw HttpError(429, refusal);
        rows_ = std::move(*rows);
    });
}

void Attempt::release(Connection &db) const { throttle_store::release(db, rows_); }

Attempt passwordAttempt(Context &ctx, const std::string &emailKey, const std::string &refusal)
{
    return Attempt(
        ctx, "login",
        {{"account:" + emailKey, kAccountLimit}, {"address:" + ctx.clientAddress(), kAddressLimit}},
        kPasswordWindow, refusal);
}

} // namespace vserver
