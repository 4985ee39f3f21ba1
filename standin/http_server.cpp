#include "standin/http_server.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/socket.h"
#include "tervano/wire.h"

namespace halvora::standin::detail {
namespace {

namespace wire = tervano::wire;
namespace net = platform::net;

constexpr auto kSpin = std::chrono::microseconds(100);
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;  // the head with its closing blank line
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;
// All bodies held at once: a few large requests must not take the machine's memory.
constexpr std::size_t kMaxBufferedBytes = std::size_t{512} << 20;
constexpr std::size_t kMaxConnections = 64;
constexpr int kIdleMs = 60'000;     // an idle keep-alive connection
constexpr int kRequestMs = 10'000;  // the rest of a request once it began, and each answer
// Clients reconnect after 1 s idle, so a logged-in connection idle this long
// will not be used again and may make room for a newcomer.
constexpr auto kUnusedAfter = std::chrono::seconds(2);
// A client sends its request as soon as it has connected: a connection this
// young that has had no answer yet goes last among strangers.
constexpr auto kFreshFor = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;

std::int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

int ms_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

const char* reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// Reads up to max_bytes more into buf; false on end of stream, error or timeout.
bool read_more(int fd, std::string& buf, int timeout_ms, std::size_t max_bytes) {
    char chunk[16384];
    // A script sends its calls back to back: look for the next one for a
    // moment before putting the thread to sleep.
    auto spin_until = Clock::now() + kSpin;
    for (;;) {
        long got = net::recv_now(fd, chunk, std::min(sizeof(chunk), max_bytes));
        if (got > 0) {
            buf.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0) return false;
        int err = net::last_error();
        if (net::interrupted(err)) continue;
        if (!net::would_block(err)) return false;
        if (Clock::now() < spin_until) continue;
        net::PollFd p{};
        p.fd = fd;
        p.events = POLLIN;
        int n;
        do n = net::poll(&p, 1, timeout_ms);
        while (n < 0 && net::interrupted(net::last_error()));
        if (n <= 0) return false;
        spin_until = {};
    }
}

bool send_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        long n = net::send_some(fd, data.data() + sent, data.size() - sent);
        if (n < 0 && net::interrupted(net::last_error())) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string render(const HttpResponse& r, bool close) {
    std::string out;
    out.reserve(160 + r.body.size());
    out.append("HTTP/1.1 ").append(std::to_string(r.status)).append(" ").append(reason_phrase(r.status));
    out.append("\r\nContent-Type: application/json\r\nContent-Length: ").append(std::to_string(r.body.size()));
    out.append(close ? "\r\nConnection: close\r\n" : "\r\n");
    for (const auto& [k, v] : r.headers) out.append(k).append(": ").append(v).append("\r\n");
    out.append("\r\n").append(r.body);
    return out;
}

HttpResponse refusal(int status, const char* message) {
    return {status, {}, std::string(R"({"ok":false,"error":")") + message + "\"}"};
}

}  // namespace

std::string HttpRequest::header(std::string_view lower_name) const {
    for (const auto& [k, v] : headers)
        if (k == lower_name) return v;
    return {};
}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::bind(std::uint16_t port) {
    int fd = net::open_stream(AF_INET, 0, false);
    if (fd < 0) throw std::runtime_error("cannot create a socket: " + net::error_text(net::last_error()));
    net::set_exclusive_rebind(fd);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (net::bind_socket(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || net::listen_socket(fd, 512) != 0) {
        std::string why = net::error_text(net::last_error());
        net::close_socket(fd);
        throw std::runtime_error("could not bind 127.0.0.1:" + std::to_string(port) + " (" + why + ")");
    }
    socklen_t len = sizeof(addr);
    net::local_address(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    listen_fd_ = fd;
    port_ = ntohs(addr.sin_port);
    return port_;
}

void HttpServer::start() { acceptor_ = std::thread([this] { accept_loop(); }); }

void HttpServer::stop() {
    std::lock_guard serial(stop_mutex_);
    if (stopping_.exchange(true)) return;
    if (listen_fd_ >= 0) net::shutdown_both(listen_fd_);
    if (acceptor_.joinable()) acceptor_.join();
    if (listen_fd_ >= 0) net::close_socket(listen_fd_);
    listen_fd_ = -1;
    std::map<int, std::unique_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex_);
        // Reading side only: idle connections wake and end at once, while an
        // answer being made (a call released by the stop) still goes out.
        for (auto& [fd, c] : connections_) net::shutdown_reading(fd);
        open.swap(connections_);
        finished_.clear();
    }
    for (auto& [fd, c] : open) {
        c->thread.join();
        net::close_socket(fd);
    }
}

void HttpServer::reap_finished() {
    std::vector<std::pair<int, std::unique_ptr<Connection>>> done;
    {
        std::lock_guard lock(mutex_);
        for (int fd : finished_) {
            auto it = connections_.find(fd);
            if (it == connections_.end()) continue;
            done.emplace_back(fd, std::move(it->second));
            connections_.erase(it);
        }
        finished_.clear();
        if (done.empty()) return;
        ++reaping_;
    }
    for (auto& [fd, c] : done) {
        c->thread.join();
        net::close_socket(fd);  // closed only now, so the number is not reused while listed
    }
    done.clear();
    std::lock_guard lock(mutex_);
    --reaping_;
    ended_.notify_all();
}

void HttpServer::wait_until_idle() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return serving_ == 0; });
    lock.unlock();
    // Joined here rather than at the acceptor's next wake-up, which may be
    // a poll interval away.
    reap_finished();
    lock.lock();
    ended_.wait(lock, [this] { return reaping_ == 0; });
}

