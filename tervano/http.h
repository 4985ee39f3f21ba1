// The client's HTTP/1.1 transport: one keep-alive connection, one request at
// a time. Each request leaves in a single write, so the server wakes once per
// call; with small JSON bodies that halves the round trip on loopback.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvora::tervano::detail {

// A read timeout that never ends: the answer is awaited however long it takes.
inline constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();

class HttpFailure : public std::runtime_error {
public:
    enum class Kind { connect, timeout, broken, too_large };
    HttpFailure(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

struct HttpReply {
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string header(std::string_view lower_name) const;
};

class HttpConnection {
public:
    HttpConnection(std::string host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
                   std::chrono::milliseconds read_timeout);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Throws HttpFailure. Reconnects first when the connection is closed or
    // has been idle longer than idle_reconnect. The answer must come within
    // read_timeout, or the connection's own read timeout when that is zero;
    // kNoTimeLimit waits for as long as it takes. A reply whose head and body
    // would take more than max_reply bytes is refused from its head, unread
    // (zero: the transport's own bound).
    HttpReply post(std::string_view path, const std::vector<std::pair<std::string, std::string>>& headers,
                   std::string_view body, std::chrono::milliseconds read_timeout = {}, std::size_t max_reply = 0);
    void close();

private:
    void connect();
    void send_all(const std::string& data, std::chrono::steady_clock::time_point deadline);
    HttpReply read_reply(std::chrono::steady_clock::time_point deadline, std::size_t max_reply);
    // Appends up to max_bytes received bytes to into.
    void fill(std::string& into, std::size_t max_bytes, std::chrono::steady_clock::time_point deadline);
    bool usable() const;

    std::string host_;
    std::uint16_t port_;
    std::chrono::milliseconds connect_timeout_;
    std::chrono::milliseconds read_timeout_;
    int fd_ = -1;
    std::string in_;  // received bytes not yet consumed
    std::chrono::steady_clock::time_point last_used_{};
};

}  // namespace halvora::tervano::detail
