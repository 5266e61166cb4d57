#include "core/front.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vserver {

namespace {

using Clock = std::chrono::steady_clock;

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

void addressOf(const sockaddr_storage &addr, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    char service[16] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&addr), sizeof addr, text, sizeof text, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV)
        == 0) {
        ip = text;
        port = std::atoi(service);
    }
}

// Sends all of data within the time-out per wait; false when the peer went or stopped reading.
bool sendAll(int fd, const char *data, std::size_t size, std::chrono::milliseconds timeout)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// One whole request, already received, as httplib reads it; the reply goes straight to the socket.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(std::string bytes, int fd, const std::string &remoteIp, int remotePort,
                  const std::string &localIp, int localPort, std::chrono::milliseconds writeTimeout)
        : bytes_(std::move(bytes)), fd_(fd), remoteIp_(remoteIp), localIp_(localIp), remotePort_(remotePort),
          localPort_(localPort), writeTimeout_(writeTimeout)
    {
    }
    bool is_readable() const override { return offset_ < bytes_.size(); }
    bool is_writable() const override
    {
        pollfd p{fd_, POLLOUT, 0};
        return ::poll(&p, 1, static_cast<int>(writeTimeout_.count())) > 0
               && !(p.revents & (POLLERR | POLLHUP));
    }
    ssize_t read(char *ptr, size_t size) override
    {
        const std::size_t n = std::min(size, bytes_.size() - offset_);
        std::memcpy(ptr, bytes_.data() + offset_, n);
        offset_ += n;
        if (offset_ == bytes_.size() && n > 0) {
            // read whole: httplib holds its own copy of the body from here on
            std::string().swap(bytes_);
            offset_ = 0;
        }
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        return sendAll(fd_, ptr, size, writeTimeout_) ? static_cast<ssize_t>(size) : -1;
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = remoteIp_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = localIp_;
        port = localPort_;
    }
    socket_t socket() const override { return fd_; }

private:
    std::string bytes_;
    std::size_t offset_ = 0;
    int fd_;
    std::string remoteIp_, localIp_;
    int remotePort_, localPort_;
    std::chrono::milliseconds writeTimeout_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                      == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

struct Front::Impl {
    enum class Phase { Waiting, Head, Body, Busy, Draining };

    struct Connection {
        int fd = -1;
        std::string remoteIp, localIp;
        int remotePort = 0, localPort = 0;
        std::string buffer; // received, not yet served
        Phase phase = Phase::Waiting;
        Clock::time_point deadline;
        Clock::time_point idleSince;
        int served = 0;
        // framing of the request at the front of buffer, once its head is in
        std::size_t headEnd = 0;
        bool chunked = false;
        std::size_t contentLength = 0;
        std::size_t chunkAt = 0;    // next chunk-size line while a chunked body arrives
        std::size_t decoded = 0;    // body bytes of the chunks seen so far
        std::size_t requestEnd = 0; // end of the whole request in buffer, 0 while unknown
    };

    struct Done {
        Connection *connection;
        bool keep;
    };

    Impl(FrontLimits l, Serve s, Log g) : limits(l), serve(std::move(s)), log(std::move(g))
    {
        if (limits.maxConnections == 0) {
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            if (files.rlim_cur < files.rlim_max && files.rlim_cur < 8192) {
                files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
                setrlimit(RLIMIT_NOFILE, &files);
                getrlimit(RLIMIT_NOFILE, &files);
            }
            // the rest of the descriptors stay for the database, its journal and the process
            const auto usable = files.rlim_cur > 200 ? files.rlim_cur - 128 : 64;
            limits.maxConnections = static_cast<std::size_t>(std::min<rlim_t>(usable, 8000));
        }
    }

    FrontLimits limits;
    Serve serve;
    Log log;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::thread loop;
    std::unique_ptr<httplib::ThreadPool> pool;
    std::atomic<bool> stopping{false};
    std::map<int, std::unique_ptr<Connection>> connections;
    std::mutex doneMutex;
    std::vector<Done> done;

    void signal()
    {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(wake[1], &byte, 1);
    }

    void close(Connection &c)
    {
        ::close(c.fd);
        connections.erase(c.fd);
    }

