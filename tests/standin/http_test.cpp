// The stand-in's HTTP layer against raw bytes: what it answers to requests
// that are malformed, split, pipelined or not ours.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "standin/standin.h"

namespace halvora::standin {
namespace {

class Raw {
public:
    explicit Raw(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    }
    ~Raw() { ::close(fd_); }
    void send(const std::string& s) { ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }
    // Everything until the server closes or is quiet for the given time.
    std::string receive(int quiet_ms = 300) {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, quiet_ms) <= 0) break;
            ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    bool closed = false;

private:
    int fd_;
};

std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

TEST(Http, RefusesWhatIsNotOurs) {
    StandIn server("pw-http");
    struct Case {
        std::string request;
        const char* status_line;
        bool closes;
    };
    const Case cases[] = {
        {"GET /auth/challenge HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 405 ", false},
        {post("/nowhere", "{}"), "HTTP/1.1 404 ", false},
        {"POST /auth/challenge HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 411 ", true},
        {"POST /call HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 ", true},
        {"POST /call HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "HTTP/1.1 400 ", true},
        {"POST /call HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 400 ", true},
        {"POST /call HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 ", true},
        {"HELLO\r\n\r\n", "HTTP/1.1 400 ", true},
        {"POST /call HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", "HTTP/1.1 413 ", true},
        {"POST /call HTTP/1.1\r\nX: " + std::string(70000, 'a'), "HTTP/1.1 431 ", true},
        {post("/call", "{}"), "HTTP/1.1 401 ", false},  // not logged in
    };
    for (const auto& c : cases) {
        Raw raw(server.port());
        raw.send(c.request);
        std::string reply = raw.receive();
        EXPECT_EQ(reply.rfind(c.status_line, 0), 0u) << c.request.substr(0, 60) << " -> " << reply.substr(0, 60);
        EXPECT_EQ(raw.closed, c.closes) << c.request.substr(0, 60);
    }
}

TEST(Http, SplitAndPipelinedRequestsAreEachAnsweredInOrder) {
    StandIn server("pw-http");
    Raw raw(server.port());
    std::string two = post("/auth/challenge", "{}") + post("/nowhere", "{}");
    for (char c : two) raw.send(std::string(1, c));  // one byte per write
    std::string reply = raw.receive();
    auto second = reply.find("HTTP/1.1 404");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(second, std::string::npos) << reply;
    EXPECT_NE(reply.find("\"challenge\""), std::string::npos);
    EXPECT_FALSE(raw.closed);
}

TEST(Http, OldHttpAndConnectionCloseEndTheConnection) {
    StandIn server("pw-http");
    for (const std::string& req : {std::string("POST /auth/challenge HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}"),
                                   post("/auth/challenge", "{}", "Connection: close\r\n")}) {
        Raw raw(server.port());
        raw.send(req);
        std::string reply = raw.receive();
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        EXPECT_TRUE(raw.closed);
    }
}

TEST(Http, StopClosesIdleConnectionsAtOnce) {
    auto server = std::make_unique<StandIn>("pw-http");
    Raw idle(server->port());
    idle.send(post("/auth/challenge", "{}"));
    idle.receive(200);
    auto stopped = std::async(std::launch::async, [&] { server->stop(); });
    // Far below the 60 s an idle connection may otherwise stay.
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    idle.receive(1000);
    EXPECT_TRUE(idle.closed);
}

}  // namespace
}  // namespace halvora::standin
