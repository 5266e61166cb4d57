#include "store/throttle_store.h"

namespace vserver::throttle_store {

int countSince(Connection &db, const std::string &scope, const std::string &key, std::int64_t since)
{
    auto s = db.query("SELECT COUNT(*) FROM failures WHERE scope = ? AND key = ? AND at > ?", scope, key,
                      since);
    s.step();
    return static_cast<int>(s.integer(0));
}

void purgeBefore(Connection &db, const std::string &scope, std::int64_t before)
{
    db.run("DELETE FROM failures WHERE scope = ? AND at <= ?", scope, before);
}

std::optional<std::vector<std::int64_t>> reserve(Connection &db, const std::string &scope,
                                                 const std::vector<Limit> &limits, std::int64_t now,
                                                 std::int64_t window)
{
    purgeBefore(db, scope, now - window);
    for (const auto &l : limits)
        if (countSince(db, scope, l.key, now - window) >= l.limit)
            return std::nullopt;
    std::vector<std::int64_t> rows;
    for (const auto &l : limits) {
        auto s = db.query("INSERT INTO failures (scope, key, at) VALUES (?, ?, ?) RETURNING rowid", scope,
                          l.key, now);
        s.step();
        rows.push_back(s.integer(0));
    }
    return rows;
}

void release(Connection &db, const std::vector<std::int64_t> &rows)
{
    for (const auto row : rows)
        db.run("DELETE FROM failures WHERE rowid = ?", row);
}

} // namespace vserver::throttle_store
