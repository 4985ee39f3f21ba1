// The server's side of authentication: what it refuses, with raw requests.
#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

#include "standin/standin.h"
#include "tervano/tervano.h"
#include "tervano/wire.h"

namespace halvora::standin {
namespace {

using json = nlohmann::json;
namespace wire = tervano::wire;
const std::string kPassword = "pw-protocol";

struct Login {
    std::string session;
    std::string key;
};

// The client's side of the login, by hand.
struct Exchange {
    wire::Spake2 ours;
    json answer;
    int status = 0;
};

class Protocol : public ::testing::Test {
protected:
    void SetUp() override {
        http.set_keep_alive(true);  // a login's two steps share a connection
        http.set_tcp_nodelay(true);
    }

    StandIn server{kPassword};
    httplib::Client http{"127.0.0.1", server.port()};

    Exchange challenge(const std::string& password = kPassword, httplib::Client* over = nullptr) {
        Exchange e{wire::Spake2(wire::Spake2::Side::client, password), {}, 0};
        auto res = (over ? *over : http).Post(wire::kChallengePath, json{{"share", e.ours.share()}}.dump(), wire::kJsonType);
        e.status = res->status;
        e.answer = json::parse(res->body);
        if (e.status == 200) {
            EXPECT_TRUE(e.ours.finish(e.answer["share"].get<std::string>()));
        }
        return e;
    }

    httplib::Result confirm(const std::string& confirmation) {
        return http.Post(wire::kLoginPath, json{{"confirmation", confirmation}}.dump(), wire::kJsonType);
    }

    Login login() {
        Exchange e = challenge();
        EXPECT_EQ(e.answer["confirmation"], e.ours.server_confirmation());
        auto res = confirm(e.ours.client_confirmation());
        EXPECT_EQ(res->status, 200);
        return {json::parse(res->body)["session"].get<std::string>(), e.ours.session_key()};
    }

    httplib::Result send(const Login& l, std::uint64_t seq, const std::string& body, std::string mac = {}) {
        if (mac.empty()) mac = wire::request_mac(wire::MacKey(l.key), l.session, seq, body);
        sent_mac = mac;
        httplib::Headers h{{wire::kSessionHeader, l.session}, {wire::kSeqHeader, std::to_string(seq)},
                           {wire::kMacHeader, mac}};
        return http.Post(wire::kCallPath, h, body, wire::kJsonType);
    }
    std::string sent_mac;  // of the last request send() sent

