#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "fake_window.h"
#include "shell/shell.h"

namespace halvora::shell {
namespace {

using testing::FakeClock;
using testing::FakeWindow;
using testing::printed_lines;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

TaskFunction returning(std::string name, std::any result = {}) {
    return TaskFunction{std::move(name), [result](const std::vector<std::any>&, Window&) { return result; }};
}

TaskFunction failing(std::string name, std::string message) {
    return TaskFunction{std::move(name), [message](const std::vector<std::any>&, Window&) -> std::any {
                            throw std::runtime_error(message);
                        }};
}

TaskEntry entry(std::string task, std::set<std::string> prerequisites = {}, std::any result = {}) {
    return TaskEntry{task, returning(task, std::move(result)), {}, std::move(prerequisites)};
}

struct Runs {
    FakeWindow window;
    FakeClock clock;
    std::set<std::string> executed{"done"};
    SharedData shared = make_shared_data();
    CheckboxDict boxes = make_checkbox_dict();
    RunResult result;

    std::vector<std::string> run(std::vector<TaskEntry> tasks) {
        return printed_lines([&] {
            result = run_tasks(std::move(tasks), clock.now, window, executed, shared, boxes, clock.seams());
        });
    }
};

std::vector<std::string> starts(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("Starting ", 0) == 0) out.push_back(l.substr(9, l.size() - 12));
    return out;
}

TEST(Runner, EmptyListPrintsOnlyTheClosingLines) {
    Runs r;
    EXPECT_THAT(r.run({}), ElementsAre("Conversion process completed!", "Time spent  0.00 seconds"));
    EXPECT_TRUE(r.clock.pauses.empty());
}

TEST(Runner, RunOrderFollowsReadiness) {
    struct Case {
        const char* what;
        std::vector<TaskEntry> tasks;
        std::set<std::string> executed_before;
        std::vector<std::string> order;
        bool missing;
    };
    const Case cases[] = {
        {"all ready: list order", {entry("a"), entry("b", {"done"}), entry("c")}, {}, {"a", "b", "c"}, false},
        {"later entry ready first, then the scan restarts at the top",
         {entry("b", {"a"}), entry("a"), entry("c", {"b"})}, {}, {"a", "b", "c"}, false},
        {"prerequisite from an earlier press", {entry("b", {"a"})}, {"a"}, {"b"}, false},
        {"prerequisite never run", {entry("x"), entry("b", {"a"}), entry("c")}, {}, {"x", "c"}, true},
        {"cycle", {entry("a", {"b"}), entry("b", {"a"})}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runs r;
        r.executed.insert(c.executed_before.begin(), c.executed_before.end());
        auto lines = r.run(c.tasks);
        EXPECT_EQ(starts(lines), c.order);
        bool reported = std::find(lines.begin(), lines.end(),
                                  "Error: Circular dependency or missing prerequisite detected.") != lines.end();
        EXPECT_EQ(reported, c.missing);
        EXPECT_EQ(lines.back().rfind("Time spent  ", 0), 0u);
    }
}

TEST(Runner, SuccessPrintsRecordsColoursStoresAndPauses) {
    Runs r;
    auto lines = r.run({entry("parse_etabs", {}, std::string("model")),
                        entry("convert_to_tervano", {"parse_etabs"}, std::string("fe")),
                        entry("initialize_tervano", {"convert_to_tervano"}, true)});
    EXPECT_THAT(lines, ElementsAre("Starting parse_etabs...", "parse_etabs completed successfully!",
                                   "task_name= parse_etabs -PARSE_ETABS-", "Starting convert_to_tervano...",
                                   "convert_to_tervano completed successfully!", "task_name= convert_to_tervano None",
                                   "Starting initialize_tervano...", "initialize_tervano completed successfully!",
                                   "task_name= initialize_tervano None", "Conversion process completed!",
                                   "Time spent  6.00 seconds"));
    EXPECT_THAT(r.window.changes, ElementsAre("color -PARSE_ETABS- = blue"));
    EXPECT_EQ(std::any_cast<std::string>(r.shared.at("etabs_model")), "model");
    EXPECT_EQ(std::any_cast<std::string>(r.shared.at("tervano_model")), "fe");
    // A result outside the storage table is dropped.
    EXPECT_EQ(r.shared.size(), 7u);
    EXPECT_EQ(r.clock.pauses, std::vector<std::chrono::milliseconds>(3, std::chrono::seconds(2)));
    EXPECT_EQ(r.executed, (std::set<std::string>{"done", "parse_etabs", "convert_to_tervano", "initialize_tervano"}));
}

TEST(Runner, FailureInSecondOfFiveDropsTheRest) {
    Runs r;
    r.shared.insert_or_assign("lines_drawn", std::string("earlier"));
    std::vector<TaskEntry> tasks = {entry("initiate_tervano_model"),
                                    TaskEntry{"create_beams", failing("create_beams", "no beams"), {}, {}},
                                    entry("c"), entry("d"), entry("e")};
    auto lines = r.run(std::move(tasks));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 5),
                ElementsAre("Starting initiate_tervano_model...", "initiate_tervano_model completed successfully!",
                            "task_name= initiate_tervano_model -SOIL_LAYERS-", "Starting create_beams...",
                            "Error in create_beams: no beams"));
    // The worker's trace, then the run's own line and the closing lines.
    EXPECT_THAT(lines[5], HasSubstr("Traceback"));
    EXPECT_THAT(lines[6], HasSubstr("std::runtime_error: no beams"));
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre("Error in create_beams: no beams", "Conversion process completed!",
                            "Time spent  2.00 seconds"));
    EXPECT_EQ(starts(lines), (std::vector<std::string>{"initiate_tervano_model", "create_beams"}));
    EXPECT_FALSE(r.executed.count("create_beams"));
    EXPECT_EQ(std::any_cast<std::string>(r.shared.at("lines_drawn")), "earlier");
    EXPECT_THAT(r.window.changes, ElementsAre("color -SOIL_LAYERS- = blue"));
}

