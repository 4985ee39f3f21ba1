// The stand-in's HTTP layer against raw bytes: what it answers to requests
// that are malformed, split, pipelined or not ours.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::standin {
namespace {

namespace net = platform::net;

class Raw {
public:
    explicit Raw(std::uint16_t port) {
        fd_ = net::open_stream(AF_INET, 0, false);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        EXPECT_EQ(net::connect_socket(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    }
    ~Raw() { net::close_socket(fd_); }
    void send(const std::string& s) { ASSERT_EQ(net::send_some(fd_, s.data(), s.size()), static_cast<long>(s.size())); }
    // For peers the server may have dropped: whether the byte went out.
    bool try_send(char c) { return net::send_now(fd_, &c, 1) == 1; }
    // Everything until the server closes or is quiet for the given time.
    std::string receive(int quiet_ms = 300) {
        std::string out;
        char buf[4096];
        for (;;) {
            net::PollFd p{};
            p.fd = fd_;
            p.events = POLLIN;
            if (net::poll(&p, 1, quiet_ms) <= 0) break;
            long n = net::recv_some(fd_, buf, sizeof(buf));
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
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;  // a challenge request without a share
    EXPECT_NE(second, std::string::npos) << reply;
    EXPECT_NE(reply.find("carries no share"), std::string::npos);
    EXPECT_FALSE(raw.closed);
}

TEST(Http, OldHttpAndConnectionCloseEndTheConnection) {
    StandIn server("pw-http");
    for (const std::string& req : {std::string("POST /auth/challenge HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}"),
                                   post("/auth/challenge", "{}", "Connection: close\r\n")}) {
        Raw raw(server.port());
        raw.send(req);
        std::string reply = raw.receive();
        EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;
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

// The documented limit is the head with its blank line: 64 KiB passes, one
// byte more does not, however the bytes arrive.
TEST(Http, TheHeadMayTakeExactly64KiB) {
    StandIn server("pw-http");
    auto request_with_head_of = [](std::size_t head_bytes) {
        std::string start = "POST /auth/challenge HTTP/1.1\r\nContent-Length: 2\r\nX-Pad: ";
        return start + std::string(head_bytes - start.size() - 4, 'a') + "\r\n\r\n{}";
    };
    for (std::size_t size : {std::size_t{65536}, std::size_t{65537}, std::size_t{70000}}) {
        Raw raw(server.port());
        raw.send(request_with_head_of(size));
        std::string reply = raw.receive();
        // Within the limit, the login refuses the empty body; past it, the transport refuses the head.
        const char* expected = size <= 65536 ? "HTTP/1.1 401 " : "HTTP/1.1 431 ";
        EXPECT_EQ(reply.rfind(expected, 0), 0u) << size << " -> " << reply.substr(0, 40);
    }
}

// Strangers that connect and then sit idle or send a byte now and then must
// not take every slot: a logged-in client that reconnects after an idle spell
// is still served.
TEST(Http, IdleAndTricklingStrangersDoNotLockOutASession) {
#ifndef _WIN32
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &files);
#endif
    const std::string password = "pw-crowd";
    for (int strangers : {64, 500}) {
        StandIn server(password);
        auto [s_i, g] = tervano::new_server("127.0.0.1", server.port(), password);
        g.call("setproperties", {"Title", "before"});
        std::vector<std::unique_ptr<Raw>> crowd;
        for (int i = 0; i < strangers; ++i) crowd.push_back(std::make_unique<Raw>(server.port()));
        std::atomic<bool> done{false};
        std::thread trickle([&] {
            while (!done) {
                for (std::size_t i = 0; i < crowd.size(); i += 2) crowd[i]->try_send('P');
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        int failures = 0;
        std::string first_error;
        for (int round = 0; round < 3; ++round) {
            // Past the client's idle limit, so each round opens a new connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            for (int i = 0; i < 20; ++i) {
                try {
                    g.call("setproperties", {"Title", "r" + std::to_string(round)});
                } catch (const tervano::TervanoError& e) {
                    if (failures++ == 0) first_error = e.what();
                }
            }
        }
        done = true;
        trickle.join();
        EXPECT_EQ(failures, 0) << strangers << " strangers: " << first_error;
    }
}

// A call counts as logged in from the moment its MAC is checked, not only once
// it is answered: a long first call on a fresh connection keeps its slot.
TEST(Http, ALongFirstCallOnAFreshConnectionKeepsItsSlot) {
    const std::string password = "pw-long";
    StandIn server(password);
    server.never_answer("gotomesh");
    tervano::ConnectOptions options;
    options.read_timeout = std::chrono::milliseconds(1500);
    auto [s_i, g] = tervano::new_server("127.0.0.1", server.port(), password, options);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next call opens a new connection
    auto outcome = std::async(std::launch::async, [&] {
        try {
            g.call("gotomesh");
            return std::string("answered");
        } catch (const tervano::TervanoError& e) {
            return std::string(e.reason() == tervano::TervanoError::Reason::timeout ? "timeout" : e.what());
        }
    });
    // The crowd comes once the call is held, its MAC checked.
    auto held = [&] {
        for (const auto& r : server.call_log())
            if (r.name == "gotomesh") return true;
        return false;
    };
    while (!held() && outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::unique_ptr<Raw>> crowd;
    for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<Raw>(server.port()));
    EXPECT_EQ(outcome.get(), "timeout");
    server.stop();
}

}  // namespace
}  // namespace halvora::standin