    // Signed for the last request sent, and for no other.
    bool signed_for(const httplib::Result& res, const Login& l, std::uint64_t seq) {
        return wire::mac_equal(res->get_header_value(wire::kMacHeader),
                               wire::reply_mac(wire::MacKey(l.key), l.session, seq, sent_mac, res->status, res->body));
    }
};

const std::string kTitle = R"({"op":"call","target":"g","name":"setproperties","args":["Title","t"]})";

TEST_F(Protocol, AnAuthenticatedRequestIsAnsweredAndSigned) {
    Login l = login();
    auto res = send(l, 1, kTitle);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["ok"], true);
    EXPECT_TRUE(signed_for(res, l, 1));
}

// A handle goes out with its type, but a collection's, whose _trv_type read
// gives its items' types; coming in, the id alone counts.
TEST_F(Protocol, HandlesGoOutWithTheirType) {
    Login l = login();
    std::uint64_t seq = 0;
    auto reply = [&](const std::string& body) {
        auto res = send(l, ++seq, body);
        EXPECT_EQ(res->status, 200) << body;
        return json::parse(res->body);
    };
    json borehole = reply(R"({"op":"call","target":"g","name":"borehole","args":[1,2]})")["result"];
    ASSERT_TRUE(borehole.is_object());
    const std::string id = borehole.value("$obj", "");
    EXPECT_EQ(borehole, (json{{"$obj", id}, {"$type", "Borehole"}}));
    json boreholes = reply(R"({"op":"get","target":"g","name":"Boreholes"})")["result"];
    EXPECT_EQ(boreholes, (json{{"$obj", boreholes.value("$obj", "")}}));
    EXPECT_EQ(reply(R"({"op":"slice","target":")" + boreholes.value("$obj", "") + R"("})")["result"],
              json::array({borehole}));

    auto soillayer_on = [&](const json& handle) {
        return reply(json{{"op", "call"}, {"target", "g"}, {"name", "soillayer"}, {"args", {handle, 2}}}.dump());
    };
    EXPECT_EQ(soillayer_on({{"$obj", id}, {"$type", "Line"}})["ok"], true);
    EXPECT_EQ(soillayer_on({{"$obj", id}})["ok"], true);
    EXPECT_EQ(soillayer_on({{"$obj", id}, {"$type", 3}})["ok"], false);
    EXPECT_EQ(soillayer_on({{"$obj", id}, {"$name", "Borehole_1"}})["ok"], false);
    EXPECT_EQ(server.soil_layers().size(), 2u);
}

TEST_F(Protocol, RefusesRequestsThatAreNotBoundToTheSession) {
    Login l = login();
    ASSERT_EQ(send(l, 5, kTitle)->status, 200);
    struct Case {
        const char* what;
        std::function<httplib::Result()> request;
        std::uint64_t signed_seq;  // 0: unsigned, the request did not pass the check
    };
    const Case cases[] = {
        {"replayed", [&] { return send(l, 5, kTitle); }, 5},
        {"older sequence number", [&] { return send(l, 4, kTitle); }, 4},
        {"no session", [&] { return http.Post(wire::kCallPath, kTitle, wire::kJsonType); }, 0},
        {"unknown session", [&] { return send(Login{"feed", l.key}, 6, kTitle); }, 0},
        {"body changed after signing", [&] { return send(l, 6, kTitle, wire::request_mac(wire::MacKey(l.key), l.session, 6, "{}")); }, 0},
        {"signed with the wrong key", [&] { return send(l, 6, kTitle, wire::request_mac(wire::MacKey("guess"), l.session, 6, kTitle)); }, 0},
        {"sequence number not a number", [&] {
             httplib::Headers h{{wire::kSessionHeader, l.session}, {wire::kSeqHeader, "6x"},
                                {wire::kMacHeader, wire::request_mac(wire::MacKey(l.key), l.session, 6, kTitle)}};
             return http.Post(wire::kCallPath, h, kTitle, wire::kJsonType);
         }, 0},
    };
    for (const auto& c : cases) {
        auto res = c.request();
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 401) << c.what;
        EXPECT_EQ(json::parse(res->body)["ok"], false) << c.what;
        if (c.signed_seq) EXPECT_TRUE(signed_for(res, l, c.signed_seq)) << c.what;
        else EXPECT_FALSE(res->has_header(wire::kMacHeader)) << c.what;
    }
    EXPECT_EQ(server.commands().size(), 1u);  // only the first request ran
    EXPECT_EQ(send(l, 6, kTitle)->status, 200);
}

TEST_F(Protocol, AChallengeServesOneLoginOnOneConnection) {
    Exchange wrong = challenge("wrong");
    ASSERT_EQ(wrong.status, 200);  // the server cannot tell yet
    EXPECT_NE(wrong.answer["confirmation"], wrong.ours.server_confirmation());
    EXPECT_EQ(confirm(wrong.ours.client_confirmation())->status, 403);
    EXPECT_EQ(confirm(wrong.ours.client_confirmation())->status, 401);  // used up by the failed try

    Exchange right = challenge();
    EXPECT_EQ(right.answer["confirmation"], right.ours.server_confirmation());
    EXPECT_EQ(confirm(right.ours.client_confirmation())->status, 200);
    EXPECT_EQ(confirm(right.ours.client_confirmation())->status, 401);

    // A login's state belongs to the connection that asked for the challenge.
    httplib::Client other("127.0.0.1", server.port());
    other.set_keep_alive(true);
    Exchange elsewhere = challenge(kPassword, &other);
    EXPECT_EQ(confirm(elsewhere.ours.client_confirmation())->status, 401);

    // A second challenge on one connection replaces the first.
    Exchange first = challenge();
    Exchange second = challenge();
    EXPECT_EQ(confirm(first.ours.client_confirmation())->status, 403);

    const std::string not_shares[] = {"{}", R"({"share":"04ab"})", R"({"share":"zz"})",
                                      json{{"share", "04" + std::string(128, 'f')}}.dump()};
    for (const auto& body : not_shares)
        EXPECT_EQ(http.Post(wire::kChallengePath, body, wire::kJsonType)->status, 401) << body;
}

