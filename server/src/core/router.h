#pragma once
// Our routing over httplib, below the base path "/api/v1".
//
// Adding a resource: write handlers/<resource>.cpp with a register<Resource>Routes(Router &) that calls add() for
// each endpoint, and store/<resource>_store.{h,cpp} holding its SQL; declare the function in handlers/handlers.h and
// call it from routes.cpp; append the resource's tables to migrations.cpp.
//
// Patterns are split at "/": a segment ":name" captures one segment, anything else is literal. The request path is
// split before its segments are percent-decoded, so an id holding "%2F" stays one segment. Where several routes
// match, the one with a literal segment earliest wins over one with a capture there ("/product/count" over
// "/product/:id"). Matching is case-sensitive. Each request runs in one write transaction that commits when the
// handler returns (whatever the status) and rolls back when it throws; a route added with Writes::Own runs
// without it, and its handler opens its own.

#include "core/http.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vserver {

enum class Access { Public, SignedIn };

// Whether the router holds the request's write transaction, or the handler opens its own short ones (a handler
// that must hash or verify a secret first, outside any write lock).
enum class Writes { InRequest, Own };

using Handler = std::function<Reply(Context &)>;

class Router {
public:
    void add(std::string method, const std::string &pattern, Handler handler, Access access = Access::SignedIn,
             Writes writes = Writes::InRequest);
    void get(const std::string &p, Handler h, Access a = Access::SignedIn) { add("GET", p, std::move(h), a); }
    void post(const std::string &p, Handler h, Access a = Access::SignedIn) { add("POST", p, std::move(h), a); }
    void put(const std::string &p, Handler h, Access a = Access::SignedIn, Writes w = Writes::InRequest)
    {
        add("PUT", p, std::move(h), a, w);
    }
    void del(const std::string &p, Handler h, Access a = Access::SignedIn) { add("DELETE", p, std::move(h), a); }

    struct Match {
        const Handler *handler;
        Access access;
        std::map<std::string, std::string> params;
        Writes writes = Writes::InRequest;
    };
    // rawPath is the path below the base, still percent-encoded. Throws HttpError(400) for a bad escape.
    std::optional<Match> match(const std::string &method, const std::string &rawPath) const;

private:
    struct Segment {
        bool capture;
        std::string text;
    };
    struct Route {
        std::string method;
        std::vector<Segment> segments;
        Handler handler;
        Access access;
        Writes writes = Writes::InRequest;
    };
    std::vector<Route> routes_;
};

std::vector<std::string> splitPath(const std::string &path);  // "/a/b/" gives "a", "b", ""
std::optional<std::string> percentDecode(const std::string &segment);

} // namespace vserver
