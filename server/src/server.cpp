#include "server.h"

#include "core/crypto.h"
#include "core/database.h"
#include "core/http.h"
#include "core/json.h"
#include "core/router.h"
#include "handlers/handlers.h"

#include <httplib.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vserver {

void registerRoutes(Router &router);  // routes.cpp

namespace {

const std::string kBase = "/api/v1";

std::string defaultMessage(int status)
{
    switch (status) {
    case 400: return "Bad request";
    case 401: return "Please sign in";
    case 403: return "Forbidden";
    case 404: return "Not found";
    case 405: return "Method not allowed";
    case 413: return "Request body is too large";
    case 414: return "Request path is too long";
    case 429: return "Too many requests";
    default: return status >= 500 ? "Internal server error" : "Request failed";
    }
}

// The path of a request line for the console: no query, nothing unprintable.
std::string printablePath(const std::string &target)
{
    std::string path = target.substr(0, target.find('?'));
    if (path.size() > 200)
        path = path.substr(0, 200) + "...";
    for (char &c : path)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';
    return path;
}

} // namespace

struct Server::Impl {
    explicit Impl(Config c) : config(std::move(c)), env{config, TimeZone::utc(), {}}, db(config.database) {}

    Config config;
    Environment env;
    Database db;
    Router router;
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> finished{false};
    std::mutex logMutex;
    enum { Idle, Running, Stopped } state = Idle;

    void log(const std::string &line)
    {
        if (config.log) {
            config.log(line);
            return;
        }
        std::lock_guard lock(logMutex);
        std::cout << line << std::endl;
    }

    Reply handle(const httplib::Request &req)
    {
        try {
            const std::string path = req.target.substr(0, req.target.find('?'));
            if (path.compare(0, kBase.size() + 1, kBase + "/") != 0)
                return failure(404, "Not found");
            const std::string method = req.method == "HEAD" ? "GET" : req.method;
            auto match = router.match(method, path.substr(kBase.size()));
            if (!match)
                return failure(404, "Not found");

            auto connection = db.acquire();
            std::optional<Transaction> tx;
            if (match->writes == Writes::InRequest)
                tx.emplace(*connection);
            Context ctx(req, *connection, env, std::move(match->params));
            if (match->access == Access::SignedIn)
                vserver::authenticate(ctx);
            Reply reply = (*match->handler)(ctx);
            if (tx)
                tx->commit();
            return reply;
        } catch (const HttpError &e) {
            return failure(e.status, e.what());
        } catch (const std::exception &e) {
            log(std::string("error: ") + e.what());
            return failure(500, defaultMessage(500));
        }
    }

    void dispatch(const httplib::Request &req, httplib::Response &res)
    {
        if (config.observer) {
            ReceivedRequest seen{req.method, req.target, req.body, {}};
            for (const auto &[name, value] : req.headers)
                seen.headers.emplace_back(name, value);
            config.observer(seen);
        }
        Reply reply = handle(req);
        res.status = reply.status;
        for (const auto &[name, value] : reply.headers)
            res.set_header(name, value);
        res.set_content(writeJson(reply.body), "application/json; charset=utf-8");
    }
};

Server::Server(Config config) : d(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() { stop(); }

int Server::start()
{
    if (d->state != Impl::Idle)
        throw std::logic_error("a server starts only once");
    d->state = Impl::Stopped;  // a start that fails is not retried on the same object
    crypto::initialise();
    d->env.zone = TimeZone::load(d->config.timeZone);
    if (d->config.clock) {
        d->env.now = [clock = d->config.clock] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
        };
    } else {
        d->env.now = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    {
        auto connection = d->db.acquire();
        migrate(*connection);
    }
    registerRoutes(d->router);

    auto &http = d->http;
    // address reuse only: a second server must fail to bind a port in use rather than share it
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(d->config.bodyLimit);
    // a reply leaves in two writes (head, then body); with Nagle the body waits for the peer's delayed ACK (~40 ms)
    http.set_tcp_nodelay(true);
    http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            res.set_content(writeJson(Json{{"message", defaultMessage(res.status)}}), "application/json; charset=utf-8");
    });
    http.set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        d->log(req.method + " " + printablePath(req.target) + " " + std::to_string(res.status));
    });
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->dispatch(req, res); };
    const std::string any = R"([\s\S]*)";
    http.Get(any, handler);
    http.Post(any, handler);
    http.Put(any, handler);
    http.Patch(any, handler);
    http.Delete(any, handler);

    int port = d->config.port;
    if (port == 0)
        port = http.bind_to_any_port(d->config.host);
    else if (!http.bind_to_port(d->config.host, port))
        port = -1;
    if (port <= 0)
        throw std::runtime_error("cannot listen on " + d->config.host + ":" + std::to_string(d->config.port));

    d->state = Impl::Running;
    d->thread = std::thread([this] {
        d->http.listen_after_bind();
        d->finished = true;
    });
    // stop() is only heard once the loop runs; wait for it so that an early stop cannot be lost
    while (!http.is_running() && !d->finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void Server::stop()
{
    if (!d || d->state != Impl::Running)
        return;
    d->http.stop();
    if (d->thread.joinable())
        d->thread.join();
    d->state = Impl::Stopped;
}

} // namespace vserver