TEST_F(Protocol, ListensOnLoopbackOnly) {
    // Reaching the port on another local address must fail.
    httplib::Client other("127.0.0.2", server.port());
    other.set_connection_timeout(std::chrono::seconds(2));
    auto res = other.Post(wire::kChallengePath, "{}", wire::kJsonType);
    EXPECT_FALSE(res);
}

TEST_F(Protocol, MalformedBodiesAreRefusedAsCalls) {
    Login l = login();
    std::uint64_t seq = 0;
    for (const std::string& body : {std::string("not json"), std::string(R"({"op":"call"})"),
                                   std::string(R"({"op":"fly","target":"g"})"),
                                   std::string(R"({"op":"call","target":"g","name":"borehole","args":[{"$x":1},2]})"),
                                   // too large for a whole number: must not wrap to a negative one
                                   std::string(R"({"op":"call","target":"g","name":"borehole","args":[18446744073709551615,2]})"),
                                   std::string(R"({"op":"call","target":"g","name":"borehole","args":[{"$real":"huge"},2]})")}) {
        auto res = send(l, ++seq, body);
        ASSERT_EQ(res->status, 200) << body;
        EXPECT_EQ(json::parse(res->body)["ok"], false) << body;
    }
    EXPECT_TRUE(server.boreholes().empty());
}

