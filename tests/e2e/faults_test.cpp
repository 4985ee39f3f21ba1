// Faults of the scripting server in the middle of a stage, through the
// command-line runner (the window's own loop, runner and stage table): the
// task's error in the pane, the later stages dropped, the run's closing lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "standin/standin.h"
#include "tools/convert-cli/convert_cli.h"

namespace halvora::convert_cli {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kPassword = "pw faults";
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";

Options base_options(std::uint16_t port) {
    Options o;
    o.etabs_file = kExamples + "tower.e2k";
    o.ground_file = kExamples + "ground.xlsx";
    o.port = port;
    o.password = kPassword;
    o.pause = false;
    o.stages = {"-PARSE_ETABS-", "-READ_PILE_LOC-", "-SOIL_LAYERS-", "-CREATE_RAFT_PILE-", "-CREATE_BEAMS-"};
    return o;
}

std::vector<std::string> run_lines(const Options& o, Report& report, const TaskHook& hook = {}) {
    testing::internal::CaptureStdout();
    report = run(o, hook);
    std::vector<std::string> out;
    std::istringstream in(testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines after the failing task's own "Starting" line: its error, the
// runner's, the closing lines and nothing else.
void expect_failure_ends_the_run(const std::vector<std::string>& lines, const std::string& task,
                                 const std::string& error_part) {
    auto start = std::find(lines.begin(), lines.end(), "Starting " + task + "...");
    ASSERT_NE(start, lines.end()) << ::testing::PrintToString(lines);
    std::vector<std::string> after(start + 1, lines.end());
    auto runner_line = std::find_if(after.begin(), after.end(), [&](const std::string& l) {
        return l.rfind("Error in " + task + ": ", 0) == 0 && l.find(error_part) != std::string::npos;
    });
    ASSERT_NE(runner_line, after.end()) << ::testing::PrintToString(after);
    EXPECT_THAT(after, Not(Contains(HasSubstr("Starting "))));
    EXPECT_THAT(after, Not(Contains(task + " completed successfully!")));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2], "Conversion process completed!");
    EXPECT_EQ(after.back().rfind("Time spent  ", 0), 0u);
}

TEST(Faults, ARefusalInTheMiddleOfAStageEndsThatTaskAndDropsTheRest) {
    standin::StandIn server(kPassword);
    // Refused from the soil stage on, after its project settings were taken.
    Report report;
    auto lines = run_lines(base_options(server.port()), report, [&](const std::string& task, bool starting) {
        if (starting && task == "initiate_tervano_model") server.fail_command("soillayer", "Injected refusal");
    });
    EXPECT_FALSE(report.succeeded);
    expect_failure_ends_the_run(lines, "initiate_tervano_model", "Injected refusal");
    EXPECT_TRUE(server.embedded_beams().empty());
}

TEST(Faults, AFrozenServerFailsTheTaskWithinTheCallsTimeLimit) {
    standin::StandIn server(kPassword);
    // The pile stage draws its first pile's line, then its embedded beam gets no answer.
    Report report;
    Options o = base_options(server.port());
    o.read_timeout = std::chrono::milliseconds(700);
    auto started = std::chrono::steady_clock::now();
    auto lines = run_lines(o, report, [&](const std::string& task, bool starting) {
        if (starting && task == "create_raft_pile") server.never_answer("embeddedbeam");
    });
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(report.succeeded);
    expect_failure_ends_the_run(lines, "create_raft_pile", "did not answer");
    EXPECT_GE(took, std::chrono::milliseconds(700));
    // Far below the client's default of 3 hours, and far above what the whole
    // run takes on a loaded machine.
    EXPECT_LT(took, std::chrono::minutes(5));
    server.stop();
}

// The results task's Output connection has the run's read timeout too, not
// the client's 3 hours.
TEST(Faults, ASilentOutputFailsTheResultsTaskWithinTheCallsTimeLimit) {
    standin::StandIn server(kPassword);
    Report report;
    Options o = base_options(server.port());
    o.stages.clear();  // all of them, the results stage last
    o.read_timeout = std::chrono::milliseconds(700);
    std::chrono::steady_clock::time_point started;
    auto lines = run_lines(o, report, [&](const std::string& task, bool starting) {
        if (starting && task == "get_your_output") {
            server.never_answer("getresults");
            started = std::chrono::steady_clock::now();
        }
    });
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(report.succeeded);
    expect_failure_ends_the_run(lines, "get_your_output", "did not answer");
    EXPECT_LT(took, std::chrono::seconds(10));
    server.stop();
}

struct Program {
    std::unique_ptr<platform::ChildProcess> process;
    std::uint16_t port = 0;
};

// The stand-in as a program of its own, so it can be killed.
Program start_standin(const std::string& call_log) {
    Program p;
    p.process = std::make_unique<platform::ChildProcess>(
        STANDIN_PROGRAM, std::vector<std::string>{"--port", "0", "--call-log", call_log},
        platform::ChildProcess::Environment{{"TERVANO_STANDIN_PASSWORD", kPassword}});
    std::string line = p.process->read_line().value_or("");
    p.port = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
    return p;
}

std::size_t lines_in(const std::string& path) {
    std::ifstream in(path);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

TEST(Faults, AServerKilledInTheMiddleOfAStageEndsThatTaskAndDropsTheRest) {
    std::string log = testing::TempDir() + "faults_killed_" + std::to_string(platform::current_process_id()) + ".jsonl";
    Program standin = start_standin(log);
    std::thread killer;
    std::atomic<bool> stage_ended{false};
    Report report;
    Options o = base_options(standin.port);
#ifdef _WIN32
    // Under wine a killed process's sockets may stay open, and the call in
    // flight then sees no close: bounded, it fails as unanswered instead.
    o.read_timeout = std::chrono::seconds(20);
#endif
    auto lines = run_lines(o, report, [&](const std::string& task, bool starting) {
        if (task != "create_raft_pile") return;
        if (!starting) {
            // Under load the killer may not have run yet: kill now, before
            // the next stage's first call, so the kill never lands later.
            stage_ended = true;
            if (killer.joinable()) killer.join();
            return;
        }
        // Killed once the pile stage has made a few calls of its own.
        std::size_t at_start = lines_in(log);
        killer = std::thread([&, at_start] {
            while (lines_in(log) < at_start + 5 && !stage_ended)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            standin.process->kill();  // returns once it is gone, its sockets closed
        });
    });
    if (killer.joinable()) killer.join();
    standin.process->wait();
    EXPECT_FALSE(report.succeeded);
    // The kill lands after five calls of the pile stage, in it or, when the
    // stage ends first, in the beams stage after it.
    auto failed = std::find_if(report.stages.begin(), report.stages.end(), [](auto& s) { return !s.succeeded; });
    ASSERT_NE(failed, report.stages.end());
    EXPECT_THAT(failed->task, ::testing::AnyOf("create_raft_pile", "create_beams"));
    std::string reason = "TERVANO scripting server";
#ifdef _WIN32
    if (std::any_of(lines.begin(), lines.end(), [](auto& l) { return l.find("did not answer") != std::string::npos; }))
        reason = "did not answer";
#endif
    expect_failure_ends_the_run(lines, failed->task, reason);
    std::remove(log.c_str());
}

}  // namespace
}  // namespace halvora::convert_cli
