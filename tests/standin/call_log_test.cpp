// The call log file: one JSON line per served call, every value with its kind,
// handles by the default name they got at creation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::standin {
namespace {

using json = nlohmann::json;
using tervano::TervanoError;
using TV = tervano::Value;
const std::string kPassword = "pw-call-log";

std::vector<json> read_lines(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

json handle(const char* type, const char* name, int number) {
    return {{"kind", "handle"}, {"type", type}, {"name", name}, {"number", number}};
}

class CallLog : public ::testing::Test {
protected:
    // ctest runs each test in a process of its own, side by side.
    std::string path = testing::TempDir() + "standin_call_log_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(getpid()) + ".jsonl";
    StandIn server{kPassword};
    void SetUp() override { server.write_call_log(path); }
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(CallLog, EveryValueCarriesItsKindAndHandlesKeepTheirCreationName) {
    {
        auto [s, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
        g.call("setproperties", {"Title", "T", "UnitLength", "m"});
        g.call("gotostructures");
        TV drawn = g.call("line", {TV::list({0, 0.5, -3}), TV::point(1, 2, 3)});
        drawn[2].rename("Strut_A");
        drawn[2].set("Name", "Strut_B");
        EXPECT_EQ(drawn[2].attr("Name").as_text(), "Strut_B");
        EXPECT_THROW(g.call("point", {TV(true), TV(), TV("x")}), TervanoError);
        EXPECT_EQ(g.attr("Lines").size(), 1u);
        s.new_project();
        g.call("gotostructures");
        g.call("point", {TV::point(9, 9, 9)});
    }
    server.stop();
    std::vector<json> lines = read_lines(path);
    ASSERT_EQ(lines.size(), 12u);
    auto num = [](const char* kind, auto v) { return json{{"kind", kind}, {"value", v}}; };
    auto text = [&](const char* s) { return num("text", s); };

    EXPECT_EQ(lines[0], (json{{"server", "Input"}, {"target", "g_i"}, {"op", "call"}, {"name", "setproperties"},
                              {"args", {text("Title"), text("T"), text("UnitLength"), text("m")}},
                              {"reply", {{"kind", "none"}}}}));
    // Whole and floating-point numbers stay apart, inside lists too.
    json start = {{"kind", "list"}, {"items", {num("int", 0), num("float", 0.5), num("int", -3)}}};
    EXPECT_EQ(lines[2]["args"][0], start);
    EXPECT_EQ(lines[2]["reply"], (json{{"kind", "list"},
                                       {"items", {handle("Point", "Point_1", 1), handle("Point", "Point_2", 2),
                                                  handle("Line", "Line_1", 1)}}}));
    // The renamed line is still Line_1, as target and as the reply's handle.
    EXPECT_EQ(lines[3]["target"], "Line_1");
    EXPECT_EQ(lines[3]["name"], "rename");
    EXPECT_EQ(lines[4]["op"], "set");
    EXPECT_EQ(lines[4]["args"], json::array({text("Strut_B")}));
    EXPECT_EQ(lines[5]["target"], "Line_1");
    EXPECT_EQ(lines[5]["reply"], text("Strut_B"));
    // A refusal: its arguments as sent and the error the caller saw, no reply.
    EXPECT_EQ(lines[6]["args"], (json{num("bool", true), {{"kind", "none"}}, text("x")}));
    EXPECT_FALSE(lines[6].contains("reply"));
    EXPECT_EQ(lines[6]["error"], "point: argument 1 (x) must be a number, got a truth value (True)");
    EXPECT_EQ(lines[7]["reply"]["type"], "Collection");
    EXPECT_EQ(lines[8], (json{{"server", "Input"}, {"target", "Lines"}, {"op", "len"}, {"args", json::array()},
                              {"reply", num("int", 1)}}));
    EXPECT_EQ(lines[9]["target"], "s_i");
    // After "new" the numbers start again.
    EXPECT_EQ(lines[11]["reply"], handle("Point", "Point_1", 1));
}

TEST_F(CallLog, ZonesAndNonFiniteNumbersAndStaleHandles) {
    std::string stale_id;
    {
        auto [s, g] = tervano::new_server("127.0.0.1", server.port(), kPassword);
        TV b = g.call("borehole", {0, 0});
        g.call("soillayer", {b, 2});
        TV layer = g.attr("Soillayers")[0];
        layer.rename("Clay");
        TV zone = layer.attr("Zones")[0];
        zone.set("Top", TV(std::numeric_limits<double>::infinity()));
        stale_id = b.as_handle().id;
        s.new_project();
        EXPECT_THROW(b.attr("Head"), TervanoError);
    }
    server.stop();
    std::vector<json> lines = read_lines(path);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[3]["reply"], handle("SoilLayer", "Soillayer_1", 1));
    // Collections of a renamed layer keep the layer's creation name.
    EXPECT_EQ(lines[6]["target"], "Soillayer_1.Zones");
    EXPECT_EQ(lines[6]["reply"], handle("Zone", "Zone_1", 1));
    EXPECT_EQ(lines[7]["args"][0], (json{{"kind", "float"}, {"value", "inf"}}));
    EXPECT_EQ(lines[9]["target"], stale_id);
    EXPECT_TRUE(lines[9].contains("error"));
}

TEST_F(CallLog, AHungCallIsWrittenWhenTheServerStops) {
    server.never_answer("gotosoil");
    tervano::ConnectOptions options;
    options.read_timeout = std::chrono::milliseconds(300);
    auto [s, g] = tervano::new_server("127.0.0.1", server.port(), kPassword, options);
    EXPECT_THROW(g.call("gotosoil"), TervanoError);
    EXPECT_TRUE(read_lines(path).empty());
    server.stop();
    std::vector<json> lines = read_lines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["error"], "The stand-in server stopped before answering");
}

TEST(CallLogFile, AFolderThatCannotBeWrittenIsAnError) {
    StandIn server{kPassword};
    EXPECT_THROW(server.write_call_log("/nonexistent/dir/log.jsonl"), std::runtime_error);
}

#ifndef _WIN32
// The log holds the whole model: its owner's alone, and never written through
// a link planted at its name.
TEST(CallLogFile, IsPrivateAndRefusesAPlantedLink) {
    StandIn server{kPassword};
    const std::string dir = testing::TempDir() + "call_log_link_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string target = dir + "/precious.txt", log = dir + "/calls.jsonl";
    { std::ofstream(target) << "keep me"; }
    std::filesystem::create_symlink(target, log);
    EXPECT_THROW(server.write_call_log(log), std::runtime_error);
    std::ifstream in(target);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");

    const std::string plain = dir + "/plain.jsonl";
    { std::ofstream(plain) << "old"; }
    std::filesystem::permissions(plain, std::filesystem::perms(0644));
    server.write_call_log(plain);
    EXPECT_EQ(std::filesystem::status(plain).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::file_size(plain), 0u);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace halvora::standin
