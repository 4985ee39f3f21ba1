// Opening connections: login, refusal, nothing listening, new, reconnects.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "silent_port.h"
#include "standin/standin.h"
#include "tervano/tervano.h"
#include "tervano/wire.h"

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
        EXPECT_EQ(std::string(e.what()).rfind("The password was refused by the TERVANO scripting server at 127.0.0.1:", 0), 0u)
            << e.what();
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

// An impostor on the port gets the client's share and nothing more: the
// client waits for the server's proof before it sends anything else, and the
// share alone does not let anyone test password guesses.
TEST(Connection, AnImpostorGetsNothingToGuessThePasswordFrom) {
    using json = nlohmann::json;
    struct Case {
        const char* what;
        std::function<json(const std::string& client_share)> answer;
    };
    const Case cases[] = {
        {"a share and proof made with a guess",
         [](const std::string& share) {
             wire::Spake2 guess(wire::Spake2::Side::server, "correct horse 6");
             guess.finish(share);
             return json{{"share", guess.share()}, {"confirmation", guess.server_confirmation()}};
         }},
        {"the client's own share sent back", [](const std::string& share) {
             return json{{"share", share}, {"confirmation", std::string(64, '0')}};
         }},
        {"no share", [](const std::string&) { return json{{"confirmation", std::string(64, '0')}}; }},
        {"the old challenge", [](const std::string&) { return json{{"challenge", std::string(64, 'c')}}; }},
    };
    for (const auto& c : cases) {
        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> received;  // path, body
        httplib::Server fake;
        fake.Post(".*", [&](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(mutex);
            received.emplace_back(q.path, q.body);
            std::string share = json::parse(q.body, nullptr, false).value("share", "");
            r.set_content(c.answer(share).dump(), "application/json");
        });
        int port = fake.bind_to_any_port("127.0.0.1");
        std::thread th([&] { fake.listen_after_bind(); });
        while (!fake.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                new_server("127.0.0.1", static_cast<std::uint16_t>(port), kPassword);
                ADD_FAILURE() << c.what << ": no error";
            } catch (const TervanoError& e) {
                EXPECT_EQ(e.reason(), TervanoError::Reason::refused) << c.what;
                EXPECT_NE(std::string(e.what()).find("could not prove"), std::string::npos) << e.what();
            }
        }
        fake.stop();
        th.join();
        ASSERT_EQ(received.size(), 2u) << c.what;  // one request per login, then nothing
        for (const auto& [path, body] : received) {
            EXPECT_EQ(path, "/auth/challenge") << c.what;
            json j = json::parse(body);
            ASSERT_EQ(j.size(), 1u) << body;
            EXPECT_EQ(j["share"].get<std::string>().size(), 130u) << body;  // a point of the curve
        }
        EXPECT_NE(received[0].second, received[1].second) << c.what;  // fresh each time
    }
}

}  // namespace
}  // namespace halvora::tervano