// With the lock held. Strangers, oldest first, then logged-in connections
// left unused, then connections in a login of the peer that holds the most of
// them, make way for a newcomer: idle, trickling or flooding peers must not
// lock out a client that holds a session or is logging in.
bool HttpServer::make_room() {
    std::size_t live = 0;
    Connection* unproven = nullptr;
    Connection* fresh = nullptr;
    Connection* unused = nullptr;
    const std::int64_t now = now_ns();
    auto ago = [&](auto d) { return now - std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
    const std::int64_t unused_since = ago(kUnusedAfter), held_since = ago(kLoginHold), fresh_since = ago(kFreshFor);
    std::map<std::int64_t, std::pair<std::size_t, Connection*>> logins;  // by peer: how many, the oldest
    auto older = [](Connection* a, Connection* b) { return !b || a->id < b->id; };
    for (auto& [fd, c] : connections_) {
        if (c->gone) continue;
        ++live;
        if (c->proven) {
            if (c->idle && c->idle_since < unused_since && older(c.get(), unused)) unused = c.get();
        } else if (c->in_login > held_since) {
            auto& [count, oldest] = logins[c->peer];
            ++count;
            if (older(c.get(), oldest)) oldest = c.get();
        } else if (!c->answered && c->accepted > fresh_since) {
            if (older(c.get(), fresh)) fresh = c.get();
        } else if (older(c.get(), unproven)) {
            unproven = c.get();
        }
    }
    if (live < kMaxConnections) return true;
    Connection* victim = unproven ? unproven : unused;
    if (!victim) {
        std::size_t most = kHeldLoginsPerPeer;
        for (auto& [peer, held] : logins)
            if (held.first > most) most = held.first, victim = held.second;
    }
    if (!victim) victim = fresh;
    if (!victim) return false;
    victim->gone = true;
    for (auto& [fd, c] : connections_)
        if (c.get() == victim) net::shutdown_both(fd);
    return true;
}

void HttpServer::admit_connection(int fd) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !make_room()) {
        send_all(fd, render(refusal(503, "Too many connections"), true));
        net::close_socket(fd);
        return;
    }
    auto conn = std::make_unique<Connection>();
    conn->id = ++next_id_;
    conn->idle_since = now_ns();
    conn->accepted = conn->idle_since;
    Connection& c = *conn;
    try {
        auto [it, added] = connections_.emplace(fd, std::move(conn));
        try {
            c.thread = std::thread([this, fd, &c] { serve(fd, c); });
            ++serving_;
        } catch (const std::system_error&) {
            connections_.erase(it);
            throw;
        }
    } catch (const std::exception&) {
        // No thread or no memory for one more connection: refuse it, stay up.
        send_all(fd, render(refusal(503, "Too many connections"), true));
        net::close_socket(fd);
    }
}

