#include "store/throttle_store.h"

namespace vserver::throttle_store {

int countSince(Connection &db, const std::string &scope, const std::string &key, std::int64_t since)
{
    auto s = db.query("SELECT COUNT(*) FROM failures WHERE scope = ? AND key = ? AND at > ?", scope, key,
                      since);
    s.step();
    return static_cast<int>(s.integer(0));
}

void record(Connection &db, const std::string &scope, const std::string &key, std::int64_t at)
{
    db.run("INSERT INTO failures (scope, key, at) VALUES (?, ?, ?)", scope, key, at);
}

void purgeBefore(Connection &db, const std::string &scope, std::int64_t before)
{
    db.run("DELETE FROM failures WHERE scope = ? AND at <= ?", scope, before);
}

} // namespace vserver::throttle_store
