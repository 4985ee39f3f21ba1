// The stand-in's HTTP layer against raw bytes: what it answers to requests
// that are malformed, split, pipelined or not ours.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "standin/standin.h"
#include "tervano/tervano.h"
#include "tervano/wire.h"

namespace halvora::standin {
namespace {

namespace net = platform::net;
namespace wire = tervano::wire;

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

// The first line and the headers every request of our own client has.
std::string start(const std::string& line, std::uint16_t port) {
    return line + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Type: application/json\r\n";
}

std::string post(std::uint16_t port, const std::string& path, const std::string& body, const std::string& extra = "") {
    return start("POST " + path + " HTTP/1.1", port) + "Content-Length: " + std::to_string(body.size()) + "\r\n" +
           extra + "\r\n" + body;
}

TEST(Http, RefusesWhatIsNotOurs) {
    StandIn server("pw-http");
    const std::uint16_t port = server.port();
    const std::string call = start("POST /call HTTP/1.1", port);
    struct Case {
        std::string request;
        const char* status_line;
        bool closes;
    };
    const Case cases[] = {
        {start("GET /auth/challenge HTTP/1.1", port) + "\r\n", "HTTP/1.1 405 ", false},
        {post(port, "/nowhere", "{}"), "HTTP/1.1 404 ", false},
        {start("POST /auth/challenge HTTP/1.1", port) + "\r\n", "HTTP/1.1 411 ", true},
        {call + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 ", true},
        {call + "Content-Length: 1x\r\n\r\n", "HTTP/1.1 400 ", true},
        {call + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 400 ", true},
        {call + "no colon here\r\n\r\n", "HTTP/1.1 400 ", true},
        {"HELLO\r\n\r\n", "HTTP/1.1 400 ", true},
        {call + "Content-Length: 999999999999\r\n\r\n", "HTTP/1.1 413 ", true},
        {call + "X: " + std::string(70000, 'a'), "HTTP/1.1 431 ", true},
        {post(port, "/call", "{}"), "HTTP/1.1 401 ", false},  // not logged in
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
    std::string two = post(server.port(), "/auth/challenge", "{}") + post(server.port(), "/nowhere", "{}");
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
    for (const std::string& req : {start("POST /auth/challenge HTTP/1.0", server.port()) + "Content-Length: 2\r\n\r\n{}",
                                   post(server.port(), "/auth/challenge", "{}", "Connection: close\r\n")}) {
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
    idle.send(post(server->port(), "/auth/challenge", "{}"));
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
    auto request_with_head_of = [&](std::size_t head_bytes) {
        std::string first = start("POST /auth/challenge HTTP/1.1", server.port()) + "Content-Length: 2\r\nX-Pad: ";
        return first + std::string(head_bytes - first.size() - 4, 'a') + "\r\n\r\n{}";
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

// A web page can make a browser POST to the loopback, and a rebinding page
// can do so under its own name: such requests are refused before any login
// work, whatever their body.
TEST(Http, BrowserShapedRequestsAreRefused) {
    StandIn server("pw-http");
    const std::string port = std::to_string(server.port());
    const std::string share = R"({"share":"04)" + std::string(128, '0') + R"("})";
    auto with = [&](const std::string& headers) {
        return "POST /auth/challenge HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(share.size()) +
               "\r\n\r\n" + share;
    };
    const std::string json_type = "Content-Type: application/json\r\n";
    struct Case {
        std::string request;
        const char* status_line;
    };
    const Case cases[] = {
        {with("Host: evil.example:" + port + "\r\n" + json_type), "HTTP/1.1 403 "},
        {with("Host: 127.0.0.1\r\n" + json_type), "HTTP/1.1 403 "},
        {with("Host: 127.0.0.1:1\r\n" + json_type), "HTTP/1.1 403 "},
        {with(json_type), "HTTP/1.1 403 "},
        {with("Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example\r\n" + json_type), "HTTP/1.1 403 "},
        {with("Host: localhost:" + port + "\r\nContent-Type: text/plain\r\n"), "HTTP/1.1 415 "},
        {with("Host: localhost:" + port + "\r\n"), "HTTP/1.1 415 "},
    };
    for (const auto& c : cases) {
        Raw raw(server.port());
        raw.send(c.request);
        std::string reply = raw.receive();
        EXPECT_EQ(reply.rfind(c.status_line, 0), 0u) << c.request.substr(0, 120) << " -> " << reply.substr(0, 60);
        EXPECT_TRUE(raw.closed);
    }
    // Nothing reached the login: no failure counted.
    EXPECT_EQ(server.failed_logins(), 0u);
    // Our own client's form passes, by either name.
    Raw ours(server.port());
    ours.send(with("Host: LocalHost:" + port + "\r\nContent-Type: application/json; charset=utf-8\r\n"));
    EXPECT_EQ(ours.receive().rfind("HTTP/1.1 401 ", 0), 0u);  // the share is no point: a login matter
}

#ifdef __linux__
std::size_t threads_of_this_process() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory();
    return n;
}

// Each view opens an Output server; closing it must end its listener and
// threads, and it takes no login after.
TEST(Http, ClosedOutputServersStop) {
    const std::string password = "pw-output";
    StandIn server(password);
    auto [s_i, g_i] = tervano::new_server("127.0.0.1", server.port(), password);
    g_i.call("gotostages");
    const std::size_t before = threads_of_this_process();
    std::uint16_t first = 0;
    for (int k = 0; k < 300; ++k) {
        auto port = static_cast<std::uint16_t>(g_i.call("view", {g_i.attr("Phases")[-1]}).as_int());
        if (!first) first = port;
        auto [s_o, g_o] = tervano::new_server("127.0.0.1", port, password);
        ASSERT_NO_THROW(g_o.call("close")) << "view " << k;
    }
    // They stop in the background; wait for it, not for a fixed time.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (threads_of_this_process() > before + 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(threads_of_this_process(), before + 4);
    EXPECT_THROW(tervano::new_server("127.0.0.1", first, password), tervano::TervanoError);
}

// The peak resident memory since the call, from /proc.
struct PeakMemory {
    PeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
    static long kib(const char* field) {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
        return -1;
    }
    long start = kib("VmRSS:");
    long growth() const { return kib("VmHWM:") - start; }
};

// Two bodies of 256 MiB from a live session with a wrong MAC: the server
// holds each once, not grown by appending nor copied to be checked.
TEST(Http, LargeBodiesCostTheirSizeOnce) {
    const std::string password = "pw-large";
    StandIn server(password);
    wire::Spake2 me(wire::Spake2::Side::client, password);
    Raw login(server.port());
    const std::string share = R"({"share":")" + me.share() + R"("})";
    login.send(start("POST /auth/challenge HTTP/1.1", server.port()) + "Content-Length: " +
               std::to_string(share.size()) + "\r\n\r\n" + share);
    std::string answer = login.receive();
    auto j = nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
    ASSERT_TRUE(me.finish(j["share"].get<std::string>()));
    const std::string confirm = R"({"confirmation":")" + me.client_confirmation() + R"("})";
    login.send(start("POST /auth/login HTTP/1.1", server.port()) + "Content-Length: " +
               std::to_string(confirm.size()) + "\r\n\r\n" + confirm);
    answer = login.receive();
    const std::string session =
        nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4))["session"].get<std::string>();

    const std::size_t size = std::size_t{256} << 20;
    PeakMemory peak;
    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int i = 0; i < 2; ++i) {
        senders.emplace_back([&] {
            Raw raw(server.port());
            raw.send(start("POST /call HTTP/1.1", server.port()) + "Content-Length: " + std::to_string(size) +
                     "\r\nX-Trv-Session: " + session + "\r\nX-Trv-Seq: 1\r\nX-Trv-Mac: 00\r\n\r\n");
            const std::string chunk(1 << 20, ' ');
            for (std::size_t sent = 0; sent < size; sent += chunk.size()) raw.send(chunk);
            if (raw.receive(5000).rfind("HTTP/1.1 401 ", 0) == 0) ++refused;
        });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(refused.load(), 2);
    // Each body once, and a little for the rest; before, about twice that.
    EXPECT_LT(peak.growth(), 600L * 1024) << peak.growth() << " KiB";
}
#endif

}  // namespace
}  // namespace halvora::standin
