// A small HTTP/1.1 server for the stand-in: loopback only, keep-alive, one
// thread per connection, each answer written in a single send. Small on
// purpose: it serves JSON POSTs of our own protocol and refuses the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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
    std::string header(std::string_view lower_name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // JSON
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
public:
    explicit HttpServer(HttpHandler handler) : handler_(std::move(handler)) {}
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1; port 0 takes a free one. Throws std::runtime_error.
    std::uint16_t bind(std::uint16_t port);
    void start();
    // Closes the listener and every connection, then joins all threads.
    // Handlers that block must be released before. Idempotent.
    void stop();

private:
    void accept_loop();
    void serve(int fd);
    void reap_finished();

    HttpHandler handler_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex stop_mutex_;  // a second stop() waits until the first has joined everything
    std::thread acceptor_;
    std::mutex mutex_;
    std::map<int, std::thread> connections_;  // by socket
    std::vector<int> finished_;               // sockets whose thread has ended
};

}  // namespace halvora::standin::detail