// Decoding recursed once per level: this many nested arrays overflowed the
// server's stack. Refused as a failed call; the session goes on.
TEST_F(Protocol, DeeplyNestedValuesAreRefused) {
    Login l = login();
    const std::size_t levels = 100000;
    std::string deep = R"({"op":"call","target":"g","name":"setproperties","args":["Title",)" +
                       std::string(levels, '[') + std::string(levels, ']') + "]}";
    auto res = send(l, 1, deep);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    json reply = json::parse(res->body);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_NE(reply["error"].get<std::string>().find("nested deeper than 64 levels"), std::string::npos) << res->body;
    EXPECT_EQ(send(l, 2, kTitle)->status, 200);
    // Brackets inside a text are not nesting.
    std::string text = R"({"op":"call","target":"g","name":"setproperties","args":["Title",")" + std::string(1000, '[') + R"("]})";
    EXPECT_EQ(json::parse(send(l, 3, text)->body)["ok"], true);
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Each answered challenge lets its peer try one password; a login's state
// lives on its own connection, so a flood of them cannot push a real login out.
TEST_F(Protocol, LoginsSucceedUnderAChallengeFlood) {
    std::atomic<bool> done{false};
    std::vector<std::thread> flooders;
    for (int i = 0; i < 8; ++i) {
        flooders.emplace_back([&, i] {
            httplib::Client flood("127.0.0.1", server.port());
            flood.set_keep_alive(true);
            wire::Spake2 any(wire::Spake2::Side::client, "flood");
            const std::string share = json{{"share", any.share()}}.dump();
            for (int n = 0; !done; ++n) flood.Post(wire::kChallengePath, (n + i) % 2 ? share : "{}", wire::kJsonType);
        });
    }
    int failures = 0;
    std::string first_error;
    for (int i = 0; i < 100; ++i) {
        try {
            auto [s, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
            g.call("setproperties", {"Title", "t"});
        } catch (const tervano::TervanoError& e) {
            if (failures++ == 0) first_error = e.what();
        }
    }
    done = true;
    for (auto& t : flooders) t.join();
    EXPECT_EQ(failures, 0) << first_error;
}

// Logins whose client never proves the password use up a shared budget;
// right ones give their share back, so they still log in at once.
TEST_F(Protocol, WrongPasswordsAreSlowedAndTheRightOneIsNot) {
    std::atomic<int> tried{0}, answered{0};
    auto deadline = Clock::now() + std::chrono::seconds(2);
    std::vector<std::thread> guessers;
    for (int t = 0; t < 8; ++t) {
        guessers.emplace_back([&, t] {
            while (Clock::now() < deadline && tried++ < 2000) {
                try {
                    tervano::new_server("127.0.0.1", server.port(), "guess " + std::to_string(t));
                } catch (const tervano::TervanoError& e) {
                    if (std::string(e.what()).find("could not prove") != std::string::npos) ++answered;
                }
            }
        });
    }
    for (auto& t : guessers) t.join();
    // Unchecked, all 2,000 were answered within a fraction of a second.
    EXPECT_LT(answered.load(), 150) << tried.load() << " tried";
    auto start = Clock::now();
    auto [s, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
    // A login held back by a used-up budget waits up to 3 s for a token; the
    // bound leaves room for a loaded machine.
    EXPECT_LT(seconds_since(start), 2.0);
    EXPECT_NO_THROW(g.call("setproperties", {"Title", "in"}));
}

TEST_F(Protocol, AConnectionThatKeepsFailingWaitsLongerEachTime) {
    auto start = Clock::now();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(challenge("guess").status, 200);
    // Past three free tries: 100 + 200 + 400 + 800 ms.
    EXPECT_GE(seconds_since(start), 1.5);
    auto fresh = Clock::now();
    auto [s_i, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
    // The failing connection's next wait would be 1.6 s; the bound leaves room
    // for a loaded machine.
    EXPECT_LT(seconds_since(fresh), 1.5);
}

// Large bodies of a live session are read, but all of them together stay
// within the server's bound: past it, a request is refused from its head.
TEST_F(Protocol, LargeBodiesTogetherStayWithinTheServersBound) {
    Login l = login();
    const std::string head = "POST /call HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                             "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(std::size_t{200} << 20) +
                             "\r\n" + wire::kSessionHeader + ": " + l.session + "\r\n" + wire::kSeqHeader +
                             ": 1\r\n" + wire::kMacHeader + ": 00\r\n\r\n";
    std::vector<int> peers;
    for (int i = 0; i < 3; ++i) {
        namespace net = halvora::platform::net;
        int fd = net::open_stream(AF_INET, 0, false);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(server.port());
        ASSERT_EQ(net::connect_socket(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        net::send_some(fd, head.data(), head.size());  // the bodies never come
        peers.push_back(fd);
    }
    // Two fit in the bound and wait for their bodies; whichever comes last is refused.
    std::vector<std::string> answers;
    auto until = Clock::now() + std::chrono::seconds(3);
    while (answers.empty() && Clock::now() < until) {
        for (int fd : peers) {
            halvora::platform::net::PollFd p{};
            p.fd = fd;
            p.events = POLLIN;
            char buf[512];
            long n = halvora::platform::net::poll(&p, 1, 50) > 0
                         ? halvora::platform::net::recv_some(fd, buf, sizeof(buf))
                         : 0;
            if (n > 0) answers.emplace_back(buf, static_cast<std::size_t>(n));
        }
    }
    for (int fd : peers) halvora::platform::net::close_socket(fd);
    ASSERT_EQ(answers.size(), 1u);
    const std::string& third = answers[0];
    EXPECT_EQ(third.rfind("HTTP/1.1 503 ", 0), 0u) << third;
    EXPECT_NE(third.find("busy with other large requests"), std::string::npos) << third;
    // Refused from the head, before its MAC could be checked: not signed.
    EXPECT_EQ(third.find("X-Trv-Mac: "), std::string::npos) << third;
}

TEST_F(Protocol, AWholeNumberBeyond64BitsIsRefused) {
    Login l = login();
    auto res = send(l, 1, R"({"op":"call","target":"g","name":"setproperties","args":["Title",99999999999999999999999]})");
    ASSERT_EQ(res->status, 200);
    json reply = json::parse(res->body);
    EXPECT_EQ(reply["ok"], false);
    EXPECT_NE(reply["error"].get<std::string>().find("99999999999999999999999"), std::string::npos) << res->body;
    EXPECT_TRUE(server.commands().empty());
}

// A session serves its own server only, and an Output server never signs
// anything with an Input session's key.
TEST_F(Protocol, OutputSignsNothingForAnInputSession) {
    Login l = login();
    auto [s_i, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
    g.call("gotostages");
    const auto port = g.call("view", {g.attr("Phases")[-1]}).as_int();
    httplib::Client output("127.0.0.1", static_cast<int>(port));
    const std::string body = R"({"op":"get","target":"g","name":"Phases"})";
    const std::string mac = wire::request_mac(wire::MacKey(l.key), l.session, 10, body);
    auto refused = output.Post(wire::kCallPath,
                               {{wire::kSessionHeader, l.session}, {wire::kSeqHeader, "10"}, {wire::kMacHeader, mac}},
                               body, wire::kJsonType);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_FALSE(refused->has_header(wire::kMacHeader));
}

// Shares that are no points cost their peer a login and are counted, like
// wrong passwords; they never get an answer that looks like a challenge.
TEST_F(Protocol, InvalidSharesCountAsFailedLogins) {
    const std::string bodies[] = {"{}", R"({"share":"zz"})", json{{"share", "04" + std::string(128, 'a')}}.dump(),
                                  json{{"share", "04" + std::string(128, 'f')}}.dump()};
    for (const auto& body : bodies) EXPECT_EQ(http.Post(wire::kChallengePath, body, wire::kJsonType)->status, 401) << body;
    EXPECT_EQ(server.failed_logins(), 4u);
    // And the right password still logs in at once.
    auto start = Clock::now();
    auto [s, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
    EXPECT_LT(seconds_since(start), 0.5);
}

// A crowd of connections that each ask for a challenge and never log in
// empties the login budget of their peer and fills every slot. A client
// that logged in during this run shows its session and gets in again, to
// Input and to Output: those are the logins of the results stage.
TEST_F(Protocol, ALoggedInClientGetsInAgainUnderAChurnFlood) {
    tervano::ConnectOptions options;
    auto [s_i, g] = tervano::new_server("127.0.0.1", server.port(), kPassword, options);
    g.call("gotostages");
    namespace net = halvora::platform::net;
    const std::string share = json{{"share", wire::Spake2(wire::Spake2::Side::client, "flood").share()}}.dump();
    const std::string request = "POST /auth/challenge HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(share.size()) + "\r\n\r\n" + share;
    std::vector<int> crowd;
    auto flood = [&](int n) {
        for (int i = 0; i < n; ++i) {
            int fd = net::open_stream(AF_INET, 0, false);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(server.port());
            if (net::connect_socket(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
                net::send_some(fd, request.data(), request.size());
            crowd.push_back(fd);
        }
    };
    flood(120);
    for (int round = 0; round < 3; ++round) {
        flood(40);
        auto [s2, g2] = tervano::new_server("127.0.0.1", server.port(), kPassword, options);
        EXPECT_NO_THROW(g2.call("setproperties", {"Title", "again"}));
        auto port = static_cast<std::uint16_t>(g2.call("view", {g2.attr("Phases")[-1]}).as_int());
        flood(40);
        auto [s_o, g_o] = tervano::new_server("127.0.0.1", port, kPassword, options);
        EXPECT_NO_THROW(g_o.call("close"));
    }
    for (int fd : crowd) net::close_socket(fd);
    // Every abandoned challenge is a failed login, and counted.
    auto until = Clock::now() + std::chrono::seconds(20);
    while (server.failed_logins() < 50 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(server.failed_logins(), 50u);
}

}  // namespace
}  // namespace halvora::standin
