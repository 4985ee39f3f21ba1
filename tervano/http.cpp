/*
 * Sends JSON POST requests over one reused HTTP/1.1 socket and reads replies whose bodies are
 * framed by Content-Length. post() checks whether the open socket can still be used, reconnects if
 * not, writes the whole request and then parses one reply. The steps share fd_, where -1 means
 * closed, and in_, which holds bytes received but not yet consumed. Each wait is measured against
 * a deadline fixed before it starts. A transport failure surfaces as HttpFailure, and one raised
 * while sending or reading also closes the socket, so the next post() begins on a new connection.
 */
#include "tervano/http.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/socket.h"
#include "tervano/wire.h"

namespace halvora::tervano::detail {
namespace {

namespace net = platform::net;

using Clock = std::chrono::steady_clock;

// Servers keep an idle connection for at least 2 s; past half that we open a
// new one rather than race the server closing the old one.
constexpr auto kIdleReconnect = std::chrono::seconds(1);
constexpr auto kSpin = std::chrono::microseconds(100);
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;  // the head with its closing blank line
// The largest answer of a whole conversion of a 100 MB model is about 60 MB.
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

int remaining_ms(Clock::time_point deadline) {
    // The cast drops fractions, so with 0.9 ms left this gives 0 and poll only looks without
    // waiting.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    // The cap keeps the value within poll's int: a deadline of time_point::max() is far more
    // milliseconds than an int holds.
    return static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for the socket to become ready; false when the deadline passed first.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        net::PollFd p{};
        p.fd = fd;
        p.events = events;
        // The time left is worked out again on each turn, so a wait restarted after an
        // interruption does not run past the deadline.
        int n = net::poll(&p, 1, remaining_ms(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (!net::interrupted(net::last_error())) return true;  // let the following call report the error
    }
}

}  // namespace

// Names are compared exactly, so the caller must pass lower case. The first match wins, and an
// absent header reads the same as an empty one.
std::string HttpReply::header(std::string_view lower_name) const {
    for (const auto& [k, v] : headers)
        if (k == lower_name) return v;
    return {};
}

HttpConnection::HttpConnection(std::string host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
                               std::chrono::milliseconds read_timeout)
    : host_(std::move(host)), port_(port), connect_timeout_(connect_timeout), read_timeout_(read_timeout) {}

HttpConnection::~HttpConnection() { close(); }

void HttpConnection::close() {
    if (fd_ >= 0) net::close_socket(fd_);
    fd_ = -1;
    // Bytes left from the old connection would otherwise be parsed as the start of the next one's
    // reply.
    in_.clear();
}

bool HttpConnection::usable() const {
    if (fd_ < 0 || Clock::now() - last_used_ > kIdleReconnect) return false;
    // Readable while idle means the server closed (or sent garbage): start over.
    net::PollFd p{};
    p.fd = fd_;
    p.events = POLLIN;
    // Only a result of 0, nothing pending, lets the socket be reused; a poll error counts as
    // unusable too.
    return net::poll(&p, 1, 0) == 0;
}

void HttpConnection::connect() {
    close();
    net::start();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port_);
    int rc = ::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) throw HttpFailure(HttpFailure::Kind::connect, std::string("cannot resolve: ") + gai_strerror(rc));
    std::string last_error = "no address";
    // One deadline covers all the addresses, so a slow one uses up the time of those after it.
    auto deadline = Clock::now() + connect_timeout_;
    // Addresses are tried in the resolver's order until one connects; if none does, the error of
    // the last one tried is reported.
    for (addrinfo* ai = found; ai && fd_ < 0; ai = ai->ai_next) {
        int fd = net::open_stream(ai->ai_family, ai->ai_protocol, true);
        if (fd < 0) {
            last_error = net::error_text(net::last_error());
            continue;
        }
        int err = net::connect_socket(fd, ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen)) == 0 ? 0 : net::last_error();
        if (err != 0 && net::connect_in_progress(err)) {
            if (!wait_for(fd, POLLOUT, deadline)) {
                last_error = "connection timed out";
                net::close_socket(fd);
                continue;
            }
            // Poll also wakes for a connection that was refused, so readiness alone is not success
            // and the outcome is read from the socket.
            err = net::pending_error(fd);
        }
        if (err != 0) {
            last_error = net::error_text(err);
            net::close_socket(fd);
            continue;
        }
        net::set_no_delay(fd);
        fd_ = fd;
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) throw HttpFailure(HttpFailure::Kind::connect, last_error);
}

void HttpConnection::send_all(const std::string& data, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // A send may take only part of the data; the next turn continues after the bytes already
        // accepted.
        long n = net::send_some(fd_, data.data() + sent, data.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        int err = n < 0 ? net::last_error() : 0;
        if (n < 0 && net::interrupted(err)) continue;
        if (n < 0 && net::would_block(err)) {
            if (!wait_for(fd_, POLLOUT, deadline)) throw HttpFailure(HttpFailure::Kind::timeout, "sending timed out");
            continue;
        }
        throw HttpFailure(HttpFailure::Kind::broken, std::string("sending failed: ") + net::error_text(err));
    }
}

// Returns after the first successful read, so callers loop until they have enough. max_bytes must
// be above zero: a read of no bytes returns 0, which is taken as the server closing.
void HttpConnection::fill(std::string& into, std::size_t max_bytes, Clock::time_point deadline) {
    char buf[16384];
    // Most answers come within tens of microseconds; polling the socket that
    // long saves the far dearer sleep and wake-up of the calling thread.
    auto spin_until = Clock::now() + kSpin;
    for (;;) {
        long n = net::recv_some(fd_, buf, std::min(sizeof(buf), max_bytes));
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            return;
        }
        if (n == 0) throw HttpFailure(HttpFailure::Kind::broken, "the server closed the connection");
        int err = net::last_error();
        if (net::interrupted(err)) continue;
        if (net::would_block(err)) {
            if (Clock::now() < spin_until) continue;
            if (!wait_for(fd_, POLLIN, deadline)) throw HttpFailure(HttpFailure::Kind::timeout, "no answer in time");
            continue;
        }
        throw HttpFailure(HttpFailure::Kind::broken, std::string("receiving failed: ") + net::error_text(err));
    }
}

