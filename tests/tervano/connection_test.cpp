// Opening connections: login, refusal, nothing listening, new, reconnects.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "silent_port.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

const std::string kPassword = "correct horse 7";

TEST(Connection, NewServerReturnsServerAndGlobalOfOneSession) {
    standin::StandIn server(kPassword);
    auto [s_i, g] = new_server("127.0.0.1", server.port(), kPassword);
    EXPECT_FALSE(g.empty());
    EXPECT_EQ(g.attr("_trv_type").as_text(), "Global");
    EXPECT_EQ(server.mode(), standin::Mode::soil);
}

TEST(Connection, LocalhostByNameReachesTheLoopbackServer) {
    standin::StandIn server(kPassword);
    auto [s_i, g] = new_server("localhost", server.port(), kPassword);
    g.call("setproperties", {"Title", "x"});
    EXPECT_EQ(server.properties().at("Title"), standin::Value("x"));
}

TEST(Connection, WrongPasswordIsRefusedWithTheServersText) {
    standin::StandIn server(kPassword);
    try {
        new_server("127.0.0.1", server.port(), "wrong");
        FAIL() << "no error";
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::refused);
        EXPECT_STREQ(e.what(), "The password was refused by the TERVANO scripting server");
    }
    EXPECT_TRUE(server.call_log().empty());
}

TEST(Connection, InjectedRefusalRefusesEvenTheRightPassword) {
    standin::StandIn server(kPassword);
    server.refuse_password();
    EXPECT_THROW(new_server("127.0.0.1", server.port(), kPassword), TervanoError);
    server.refuse_password(false);
    EXPECT_NO_THROW(new_server("127.0.0.1", server.port(), kPassword));
}

TEST(Connection, NothingListeningNamesTheAddress) {
    SilentPort silent;
    std::uint16_t port = silent.port();
    try {
        new_server("127.0.0.1", port, kPassword);
        FAIL() << "no error";
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::transport);
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)), std::string::npos) << e.what();
    }
}

// Something holds the port and takes connections but never answers: the
// login gives up after the connect timeout, not after a call's long wait.
TEST(Connection, APeerThatNeverAnswersTheLoginTimesOut) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(fd, 4), 0);  // the kernel accepts; nobody reads
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ConnectOptions options;
    options.connect_timeout = std::chrono::milliseconds(300);
    auto pending = std::async(std::launch::async, [&] {
        try {
            new_server("127.0.0.1", ntohs(a.sin_port), kPassword, options);
            return std::string("connected");
        } catch (const TervanoError& e) {
            return std::string(e.reason() == TervanoError::Reason::timeout ? "timeout: " : "other: ") + e.what();
        }
    });
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the login hung";
    std::string outcome = pending.get();
    ::close(fd);
    EXPECT_EQ(outcome.rfind("timeout: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("did not answer the login challenge within 0.3 s"), std::string::npos) << outcome;
}

TEST(Connection, NoMessageEverContainsThePassword) {
    standin::StandIn server(kPassword);
    std::vector<std::string> texts;
    for (const std::string& pw : {std::string("wrong"), kPassword + "x"}) {
        try {
            new_server("127.0.0.1", server.port(), pw);
        } catch (const TervanoError& e) {
            texts.emplace_back(e.what());
        }
    }
    auto [s_i, g] = new_server("127.0.0.1", server.port(), kPassword);
    try {
        g.call("nosuchcommand", {kPassword});
    } catch (const TervanoError& e) {
        texts.emplace_back(e.what());
    }
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& t : texts) EXPECT_EQ(t.find("correct horse"), std::string::npos) << t;
}

TEST(Connection, NewEmptiesTheProjectAndReconnectKeepsIt) {
    standin::StandIn server(kPassword);
    {
        auto [s_i, g] = new_server("127.0.0.1", server.port(), kPassword);
        g.call("borehole", {1.0, 2.0});
        g.call("gotostructures");
    }
    auto [s2, g2] = new_server("127.0.0.1", server.port(), kPassword);
    EXPECT_EQ(g2.attr("Boreholes").size(), 1u);  // a second connection sees the same project
    EXPECT_EQ(server.mode(), standin::Mode::structures);
    s2.new_project();
    EXPECT_EQ(g2.attr("Boreholes").size(), 0u);
    EXPECT_EQ(server.mode(), standin::Mode::soil);
    EXPECT_EQ(server.commands().back(), "s_i.new()");
}

TEST(Connection, HandlesFromBeforeNewNoLongerResolve) {
    standin::StandIn server(kPassword);
    auto [s_i, g] = new_server("127.0.0.1", server.port(), kPassword);
    Value borehole = g.call("borehole", {0, 0});
    s_i.new_project();
    try {
        borehole.set("Head", -2.0);
        FAIL() << "no error";
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::server);
        EXPECT_NE(std::string(e.what()).find("no longer exists"), std::string::npos) << e.what();
    }
}

// The session outlives its TCP connection: after an idle spell the client
// reconnects and the server still knows it.
TEST(Connection, AnIdleSessionGoesOnOverAFreshConnection) {
    standin::StandIn server(kPassword);
    auto [s_i, g] = new_server("127.0.0.1", server.port(), kPassword);
    g.call("setproperties", {"Title", "before"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    g.call("setproperties", {"Title", "after"});
    EXPECT_EQ(server.properties().at("Title"), standin::Value("after"));
}

TEST(Connection, ConnectionsFromSeveralThreadsEachKeepTheirSession) {
    standin::StandIn server(kPassword);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            try {
                auto [s, g] = new_server("127.0.0.1", server.port(), kPassword);
                for (int i = 0; i < 50; ++i) g.call("setproperties", {"Title", "t" + std::to_string(t)});
            } catch (...) {
                ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(server.commands().size(), 300u);
}

// A server that does not know the password cannot pose as TERVANO: the
// client checks the proof in the login answer.
TEST(Connection, ServerWithoutTheRightProofIsNotTrusted) {
    httplib::Server fake;
    fake.Post("/auth/challenge", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"({"challenge":"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"})",
                      "application/json");
    });
    fake.Post("/auth/login", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"({"session":"abc","proof":"0000"})", "application/json");
    });
    int port = fake.bind_to_any_port("127.0.0.1");
    std::thread th([&] { fake.listen_after_bind(); });
    while (!fake.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
        new_server("127.0.0.1", static_cast<std::uint16_t>(port), kPassword);
        ADD_FAILURE() << "no error";
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::refused);
        EXPECT_NE(std::string(e.what()).find("could not prove"), std::string::npos) << e.what();
    }
    fake.stop();
    th.join();
}

}  // namespace
}  // namespace halvora::tervano