    // A refusal before any handler: the reply, then a lingering close so that the peer still reads it while
    // the rest of what it sends is thrown away.
    void refuse(Connection &c, int status, const char *reason, const char *message)
    {
        const std::string body = std::string("{\"message\":\"") + message + "\"}";
        const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason
                                  + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                                  + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        if (log) {
            const auto lineEnd = c.buffer.find_first_of("\r\n");
            std::string line = c.buffer.substr(0, std::min<std::size_t>(lineEnd, 300));
            log(status, line);
        }
        sendAll(c.fd, reply.data(), reply.size(), std::chrono::milliseconds(1000));
        ::shutdown(c.fd, SHUT_WR);
        c.buffer.clear();
        c.buffer.shrink_to_fit();
        c.phase = Phase::Draining;
        c.deadline = Clock::now() + std::chrono::seconds(2);
    }

    // Reads the framing of the head at the front of the buffer; false when the connection was refused.
    bool readHead(Connection &c)
    {
        std::size_t end = c.buffer.find("\r\n\r\n");
        std::size_t headSize = end == std::string::npos ? std::string::npos : end + 4;
        const std::size_t lf = c.buffer.find("\n\n");
        if (lf != std::string::npos && (headSize == std::string::npos || lf + 2 < headSize))
            headSize = lf + 2;
        if (headSize == std::string::npos) {
            if (c.buffer.size() > limits.headerLimit) {
                refuse(c, 431, "Request Header Fields Too Large", "Request headers are too large");
                return false;
            }
            return true;
        }
        if (headSize > limits.headerLimit) {
            refuse(c, 431, "Request Header Fields Too Large", "Request headers are too large");
            return false;
        }
        c.headEnd = headSize;
        c.chunked = false;
        c.contentLength = 0;
        bool expectContinue = false;
        const std::string_view head(c.buffer.data(), headSize);
        std::size_t pos = head.find('\n') + 1; // past the request line
        while (pos < head.size()) {
            const auto next = head.find('\n', pos);
            const auto line = head.substr(pos, (next == std::string::npos ? head.size() : next) - pos);
            pos = next == std::string::npos ? head.size() : next + 1;
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const auto name = trimmed(line.substr(0, colon));
            const auto value = trimmed(line.substr(colon + 1));
            if (equalsIgnoringCase(name, "Transfer-Encoding")) {
                c.chunked = true; // anything but chunked is refused below, by httplib
            } else if (equalsIgnoringCase(name, "Content-Length")) {
                std::size_t length = 0;
                bool digits = !value.empty();
                for (char ch : value) {
                    if (ch < '0' || ch > '9' || length > limits.bodyLimit * 2) {
                        digits = ch >= '0' && ch <= '9';
                        length = limits.bodyLimit + 1;
                        if (!digits)
                            break;
                        continue;
                    }
                    length = length * 10 + static_cast<std::size_t>(ch - '0');
                }
                if (!digits) {
                    refuse(c, 400, "Bad Request", "Malformed Content-Length");
                    return false;
                }
                c.contentLength = length;
            } else if (equalsIgnoringCase(name, "Expect")) {
                expectContinue = equalsIgnoringCase(value, "100-continue");
            }
        }
        if (!c.chunked && c.contentLength > limits.bodyLimit) {
            refuse(c, 413, "Payload Too Large", "Request body is too large");
            return false;
        }
        if (expectContinue && c.buffer.size() == headSize) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            sendAll(c.fd, kContinue, sizeof kContinue - 1, limits.write);
        }
        c.chunkAt = headSize;
        c.decoded = 0;
        c.requestEnd = c.chunked ? 0 : headSize + c.contentLength;
        if (!c.chunked)
            c.buffer.reserve(c.requestEnd); // grown once, not doubled past the body
        c.phase = Phase::Body;
        c.deadline = Clock::now() + limits.bodyPause;
        return true;
    }

    // Walks the chunks that have arrived; sets requestEnd once the last one and its trailer are in.
    bool readChunks(Connection &c)
    {
        const auto &b = c.buffer;
        while (true) {
            const auto lineEnd = b.find('\n', c.chunkAt);
            if (lineEnd == std::string::npos) {
                if (b.size() - c.chunkAt > 1024) {
                    refuse(c, 400, "Bad Request", "Malformed chunked body");
                    return false;
                }
                return true;
            }
            std::size_t size = 0;
            std::size_t i = c.chunkAt;
            int digits = 0;
            for (; i < lineEnd; ++i) {
                const char ch = b[i];
                int v = ch >= '0' && ch <= '9'   ? ch - '0'
                        : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                 : -1;
                if (v < 0)
                    break;
                if (++digits > 12) {
                    size = limits.bodyLimit + 1;
                    break;
                }
                size = size * 16 + static_cast<std::size_t>(v);
            }
            if (digits == 0) {
                refuse(c, 400, "Bad Request", "Malformed chunked body");
                return false;
            }
            if (size > limits.bodyLimit || c.decoded + size > limits.bodyLimit) {
                refuse(c, 413, "Payload Too Large", "Request body is too large");
                return false;
            }
            if (size == 0) {
                // trailer lines up to an empty one
                std::size_t at = lineEnd + 1;
                while (true) {
                    const auto end = b.find('\n', at);
                    if (end == std::string::npos) {
                        if (b.size() - at > limits.headerLimit) {
                            refuse(c, 431, "Request Header Fields Too Large",
                                   "Request headers are too large");
                            return false;
                        }
                        return true;
                    }
                    if (end == at || (end == at + 1 && b[at] == '\r')) {
                        c.requestEnd = end + 1;
                        return true;
                    }
                    at = end + 1;
                }
            }
            const std::size_t dataEnd = lineEnd + 1 + size;
            const auto after = b.find('\n', dataEnd);
            if (after == std::string::npos || after > dataEnd + 1) {
                if (b.size() > dataEnd + 2) {
                    refuse(c, 400, "Bad Request", "Malformed chunked body");
                    return false;
                }
                return true;
            }
            c.decoded += size;
            c.chunkAt = after + 1;
        }
    }

    // Moves a connection on after bytes arrived (or a worker gave it back): a whole request goes to a worker.
    void advance(Connection &c)
    {
        if (c.phase == Phase::Waiting) {
            if (c.buffer.empty())
                return;
            c.phase = Phase::Head;
            c.deadline = Clock::now() + limits.header;
        }
        if (c.phase == Phase::Head && !readHead(c))
            return;
        if (c.phase != Phase::Body)
            return;
        if (c.chunked && c.requestEnd == 0) {
            if (c.buffer.size() > limits.bodyLimit * 2 + limits.headerLimit) {
                refuse(c, 413, "Payload Too Large", "Request body is too large");
                return;
            }
            if (!readChunks(c) || c.requestEnd == 0)
                return;
        }
        if (c.buffer.size() < c.requestEnd)
            return;
        std::string request;
        if (c.buffer.size() == c.requestEnd) {
            request.swap(c.buffer);
        } else {
            request = c.buffer.substr(0, c.requestEnd);
            c.buffer.erase(0, c.requestEnd);
        }
        c.phase = Phase::Busy;
        ++c.served;
        const bool last = c.served >= limits.maxRequestsPerConnection || stopping;
        Connection *conn = &c;
        pool->enqueue([this, conn, last, request = std::move(request)]() mutable {
            RequestStream stream(std::move(request), conn->fd, conn->remoteIp, conn->remotePort,
                                 conn->localIp, conn->localPort, limits.write);
            bool closed = false;
            bool keep = false;
            try {
                keep = serve(stream, last, closed) && !closed && !last;
            } catch (...) {
                keep = false;
            }
            {
                std::lock_guard lock(doneMutex);
                done.push_back({conn, keep});
            }
            signal();
        });
    }

    void receive(Connection &c)
    {
        char chunk[65536];
        for (int round = 0; round < 16; ++round) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                if (c.phase == Phase::Draining)
                    continue;
                c.buffer.append(chunk, static_cast<std::size_t>(n));
                if (c.phase == Phase::Body)
                    c.deadline = Clock::now() + limits.bodyPause;
                if (c.phase == Phase::Waiting || c.phase == Phase::Head || c.phase == Phase::Body) {
                    advance(c);
                    if (c.phase == Phase::Busy)
                        return;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            close(c); // the peer closed, or the connection broke
            return;
        }
    }

    // Makes room for one more connection: the one idle the longest between requests goes first.
    bool makeRoom()
    {
        if (connections.size() < limits.maxConnections)
            return true;
        Connection *oldest = nullptr;
        for (auto &[fd, c] : connections) {
            if ((c->phase == Phase::Waiting || c->phase == Phase::Draining)
                && (!oldest || c->idleSince < oldest->idleSince))
                oldest = c.get();
        }
        if (!oldest) {
            for (auto &[fd, c] : connections) {
                if (c->phase == Phase::Head && (!oldest || c->idleSince < oldest->idleSince))
                    oldest = c.get();
            }
        }
        if (!oldest)
            return false;
        close(*oldest);
        return true;
    }

    void acceptAll()
    {
        for (int i = 0; i < 64; ++i) {
            sockaddr_storage addr{};
            socklen_t size = sizeof addr;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr *>(&addr), &size,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            if (!makeRoom()) {
                ::close(fd);
                continue;
            }
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            addressOf(addr, c->remoteIp, c->remotePort);
            sockaddr_storage local{};
            socklen_t localSize = sizeof local;
            if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) == 0)
                addressOf(local, c->localIp, c->localPort);
            c->idleSince = Clock::now();
            c->deadline = c->idleSince + limits.firstByte;
            connections.emplace(fd, std::move(c));
        }
    }

    void finishDone()
    {
        std::vector<Done> finished;
        {
            std::lock_guard lock(doneMutex);
            finished.swap(done);
        }
        const auto now = Clock::now();
        for (const auto &f : finished) {
            auto &c = *f.connection;
            if (!f.keep || stopping) {
                close(c);
                continue;
            }
            c.phase = Phase::Waiting;
            c.idleSince = now;
            c.deadline = now + limits.keepAlive;
            c.requestEnd = 0;
            advance(c); // a request sent behind the last one
        }
    }

    void run()
    {
        std::vector<pollfd> fds;
        std::vector<Connection *> polled;
        while (!stopping) {
            fds.clear();
            polled.clear();
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({listener, POLLIN, 0});
            auto next = Clock::now() + std::chrono::seconds(1);
            for (auto &[fd, c] : connections) {
                if (c->phase == Phase::Busy)
                    continue;
                fds.push_back({fd, POLLIN, 0});
                polled.push_back(c.get());
                next = std::min(next, c->deadline);
            }
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            const int ready = ::poll(fds.data(), fds.size(),
                                     static_cast<int>(std::max<long long>(wait, 0) + 1));
            if (ready < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                char sink[256];
                while (::read(wake[0], sink, sizeof sink) > 0) {
                }
            }
            finishDone();
            for (std::size_t i = 0; i < polled.size(); ++i) {
                if (!fds[i + 2].revents)
                    continue;
                if (connections.count(fds[i + 2].fd) && connections[fds[i + 2].fd].get() == polled[i])
                    receive(*polled[i]);
            }
            // connections past their time: idle, slow heads, stalled bodies, finished drains
            const auto now = Clock::now();
            std::vector<Connection *> late;
            for (auto &[fd, c] : connections)
                if (c->phase != Phase::Busy && c->deadline <= now)
                    late.push_back(c.get());
            for (auto *c : late) {
                if (c->phase == Phase::Head && log)
                    log(408, "(request head not received in time)");
                close(*c);
            }
            if (fds[1].revents & POLLIN)
                acceptAll();
        }
    }
};

