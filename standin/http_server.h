// A small HTTP/1.1 server for the stand-in: loopback only, keep-alive, one
// thread per connection, each answer written in a single send. Small on
// purpose: it serves JSON POSTs of our own protocol and refuses the rest.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace halvora::standin::detail {

struct HttpRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    std::uint64_t connection = 0;             // never reused within one server
    const std::atomic<bool>* gone = nullptr;  // set once the connection is being closed
    // The handler sets it once the request proves it came from a logged-in
    // peer: from then on a newcomer may not push the connection out, not even
    // while this request is still being served.
    std::atomic<bool>* authenticated = nullptr;
    // Set (to the steady clock in ns) when a login request's head has been
    // read; the handler sets it back to 0 when the login is over. Within
    // kLoginHold of that time a newcomer may push the connection out only
    // when its peer holds many such connections.
    std::atomic<std::int64_t>* in_login = nullptr;
    // Who connected: the owner of the peer's socket, as the system tells it
    // (a user id), or kUnknownPeer. Only known for the login paths.
    std::int64_t peer = -1;
    std::string header(std::string_view lower_name) const;
};

inline constexpr std::int64_t kUnknownPeer = -1;
// Longer than any one login may take (the client waits 5 s for each answer).
inline constexpr std::chrono::seconds kLoginHold{10};
// A peer's connections in a login that are safe from being pushed out.
inline constexpr std::size_t kHeldLoginsPerPeer = 4;

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // JSON
};

struct HttpHandlers {
    // The request with its head only, and its body's length: an answer here
    // refuses it before the body is read (the connection then closes).
    std::function<std::optional<HttpResponse>(const HttpRequest&, std::size_t length)> admit;
    std::function<HttpResponse(const HttpRequest&)> handle;
    // After a connection's last answer.
    std::function<void(std::uint64_t connection)> closed;
};

class HttpServer {
public:
    explicit HttpServer(HttpHandlers handlers) : handlers_(std::move(handlers)) {}
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1; port 0 takes a free one. Throws std::runtime_error.
    std::uint16_t bind(std::uint16_t port);
    void start();
    // Closes the listener and every connection, then joins all threads.
    // Handlers that block must be released before. Idempotent.
    void stop();
    // Returns once every accepted connection has ended and its thread is
    // joined, so nothing of a finished exchange still runs or holds memory.
    void wait_until_idle();

private:
    struct Connection {
        std::uint64_t id = 0;
        std::thread thread;
        std::atomic<bool> gone{false};
        std::atomic<bool> proven{false};  // has carried an authenticated request
        std::atomic<bool> idle{true};     // between requests
        std::atomic<std::int64_t> idle_since{0};  // steady clock, ns
        std::atomic<std::int64_t> in_login{0};    // steady clock, ns; 0: not in a login
        std::atomic<std::int64_t> peer{kUnknownPeer};
        std::int64_t accepted = 0;           // steady clock, ns
        std::atomic<bool> answered{false};  // one of its requests has been answered
        bool peer_looked_up = false;  // by the connection's own thread
    };

    void accept_loop();
    void admit_connection(int fd);
    bool make_room();
    void serve(int fd, Connection& conn);
    bool serve_one(int fd, Connection& conn, std::string& buf);
    bool reserve(std::size_t bytes);
    void release(std::size_t bytes);
    void reap_finished();
    bool addressed_here(std::string_view host) const;

    HttpHandlers handlers_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex stop_mutex_;  // a second stop() waits until the first has joined everything
    std::thread acceptor_;
    std::mutex mutex_;
    std::map<int, std::unique_ptr<Connection>> connections_;  // by socket
    std::vector<int> finished_;                               // sockets whose thread has ended
    std::size_t serving_ = 0;  // connection threads not yet ended
    std::size_t reaping_ = 0;  // reapers joining threads taken off the lists
    std::condition_variable ended_;
    std::uint64_t next_id_ = 0;
    std::atomic<std::size_t> buffered_{0};  // body bytes of requests being read or served
};

}  // namespace halvora::standin::detail
