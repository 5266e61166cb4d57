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
// "/product/:id"). Matching is case-sensitive.
//
// Transactions: each request runs in one transaction that commits when the handler returns (whatever the status)
// and rolls back when it throws. Its kind is the route's Work: GET routes read (a read transaction, which never
// waits for a writer and cannot write), every other method writes (one BEGIN IMMEDIATE for the whole request).
// A route declares otherwise with a last argument: a GET that writes passes Work::Write; a route that hashes a
// password or PIN passes Work::ReadThenWrite, reads in a read transaction, does its slow work, and then writes in
// one short write transaction through Context::write(), so that no other till waits for its hashing.
//
//   router.get("/get-token", getToken, Access::SignedIn, Work::Write);
//   router.post("/login", login, Access::Public, Work::ReadThenWrite);

#include "core/http.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vserver {

enum class Access { Public, SignedIn };
enum class Work { ByMethod, Read, Write, ReadThenWrite };

using Handler = std::function<Reply(Context &)>;

class Router {
public:
    void add(std::string method, const std::string &pattern, Handler handler,
             Access access = Access::SignedIn, Work work = Work::ByMethod);
    void get(const std::string &p, Handler h, Access a = Access::SignedIn, Work w = Work::ByMethod)
    {
        add("GET", p, std::move(h), a, w);
    }
    void post(const std::string &p, Handler h, Access a = Access::SignedIn, Work w = Work::ByMethod)
    {
        add("POST", p, std::move(h), a, w);
    }
    void put(const std::string &p, Handler h, Access a = Access::SignedIn, Work w = Work::ByMethod)
    {
        add("PUT", p, std::move(h), a, w);
    }
    void del(const std::string &p, Handler h, Access a = Access::SignedIn, Work w = Work::ByMethod)
    {
        add("DELETE", p, std::move(h), a, w);
    }

    struct Match {
        const Handler *handler;
        Access access;
        Work work; // never ByMethod
        std::map<std::string, std::string> params;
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
        Work work;
    };
    std::vector<Route> routes_;
};

std::vector<std::string> splitPath(const std::string &path); // "/a/b/" gives "a", "b", ""
std::optional<std::string> percentDecode(const std::string &segment);

} // namespace vserver