void HttpServer::accept_loop() {
    while (!stopping_) {
        net::PollFd p{};
        p.fd = listen_fd_;
        p.events = POLLIN;
        int n = net::poll(&p, 1, 200);
        reap_finished();
        if (n <= 0) continue;
        int fd = net::accept_connection(listen_fd_);
        if (fd < 0) {
            // Out of descriptors: give the connections a moment to end.
            if (net::out_of_resources(net::last_error()))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        net::set_no_delay(fd);
        // A peer that stops reading must not hold an answer's thread for ever.
        net::set_send_timeout(fd, kRequestMs);
        admit_connection(fd);
    }
}

bool HttpServer::reserve(std::size_t bytes) {
    std::size_t held = buffered_.load();
    do {
        if (held + bytes > kMaxBufferedBytes) return false;
    } while (!buffered_.compare_exchange_weak(held, held + bytes));
    return true;
}

void HttpServer::release(std::size_t bytes) { buffered_ -= bytes; }

void HttpServer::serve(int fd, Connection& conn) {
    try {
        std::string buf;
        while (serve_one(fd, conn, buf)) {
        }
    } catch (const std::exception&) {
        // Out of memory, most likely: this connection ends, the server stays.
    }
    conn.gone = true;
    net::shutdown_both(fd);
    try {
        if (handlers_.closed) handlers_.closed(conn.id);
    } catch (const std::exception&) {
    }
    std::lock_guard lock(mutex_);
    finished_.push_back(fd);
    --serving_;
    ended_.notify_all();
}

// One request and its answer; false when the connection is to end.
bool HttpServer::serve_one(int fd, Connection& conn, std::string& buf) {
    conn.idle_since = now_ns();
    conn.idle = buf.empty();
    // Once a request has begun, all of it must arrive in time: a peer that
    // trickles bytes must not hold the connection for ever.
    std::size_t end;
    std::size_t searched = 0;
    bool began = !buf.empty();
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestMs);
    while ((end = buf.find("\r\n\r\n", searched)) == std::string::npos) {
        if (buf.size() >= kMaxHeaderBytes) {
            send_all(fd, render(refusal(431, "Request headers too long"), true));
            return false;
        }
        searched = buf.size() < 3 ? 0 : buf.size() - 3;
        int wait = began ? ms_left(deadline) : kIdleMs;
        if (wait == 0 || conn.gone || !read_more(fd, buf, wait, kMaxHeaderBytes + 4 - buf.size())) return false;
        if (!began) deadline = Clock::now() + std::chrono::milliseconds(kRequestMs);
        began = true;
        conn.idle = false;
    }
    conn.idle = false;
    if (end + 4 > kMaxHeaderBytes) {
        send_all(fd, render(refusal(431, "Request headers too long"), true));
        return false;
    }

    HttpRequest req;
    req.connection = conn.id;
    req.gone = &conn.gone;
    req.authenticated = &conn.proven;
    req.in_login = &conn.in_login;
    std::string_view head(buf.data(), end);
    std::size_t line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    std::size_t sp1 = line.find(' ');
    std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.substr(sp2 + 1).rfind("HTTP/1.", 0) != 0) {
        send_all(fd, render(refusal(400, "Malformed request line"), true));
        return false;
    }
    req.method = std::string(line.substr(0, sp1));
    req.path = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    bool close_after = line.substr(sp2 + 1) == "HTTP/1.0";
    bool have_length = false;
    std::size_t length = 0;
    std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
    const bool head_ok = wire::for_each_header(
        head, pos,
        [&](std::string name, std::string_view value) {
            if (name == "content-length") {
                auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
                if (ec != std::errc() || p != value.data() + value.size() || have_length) {
                    send_all(fd, render(refusal(400, "Bad Content-Length"), true));
                    return false;
                }
                have_length = true;
            } else if (name == "transfer-encoding") {
                send_all(fd, render(refusal(501, "Transfer-Encoding is not supported"), true));
                return false;
            } else if (name == "connection") {
                close_after = wire::lower_ascii(value) == "close";
            }
            req.headers.emplace_back(std::move(name), std::string(value));
            return true;
        },
        [&] {
            send_all(fd, render(refusal(400, "Malformed header"), true));
            return false;
        });
    if (!head_ok) return false;
    std::size_t body_start = end + 4;

    auto answer = [&](const HttpResponse& res, bool close) {
        conn.answered = true;
        return send_all(fd, render(res, close)) && !close;
    };
    // Only our own client's requests: a web page can send a POST to the
    // loopback too, but not with our Host (a rebound name), without an Origin
    // or with a JSON body.
    if (!addressed_here(req.header("host")))
        return answer(refusal(403, "Request refused: it is not addressed to this server"), true);
    for (const auto& [name, value] : req.headers)
        if (name == "origin") return answer(refusal(403, "Request refused: it comes from a web page"), true);
    if (req.method != "POST") {
        if (length > 0) return answer(refusal(405, "Only POST is served"), true);
        buf.erase(0, body_start);
        return answer(refusal(405, "Only POST is served"), close_after || stopping_);
    }
    if (auto type = wire::lower_ascii(req.header("content-type")); type.substr(0, type.find(';')) != wire::kJsonType)
        return answer(refusal(415, "Request refused: the body must be application/json"), true);
    // In a login from the moment its head is read: waiting for the server's
    // lock must not leave it to be pushed out. The handler says when it ends.
    if (req.path == wire::kChallengePath || req.path == wire::kLoginPath) conn.in_login = now_ns();
    if (!conn.peer_looked_up && req.path != wire::kCallPath) {
        // Logins are budgeted per peer; a call's session says who it is.
        conn.peer = net::peer_owner(fd);
        conn.peer_looked_up = true;
    }
    req.peer = conn.peer;
    if (!have_length) return answer(refusal(411, "Content-Length required"), true);
    if (length > kMaxBodyBytes) return answer(refusal(413, "Request too large"), true);
    // Who may send a body of this size is known from the head alone: refuse
    // before reading it, so strangers cannot make the server hold their data.
    if (handlers_.admit)
        if (auto refused = handlers_.admit(req, length)) return answer(*refused, true);
    if (!reserve(length)) return answer(refusal(503, "The server is busy with other large requests"), true);
    struct Held {
        HttpServer& server;
        std::size_t bytes;
        ~Held() { server.release(bytes); }
    } held{*this, length};

    // Reserved once from the length: a body grown by appending takes up to
    // twice its size.
    std::size_t have = std::min(buf.size() - body_start, length);
    req.body.reserve(length);
    req.body.assign(buf, body_start, have);
    buf.erase(0, body_start + have);
    while (req.body.size() < length) {
        int wait = ms_left(deadline);
        if (wait == 0 || conn.gone || !read_more(fd, req.body, wait, length - req.body.size())) return false;
    }

    HttpResponse res;
    try {
        res = handlers_.handle(req);
    } catch (const std::exception&) {
        // An escaping exception would end the whole process.
        res = refusal(500, "The server failed on this request");
    }
    return answer(res, close_after || stopping_);
}

bool HttpServer::addressed_here(std::string_view host) const {
    const std::string port = ":" + std::to_string(port_);
    const std::string h = wire::lower_ascii(host);
    return h == "127.0.0.1" + port || h == "localhost" + port;
}

}  // namespace halvora::standin::detail
