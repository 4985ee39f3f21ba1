// The two connection tasks: their progress, their printed lines, and what
// they leave in g_i when the connection or the new project fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "silent_port.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

const std::string kPassword = "pw-tasks";

class ConnectTasks : public ::testing::Test {
protected:
    void SetUp() override { g_i = TervanoGlobal(); }
    void TearDown() override { g_i = TervanoGlobal(); }
    InputEndpoint at(std::uint16_t port) const { return InputEndpoint{"127.0.0.1", port, {}}; }

    standin::StandIn server{kPassword};
    RecordingWindow window;
};

TEST_F(ConnectTasks, InitializeConnectsAndStartsANewProject) {
    auto [s, g] = new_server("127.0.0.1", server.port(), kPassword);
    g.call("borehole", {0, 0});

    testing::internal::CaptureStdout();
    bool ok = initialize_tervano(at(server.port()), kPassword, window);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "TERVANO connection established with initialization...\n");
    ASSERT_EQ(window.events().size(), 1u);
    EXPECT_EQ(window.events()[0].first, "-PROGRESS-");
    EXPECT_EQ(window.events()[0].second.text, "Starting cconnection to TERVANO with initialization...");
    EXPECT_EQ(window.events()[0].second.value, 100);
    EXPECT_TRUE(server.boreholes().empty());
    EXPECT_EQ(server.commands().back(), "s_i.new()");
    EXPECT_EQ(g_i.attr("Boreholes").size(), 0u);
}

TEST_F(ConnectTasks, ConnectLeavesTheProjectAlone) {
    auto [s, g] = new_server("127.0.0.1", server.port(), kPassword);
    g.call("borehole", {0, 0});
    server.clear_log();

    testing::internal::CaptureStdout();
    bool ok = connect_tervano(at(server.port()), kPassword, window);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "TERVANO connection established...\n");
    ASSERT_EQ(window.events().size(), 1u);
    EXPECT_EQ(window.events()[0].second.text, "Starting coonecting to  TERVANO...");
    EXPECT_EQ(window.events()[0].second.value, 100);
    EXPECT_TRUE(server.commands().empty());
    EXPECT_EQ(g_i.attr("Boreholes").size(), 1u);
}

// initialize_tervano fails its task where connect_tervano reports false; both
// print the reason first and keep the previous g_i when no connection stood.
TEST_F(ConnectTasks, FailuresPrintTheReasonAndKeepThePreviousHandle) {
    SilentPort silent;
    std::uint16_t nowhere = silent.port();
    struct Case {
        const char* what;
        std::uint16_t port;
        std::string password;
        const char* printed_start;
    };
    const Case cases[] = {
        {"nothing listening", nowhere, kPassword,
         "Error connecting to TERVANO: No TERVANO scripting server is listening at 127.0.0.1:"},
        {"wrong password", server.port(), "wrong",
         "Error connecting to TERVANO: The password was refused by the TERVANO scripting server"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(connect_tervano(at(server.port()), kPassword, window));
        TervanoGlobal before = g_i;

        testing::internal::CaptureStdout();
        EXPECT_FALSE(connect_tervano(at(c.port), c.password, window)) << c.what;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(c.printed_start, 0), 0u) << c.what << ": " << out;
        EXPECT_TRUE(g_i == before) << c.what;

        testing::internal::CaptureStdout();
        try {
            initialize_tervano(at(c.port), c.password, window);
            ADD_FAILURE() << c.what << ": initialize_tervano did not fail";
        } catch (const TervanoError& e) {
            std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed, "Error connecting to TERVANO: " + std::string(e.what()) + "\n") << c.what;
        }
        EXPECT_TRUE(g_i == before) << c.what;
        EXPECT_NO_THROW(g_i.attr("Boreholes")) << c.what;  // still the earlier, working connection
    }
}

TEST_F(ConnectTasks, FailedNewKeepsTheNewConnectionAndFailsTheTask) {
    server.fail_command("new", "TERVANO is busy");
    testing::internal::CaptureStdout();
    EXPECT_THROW(initialize_tervano(at(server.port()), kPassword, window), TervanoError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error connecting to TERVANO: TERVANO is busy\n");
    EXPECT_FALSE(g_i.empty());
}

TEST_F(ConnectTasks, AFailingProgressPostEscapesBeforeAnyConnection) {
    window.fail_posts("window gone");
    EXPECT_THROW(connect_tervano(at(server.port()), kPassword, window), std::runtime_error);
    EXPECT_THROW(initialize_tervano(at(server.port()), kPassword, window), std::runtime_error);
    EXPECT_TRUE(g_i.empty());
    EXPECT_TRUE(server.call_log().empty());
}

TEST_F(ConnectTasks, BuildersMeetAnEmptyHandleAsAnOrdinaryError) {
    EXPECT_THROW(g_i.call("setproperties", {"Title", "x"}), TervanoError);
}

}  // namespace
}  // namespace halvora::tervano