TEST(Runner, WorkerNamesTheFunctionAndRunNamesTheTask) {
    Runs r;
    auto lines = r.run({TaskEntry{"parse_etabs", failing("parse_etabs_file", "cannot open x.e2k"), {}, {}}});
    EXPECT_EQ(lines.front(), "Starting parse_etabs...");
    EXPECT_EQ(lines[1], "Error in parse_etabs_file: cannot open x.e2k");
    EXPECT_EQ(lines[lines.size() - 3], "Error in parse_etabs: cannot open x.e2k");
}

TEST(Runner, NonStandardExceptionStillEndsAsAnError) {
    Runs r;
    TaskFunction f{"run_your_model", [](const std::vector<std::any>&, Window&) -> std::any { throw 42; }};
    auto lines = r.run({TaskEntry{"run_your_model", f, {}, {"done"}}});
    EXPECT_EQ(lines[1], "Error in run_your_model: int");
    EXPECT_FALSE(r.executed.count("run_your_model"));
}

TEST(Runner, RefreshOverwritesTableSlotsWithCurrentSharedValues) {
    Runs r;
    r.shared.insert_or_assign("tervano_model", std::string("fe"));
    std::vector<std::any> seen;
    TaskFunction record{"create_raft_pile", [&seen](const std::vector<std::any>& args, Window&) {
                            seen = args;
                            return std::any(std::string("outline"));
                        }};
    // Built with stale values; soil_data has never been produced, so slot 1 becomes empty.
    TaskEntry e{"create_raft_pile", record, {std::string("stale"), std::string("stale"), -14.7}, {}};
    TaskFunction mesh{"geneate_mesh", [&seen](const std::vector<std::any>& args, Window&) {
                          seen.push_back(args.at(0));
                          return std::any();
                      }};
    r.run({e, TaskEntry{"geneate_mesh", mesh, {std::any()}, {"create_raft_pile"}}});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::any_cast<std::string>(seen[0]), "fe");
    EXPECT_FALSE(seen[1].has_value());
    EXPECT_EQ(std::any_cast<double>(seen[2]), -14.7);
    // The mesh task got the outline stored by the task before it in the same run.
    EXPECT_EQ(std::any_cast<std::string>(seen[3]), "outline");
}

