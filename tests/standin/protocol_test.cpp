// The server's side of authentication: what it refuses, with raw requests.
#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "standin/standin.h"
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

class Protocol : public ::testing::Test {
protected:
    StandIn server{kPassword};
    httplib::Client http{"127.0.0.1", server.port()};

    std::string challenge() {
        auto res = http.Post(wire::kChallengePath, "{}", wire::kJsonType);
        return json::parse(res->body)["challenge"].get<std::string>();
    }

    httplib::Result login_with(const std::string& c, const std::string& nonce, const std::string& password) {
        json body = {{"challenge", c}, {"nonce", nonce}, {"mac", wire::login_mac(password, c, nonce)}};
        return http.Post(wire::kLoginPath, body.dump(), wire::kJsonType);
    }

    Login login() {
        std::string c = challenge(), nonce = wire::random_hex(32);
        auto res = login_with(c, nonce, kPassword);
        EXPECT_EQ(res->status, 200);
        return {json::parse(res->body)["session"].get<std::string>(), wire::session_key(kPassword, c, nonce)};
    }

    httplib::Result send(const Login& l, std::uint64_t seq, const std::string& body, std::string mac = {}) {
        if (mac.empty()) mac = wire::request_mac(wire::MacKey(l.key), l.session, seq, body);
        httplib::Headers h{{wire::kSessionHeader, l.session}, {wire::kSeqHeader, std::to_string(seq)},
                           {wire::kMacHeader, mac}};
        return http.Post(wire::kCallPath, h, body, wire::kJsonType);
    }
};

const std::string kTitle = R"({"op":"call","target":"g","name":"setproperties","args":["Title","t"]})";

TEST_F(Protocol, AnAuthenticatedRequestIsAnsweredAndSigned) {
    Login l = login();
    auto res = send(l, 1, kTitle);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["ok"], true);
    EXPECT_TRUE(wire::mac_equal(res->get_header_value(wire::kMacHeader), wire::reply_mac(wire::MacKey(l.key), l.session, 1, res->body)));
}

TEST_F(Protocol, RefusesRequestsThatAreNotBoundToTheSession) {
    Login l = login();
    ASSERT_EQ(send(l, 5, kTitle)->status, 200);
    struct Case {
        const char* what;
        std::function<httplib::Result()> request;
    };
    const Case cases[] = {
        {"replayed", [&] { return send(l, 5, kTitle); }},
        {"older sequence number", [&] { return send(l, 4, kTitle); }},
        {"no session", [&] { return http.Post(wire::kCallPath, kTitle, wire::kJsonType); }},
        {"unknown session", [&] { return send(Login{"feed", l.key}, 6, kTitle); }},
        {"body changed after signing", [&] { return send(l, 6, kTitle, wire::request_mac(wire::MacKey(l.key), l.session, 6, "{}")); }},
        {"signed with the wrong key", [&] { return send(l, 6, kTitle, wire::request_mac(wire::MacKey("guess"), l.session, 6, kTitle)); }},
        {"sequence number not a number", [&] {
             httplib::Headers h{{wire::kSessionHeader, l.session}, {wire::kSeqHeader, "6x"},
                                {wire::kMacHeader, wire::request_mac(wire::MacKey(l.key), l.session, 6, kTitle)}};
             return http.Post(wire::kCallPath, h, kTitle, wire::kJsonType);
         }},
    };
    for (const auto& c : cases) {
        auto res = c.request();
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 401) << c.what;
        EXPECT_EQ(json::parse(res->body)["ok"], false) << c.what;
    }
    EXPECT_EQ(server.commands().size(), 1u);  // only the first request ran
    EXPECT_EQ(send(l, 6, kTitle)->status, 200);
}

TEST_F(Protocol, AChallengeServesOneLoginOnly) {
    std::string c = challenge();
    EXPECT_EQ(login_with(c, wire::random_hex(32), "wrong")->status, 403);
    EXPECT_EQ(login_with(c, wire::random_hex(32), kPassword)->status, 401);  // used up by the failed try
    std::string c2 = challenge();
    EXPECT_EQ(login_with(c2, wire::random_hex(32), kPassword)->status, 200);
    EXPECT_EQ(login_with(c2, wire::random_hex(32), kPassword)->status, 401);
    EXPECT_EQ(login_with("made-up", wire::random_hex(32), kPassword)->status, 401);
    EXPECT_EQ(login_with(challenge(), "short", kPassword)->status, 401);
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

}  // namespace
}  // namespace halvora::standin
