// The command-line runner: one Convert press through the window's own event
// loop, Convert handler, runner and stage table, against the stand-in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "standin/standin.h"
#include "tools/convert-cli/convert_cli.h"

namespace halvora::convert_cli {
namespace {

const std::string kPassword = "pw cli 7";
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Index of the first line at or after `from` equal to `line`; npos when none.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return std::string::npos;
}

class ConvertCli : public ::testing::Test {
protected:
    // GoogleTest builds a fresh fixture for each TEST_F, so server state doesn't carry over
    // between tests; runs inside one test share this server.
    standin::StandIn server{kPassword};
    // Leaves stages, base and factors for the test to set; an empty stages list would tick every
    // box.
    Options options() {
        Options o;
        o.etabs_file = kExamples + "tower.e2k";
        o.ground_file = kExamples + "ground.xlsx";
        o.port = server.port();
        o.password = kPassword;
        o.pause = false;
        return o;
    }
    // For runs that return normally: a throw from run would skip GetCapturedStdout, so the
    // usage-error test pairs the two capture calls itself.
    std::pair<Report, std::vector<std::string>> run_captured(const Options& o) {
        testing::internal::CaptureStdout();
        Report report = run(o);
        return {report, lines_of(testing::internal::GetCapturedStdout())};
    }
};

TEST_F(ConvertCli, RunsTheTickedStagesInTaskListOrderAndPrintsThePanesLines) {
    Options o = options();
    o.stages = {"-PARSE_ETABS-", "read_pile_data", "-SOIL_LAYERS-", "create_raft_pile"};
    o.base = "-14.7";
    o.factors = {{"DEAD", "1.35"}, {"LIVE", "1.5"}};
    auto [report, lines] = run_captured(o);
    EXPECT_TRUE(report.succeeded);
    std::size_t at = 0;
    for (const char* task : {"parse_etabs", "convert_to_tervano", "read_pile_data", "initialize_tervano",
                             "initiate_tervano_model", "create_raft_pile"}) {
        // Each search starts at the previous match, so the loop proves order as well as presence.
        // The assertions stop the test before npos could serve as a starting index.
        at = find_line(lines, std::string("Starting ") + task + "...", at);
        ASSERT_NE(at, std::string::npos) << task;
        at = find_line(lines, std::string(task) + " completed successfully!", at);
        ASSERT_NE(at, std::string::npos) << task;
    }
    // The completion line must be last but one, followed only by the elapsed time, whose figure
    // changes from run to run, so just its prefix is compared.
    EXPECT_EQ(find_line(lines, "Conversion process completed!", at), lines.size() - 2);
    EXPECT_EQ(lines.back().rfind("Time spent  ", 0), 0u);
    ASSERT_EQ(report.stages.size(), 6u);
    EXPECT_EQ(report.stages[5].task, "create_raft_pile");
    EXPECT_EQ(server.embedded_beams().size(), 9u);
    EXPECT_EQ(server.points()[0].number("z"), -14.7);
}

TEST_F(ConvertCli, AFailingOrUnreadyStageIsAFailedRun) {
    struct Case {
        std::vector<std::string> stages;
        std::string password;
        const char* line;
    };
    const Case cases[] = {
        // Not built in every build, or failing on its own: either way the run reports it.
        {{"-PARSE_ETABS-", "-READ_PILE_LOC-", "-SOIL_LAYERS-", "-RUN_YOUR_MODEL-"}, kPassword, nullptr},
        {{"-SOIL_LAYERS-"}, kPassword, "Error: Circular dependency or missing prerequisite detected."},
        {{"-PARSE_ETABS-"}, "", "Please enter the TERVANO server password!"},
    };
    for (const auto& c : cases) {
        Options o = options();
        o.stages = c.stages;
        o.password = c.password;
        server.fail_command("gotosoil", "Injected failure");
        auto [report, lines] = run_captured(o);
        EXPECT_FALSE(report.succeeded) << c.stages.back();
        if (c.line) {
            EXPECT_NE(find_line(lines, c.line), std::string::npos) << c.line;
        }
    }
}

TEST(ConvertCliArgs, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The single comma splits into two empty names, so no stage is left. 1.5 is a readable number
    // but not a whole port, and nan fails the timeout's greater-than-zero test.
    const Case cases[] = {
        {{"--password", "x"}, "the password is not taken on the command line"},
        {{"--password=x"}, "the password is not taken on the command line"},
        {{"--stages", "create_beams,nope"}, "unknown stage 'nope'"},
        {{"--stages", ","}, "--stages names no stage"},
        {{"--port", "0"}, "bad port 0"},
        {{"--port", "1.5"}, "bad port 1.5"},
        {{"--read-timeout", "0"}, "bad read timeout 0"},
        {{"--read-timeout", "nan"}, "bad read timeout nan"},
        {{"--factor", "DEAD"}, "--factor needs PATTERN=VALUE"},
        {{"--etabs"}, "--etabs needs a value"},
        {{"--password-file", "/nonexistent/pw"}, "cannot read the password file /nonexistent/pw"},
        {{"--bogus"}, "unknown argument --bogus"},
        {{"--pasword=hunter2"}, "unknown argument --pasword"},
    };
    for (const auto& c : cases) {
        try {
            parse_args(c.args);
            ADD_FAILURE() << c.message;
        } catch (const UsageError& e) {
            // Only the start is compared, because some messages go on, for instance with the list
            // of known stages.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            // The mistyped --pasword case carries a secret after '='; the message may name the
            // option but not that value.
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
    // The last '=' splits the factor, so A=B=2 means pattern A=B with value 2; 1.5 seconds becomes
    // 1500 ms, and the task name is stored as its checkbox key.
    Options o = parse_args({"--stages", "create_beams,-GET_YOUR_OUTPUT-", "--factor", "A=B=2", "--no-pause",
                            "--read-timeout", "1.5"});
    EXPECT_EQ(o.read_timeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(o.stages, (std::vector<std::string>{"-CREATE_BEAMS-", "-GET_YOUR_OUTPUT-"}));
    EXPECT_EQ(o.factors[0], (std::pair<std::string, std::string>{"A=B", "2"}));
    EXPECT_FALSE(o.pause);
}

TEST_F(ConvertCli, AFactorForAPatternTheFileLacksIsAUsageError) {
    Options o = options();
    o.stages = {"-PARSE_ETABS-"};
    o.factors = {{"WIND", "1"}};
    testing::internal::CaptureStdout();
    // parse_args can't catch this: the patterns are known only once the scan has filled the factor
    // rows, so the error comes out of the event loop when Convert is read.
    EXPECT_THROW(run(o), UsageError);
    // Ends the capture and drops the text, so later output is not swallowed.
    testing::internal::GetCapturedStdout();
}

TEST_F(ConvertCli, TheProgramTakesThePasswordFromTheEnvironmentAndNeverPrintsIt) {
    platform::ChildProcess program(
        CONVERT_CLI_PATH,
        {"--etabs", kExamples + "tower.e2k", "--ground", kExamples + "ground.xlsx", "--stages",
         "parse_etabs,read_pile_data,initiate_tervano_model", "--no-pause", "--progress", "--port",
         std::to_string(server.port())},
        {{"TERVANO_PASSWORD", kPassword}});
    std::string text = program.read_rest();
    EXPECT_EQ(program.wait(), 0) << text;
    EXPECT_NE(text.find("initiate_tervano_model completed successfully!"), std::string::npos) << text;
    // post_event writes this line to standard error, so the check also relies on read_rest
    // returning that stream.
    EXPECT_NE(text.find("progress: Create the TERVANO Soil layers...Done (100)"), std::string::npos) << text;
    EXPECT_NE(text.find("stage initiate_tervano_model "), std::string::npos) << text;
    // Prints no text on failure, since that text would hold the password.
    EXPECT_EQ(text.find(kPassword), std::string::npos);
}

}  // namespace
}  // namespace halvora::convert_cli