Front::Front(FrontLimits limits, Serve serve, Log log)
    : d(std::make_unique<Impl>(limits, std::move(serve), std::move(log)))
{
}

Front::~Front() { stop(); }

int Front::bind(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot resolve " + host);
    int fd = -1;
    for (auto *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // address reuse only: a second server must fail to bind a port in use rather than share it
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, d->limits.backlog) == 0)
            break;
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    setNonBlocking(fd);
    d->listener = fd;
    sockaddr_storage addr{};
    socklen_t size = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &size);
    std::string ip;
    int bound = 0;
    addressOf(addr, ip, bound);
    return bound;
}

void Front::start()
{
    if (::pipe2(d->wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the wake-up pipe");
    d->pool = std::make_unique<httplib::ThreadPool>(static_cast<std::size_t>(std::max(1, d->limits.workers)));
    d->loop = std::thread([this] { d->run(); });
}

void Front::stop()
{
    if (!d || !d->loop.joinable())
        return;
    d->stopping = true;
    d->signal();
    d->loop.join();
    d->pool->shutdown(); // requests already running are answered
    for (auto &[fd, c] : d->connections)
        ::close(fd);
    d->connections.clear();
    ::close(d->listener);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
    d->listener = d->wake[0] = d->wake[1] = -1;
}

} // namespace vserver