HttpReply HttpConnection::read_reply(Clock::time_point deadline, std::size_t max_reply) {
    const std::size_t max_head = std::min(kMaxHeaderBytes, max_reply);
    std::size_t end;
    std::size_t searched = 0;
    while ((end = in_.find("\r\n\r\n", searched)) == std::string::npos) {
        if (in_.size() >= max_head) throw HttpFailure(HttpFailure::Kind::broken, "reply headers too long");
        // The blank line may be split between two reads, so the search backs up three bytes: with
        // 100 bytes held, it resumes at 97.
        searched = in_.size() < 3 ? 0 : in_.size() - 3;
        fill(in_, max_head + 4 - in_.size(), deadline);
    }
    // The blank line can turn up in the last bytes read past the limit. This check also guarantees
    // that max_reply - (end + 4) below cannot wrap around.
    if (end + 4 > max_head) throw HttpFailure(HttpFailure::Kind::broken, "reply headers too long");
    std::string_view head(in_.data(), end);
    HttpReply reply;
    std::size_t line_end = head.find("\r\n");
    std::string_view status_line = head.substr(0, line_end);
    // "HTTP/1.1 200 OK"
    if (status_line.size() < 12 || status_line.substr(0, 5) != "HTTP/")
        throw HttpFailure(HttpFailure::Kind::broken, "not an HTTP reply");
    // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11, which the length check above makes
    // sure exist.
    std::string_view code = status_line.substr(9, 3);
    if (std::from_chars(code.data(), code.data() + 3, reply.status).ec != std::errc())
        throw HttpFailure(HttpFailure::Kind::broken, "bad HTTP status line");
    bool have_length = false, close_after = false;
    std::size_t length = 0;
    std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
    // A reply's line without a colon is passed over.
    wire::for_each_header(
        head, pos,
        [&](std::string name, std::string_view value) {
            if (name == "content-length") {
                auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
                if (ec != std::errc() || p != value.data() + value.size())
                    throw HttpFailure(HttpFailure::Kind::broken, "bad Content-Length");
                // Checked before the body is reserved, so an announced size cannot force a huge
                // allocation. With max_reply 1000 and a head of 200 bytes, up to 800 are accepted.
                if (length > std::min(kMaxBodyBytes, max_reply - (end + 4)))
                    throw HttpFailure(HttpFailure::Kind::too_large, "a reply of " + std::to_string(length) + " bytes");
                have_length = true;
            } else if (name == "transfer-encoding") {
                throw HttpFailure(HttpFailure::Kind::broken, "unsupported Transfer-Encoding");
            } else if (name == "connection" && wire::lower_ascii(value) == "close") {
                close_after = true;
            }
            reply.headers.emplace_back(std::move(name), std::string(value));
            return true;
        },
        [] { return true; });
    // On a connection that stays open, nothing else would mark the end of the body.
    if (!have_length) throw HttpFailure(HttpFailure::Kind::broken, "reply without Content-Length");
    // The body is read into its own string, reserved once: a large reply
    // costs its size, not twice that in growth and a copy.
    std::size_t body_start = end + 4;
    // Body bytes may have arrived with the head. With 300 bytes held, a body starting at 200 and a
    // length of 150, 100 are taken here and the loop below reads the other 50.
    std::size_t have = std::min(in_.size() - body_start, length);
    reply.body.reserve(length);
    reply.body.assign(in_, body_start, have);
    in_.erase(0, body_start + have);
    while (reply.body.size() < length) fill(reply.body, length - reply.body.size(), deadline);
    if (close_after) close();
    return reply;
}

HttpReply HttpConnection::post(std::string_view path, const std::vector<std::pair<std::string, std::string>>& headers,
                               std::string_view body, std::chrono::milliseconds read_timeout, std::size_t max_reply) {
    if (read_timeout.count() <= 0) read_timeout = read_timeout_;
    if (max_reply == 0) max_reply = kMaxHeaderBytes + kMaxBodyBytes;
    // Outside the try block because connect() leaves fd_ at -1 when it fails.
    if (!usable()) connect();
    std::string req;
    req.reserve(200 + body.size());
    req.append("POST ").append(path).append(" HTTP/1.1\r\nHost: ").append(host_).append(":");
    req.append(std::to_string(port_)).append("\r\nConnection: keep-alive\r\nContent-Type: application/json\r\n");
    req.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
    for (const auto& [k, v] : headers) req.append(k).append(": ").append(v).append("\r\n");
    req.append("\r\n").append(body);
    try {
        // Sending is limited by the connect timeout; the read timeout starts only once the request
        // has been written.
        send_all(req, Clock::now() + connect_timeout_);
        // kNoTimeLimit is mapped to the latest time point because adding it to the current time
        // would overflow.
        HttpReply reply =
            read_reply(read_timeout == kNoTimeLimit ? Clock::time_point::max() : Clock::now() + read_timeout, max_reply);
        // Idle time counts from the end of the last complete reply, not from when its request was
        // sent.
        last_used_ = Clock::now();
        return reply;
    } catch (const HttpFailure&) {
        // A late answer must never be taken for the next request's.
        close();
        // The request is not sent again here, since the server may already have acted on it.
        throw;
    }
}

}  // namespace halvora::tervano::detail
