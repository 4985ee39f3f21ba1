// Every failure is a TervanoError on the calling thread, with the server's or
// the transport's text; nothing hangs for good.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

using namespace std::chrono_literals;
const std::string kPassword = "pw-errors";

class Errors : public ::testing::Test {
protected:
    standin::StandIn server{kPassword};
    TervanoGlobal g = new_server("127.0.0.1", server.port(), kPassword).second;
};

TEST_F(Errors, RefusedCallsCarryTheServersMessage) {
    Value bh = g.call("borehole", {0, 0});
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"unknown command", [&] { g.call("soillayerz", {0}); }, "TERVANO Input has no command 'soillayerz'"},
        {"unknown property", [&] { g.attr("Soillayer"); }, "TERVANO Input has no property 'Soillayer'"},
        {"unknown object property", [&] { bh.attr("Depth"); }, "Borehole_1 has no property 'Depth'"},
        {"argument count", [&] { g.call("borehole", {1}); }, "borehole takes 2 arguments (x, y), got 1"},
        {"argument kind", [&] { g.call("borehole", {1, "2"}); },
         "borehole: argument 2 (y) must be a number, got a text (\"2\")"},
        {"wrong object kind", [&] { g.call("soillayer", {g.attr("Soillayers"), 0}); },
         "soillayer: argument 1 must be a Borehole, got the Collection Soillayers"},
        {"wrong mode", [&] { g.call("line", {Value::point(0, 0, 0), Value::point(1, 0, 0)}); },
         "line is not available in Soil mode; it needs Structures mode"},
        {"read-only property", [&] { bh.set("x", 3.0); }, "Property 'x' of Borehole_1 cannot be written"},
        {"level that is not a cell value", [&] { bh.set("Head", Value::list({1, 2})); },
         "Borehole_1.Head needs a level (a number, a text or None), got a list ([1, 2])"},
        {"unknown material property", [&] { g.call("soilmat", {Value::pair("Colour", 1), Value::pair("Phi", 30)}); },
         "soilmat: a soil material has no property 'Phi'"},
        {"odd flat run", [&] { g.call("embeddedbeammat", {"Identification", "Piles", "E"}); },
         "embeddedbeammat takes (name, value) pairs or a flat run of names and values; got 3 arguments, an odd "
         "count"},
        {"property of the wrong kind", [&] { g.call("soilmat", {Value::pair("phi", "30")}); },
         "soilmat: property 'phi' needs a number, got a text (\"30\")"},
        {"unknown choice", [&] { g.call("setproperties", {"UnitLength", "metre"}); },
         "setproperties: property 'UnitLength' must be one of mm, cm, m, km, in, ft, yd, got \"metre\""},
        {"server command", [&] { TervanoServer().call("new"); }, "The TERVANO server handle is empty"},
        {"text that is not UTF-8", [&] { g.call("setproperties", {"Title", "Gr\xfcnde"}); },
         "A text in 'setproperties' is not valid UTF-8; nothing was sent"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TervanoError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // A refused call changes nothing.
    EXPECT_TRUE(server.properties().empty());
    EXPECT_EQ(server.boreholes().size(), 1u);
    EXPECT_EQ(server.boreholes()[0].number("Head"), 0.0);
}

TEST(EmptyHandles, FailAtFirstUseWithAPlainError) {
    TervanoGlobal empty;
    try {
        empty.call("setproperties", {"Title", "x"});
        FAIL();
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::not_connected);
        EXPECT_STREQ(e.what(), "Not connected to TERVANO Input: no connection to its scripting server has succeeded");
    }
    EXPECT_THROW(TervanoObject().attr("Name"), TervanoError);
    EXPECT_THROW(TervanoCollection().size(), TervanoError);
    EXPECT_THROW(TervanoCollection().begin(), TervanoError);
}

TEST_F(Errors, InjectedFailuresHitTheRightCall) {
    server.fail_nth_call(2, "disk full");
    g.call("setproperties", {"Title", "a"});
    EXPECT_THROW(g.call("setproperties", {"Title", "b"}), TervanoError);
    g.call("setproperties", {"Title", "c"});
    EXPECT_EQ(server.properties().at("Title"), standin::Value("c"));

    server.fail_command("soilmat", "no licence for this model");
    try {
        g.call("soilmat", {Value::pair("Identification", "x")});
        FAIL();
    } catch (const TervanoError& e) {
        EXPECT_STREQ(e.what(), "no licence for this model");
    }
    EXPECT_EQ(server.call_log().back().error, "no licence for this model");
    EXPECT_TRUE(server.soil_materials().empty());
    server.clear_failures();
    EXPECT_NO_THROW(g.call("soilmat", {Value::pair("Identification", "x")}));
}

// A worker whose window closed is never joined; its call must still end.
TEST(Hang, AbandonedCallerGetsATimeoutAndTheConnectionStaysUsable) {
    standin::StandIn server(kPassword);
    ConnectOptions quick;
    quick.read_timeout = 300ms;
    auto [s, g] = new_server("127.0.0.1", server.port(), kPassword, quick);
    server.never_answer("gotomesh");

    auto pending = std::async(std::launch::async, [g = g] {
        try {
            g.call("gotomesh");
            return std::string("answered");
        } catch (const TervanoError& e) {
            return std::string(e.reason() == TervanoError::Reason::timeout ? "timeout: " : "other: ") + e.what();
        }
    });
    ASSERT_EQ(pending.wait_for(20s), std::future_status::ready) << "the call hung";
    std::string outcome = pending.get();
    EXPECT_EQ(outcome.rfind("timeout: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("did not answer 'gotomesh' within 0.3 s"), std::string::npos) << outcome;

    // Other commands still go through on the same connection.
    EXPECT_NO_THROW(g.call("gotostructures"));
    EXPECT_EQ(server.mode(), standin::Mode::structures);
}

TEST(Hang, StoppingTheServerReleasesAHeldCall) {
    auto server = std::make_unique<standin::StandIn>(kPassword);
    auto [s, g] = new_server("127.0.0.1", server->port(), kPassword);  // the long default timeout
    server->never_answer();
    auto pending = std::async(std::launch::async, [g = g] {
        try {
            g.call("gotomesh");
            return false;
        } catch (const TervanoError&) {
            return true;
        }
    });
    while (server->call_log().empty()) std::this_thread::sleep_for(1ms);
    auto stopper = std::async(std::launch::async, [&] { server->stop(); });
    ASSERT_EQ(stopper.wait_for(20s), std::future_status::ready) << "stop() hung on a held call";
    ASSERT_EQ(pending.wait_for(20s), std::future_status::ready) << "the call outlived the server";
    EXPECT_TRUE(pending.get());
}

}  // namespace
}  // namespace halvora::tervano