TEST(Runner, ProgressIsShownAndOtherEventsAreDroppedDuringATask) {
    Runs r;
    std::promise<void> go;
    auto gate = go.get_future().share();
    TaskFunction slow{"create_beams", [gate](const std::vector<std::any>&, Window& w) {
                          update_progress(w, "Beams...", 40);
                          gate.wait();
                          return std::any();
                      }};
    r.window.push("Convert");
    r.window.push("-ETABS-", {{"-ETABS-", "/models/new.e2k"}});
    r.window.push("-BASE-");
    // The task goes on once the wait loop has shown its progress.
    r.window.on_change = [&] {
        if (r.window.changes.size() == 2) go.set_value();
    };
    auto lines = r.run({TaskEntry{"create_beams", slow, {}, {}}});
    EXPECT_THAT(r.window.changes, ElementsAre("text -TEXT1- = Beams...", "value -PROGRESSBAR1- = 40",
                                              "color -CREATE_BEAMS- = blue"));
    EXPECT_EQ(starts(lines), std::vector<std::string>{"create_beams"});
    ASSERT_TRUE(r.result.etabs_changed);
    EXPECT_EQ(*r.result.etabs_changed, "/models/new.e2k");
    EXPECT_FALSE(r.result.window_closed);
}

TEST(Runner, ClosingDuringATaskReturnsAtOnceAndMutesTheWorker) {
    for (const char* close_event : {"-WINDOW CLOSED-", "Exit"}) {
        SCOPED_TRACE(close_event);
        auto window = std::make_unique<FakeWindow>();
        FakeClock clock;
        std::set<std::string> executed{"done"};
        SharedData shared = make_shared_data();
        std::promise<void> go, finished;
        auto gate = go.get_future().share();
        TaskFunction slow{"create_raft_pile", [gate, &finished](const std::vector<std::any>&, Window& w) {
                              gate.wait();
                              // The window is gone by now: neither may reach it.
                              update_progress(w, "late", 100);
                              print_line("late line from the worker");
                              finished.set_value();
                              return std::any(std::string("outline"));
                          }};
        window->push(close_event);
        RunResult result;
        auto lines = printed_lines([&] {
            result = run_tasks({TaskEntry{"create_raft_pile", slow, {}, {}}, entry("create_beams")}, clock.now,
                               *window, executed, shared, make_checkbox_dict(), clock.seams());
        });
        EXPECT_TRUE(result.window_closed);
        EXPECT_TRUE(window->closed);
        EXPECT_THAT(lines, ElementsAre("Starting create_raft_pile..."));
        window.reset();
        auto late = printed_lines([&] {
            go.set_value();
            finished.get_future().wait();
        });
        EXPECT_TRUE(late.empty());
        EXPECT_FALSE(executed.count("create_raft_pile"));
        EXPECT_FALSE(shared.at("pilecap_boundary").has_value());
    }
}

TEST(Runner, LaterPressRerunsFinishedTasksAndReplacesTheirResult) {
    Runs r;
    r.run({entry("parse_etabs", {}, std::string("first"))});
    auto lines = r.run({entry("parse_etabs", {}, std::string("second")), entry("convert_to_tervano", {"parse_etabs"})});
    EXPECT_EQ(starts(lines), (std::vector<std::string>{"parse_etabs", "convert_to_tervano"}));
    EXPECT_EQ(std::any_cast<std::string>(r.shared.at("etabs_model")), "second");
}

TEST(ModuleState, TablesHoldTheirKeysInOrder) {
    SharedData shared = make_shared_data();
    std::vector<std::string> keys;
    for (const auto& [k, v] : shared) {
        keys.push_back(k);
        EXPECT_FALSE(v.has_value());
    }
    EXPECT_THAT(keys, ElementsAre("etabs_model", "soil_data", "tervano_model", "lines_drawn", "areas_drawn",
                                  "pilecap_boundary", "phase1_s"));

    keys.clear();
    for (const auto& [k, v] : make_data_layout1()) keys.push_back(k);
    EXPECT_THAT(keys, ElementsAre("-1-", "-2-", "-3-", "-4-", "-5-", "-6-", "-7-", "-8-", "-9-", "-10-"));

    CheckboxDict boxes = make_checkbox_dict();
    EXPECT_EQ(boxes.size(), 15u);
    EXPECT_FALSE(boxes.contains("convert_to_tervano"));
    EXPECT_FALSE(boxes.contains("initialize_tervano"));
    EXPECT_EQ(boxes.at("geneate_mesh"), "-GENERATE_MESH-");
    EXPECT_EQ(boxes.at("activate_beams_plates_interfaces"), "-ACTIVATE_WALLS_FLOORS-");
}

}  // namespace
}  // namespace halvora::shell
