// The task table bound to the real subsystems, driven through main's event
// loop against the stand-in server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "conversion/conversion.h"
#include "fake_window.h"
#include "shell/app.h"
#include "shell/stages.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::shell {
namespace {

using testing::FakeClock;
using testing::FakeWindow;
using testing::printed_lines;
using ::testing::Contains;
using ::testing::HasSubstr;

const std::string kExamples = std::string(HALVORA_SOURCE_DIR) + "/examples/";

TEST(Stages, EveryTaskHasABindingAndTheActivationsNameTheirMissingPhase) {
    StageTable table = make_stage_table();
    EXPECT_EQ(table.size(), 17u);
    EXPECT_EQ(table.at("parse_etabs").name, "parse_etabs_file");
    FakeWindow w;
    for (const char* task : {"activate_beams_plates_interfaces", "activate_embedded_beams", "activate_beams_loads",
                             "activate_floor_loads"}) {
        TaskOutcome outcome;
        printed_lines([&] { thread_function(table.at(task), {std::any()}, outcome, w); });
        EXPECT_EQ(outcome.error, std::string(task) + " needs phase1_s, which no task has produced yet");
    }
}

TEST(Stages, AnEmptySharedValueIsNamedInTheError) {
    StageTable table = make_stage_table();
    FakeWindow w;
    TaskOutcome outcome;
    printed_lines([&] {
        thread_function(table.at("convert_to_tervano"), {std::any(), conversion::LoadFactors{}}, outcome, w);
    });
    EXPECT_EQ(outcome.error, "convert_to_tervano needs etabs_model, which no task has produced yet");
}

TEST(Stages, AnArgumentOfTheWrongKindIsNamedWithItsTask) {
    StageTable table = make_stage_table();
    struct Case {
        const char* task;
        std::vector<std::any> args;
        const char* error;
    };
    const Case cases[] = {
        {"convert_to_tervano", {std::any(3), conversion::LoadFactors{}},
         "convert_to_tervano got etabs_model of the wrong kind"},
        {"parse_etabs", {std::string("a.e2k"), std::string("-14.7")}, "parse_etabs got base_bottom of the wrong kind"},
        {"create_raft_pile", {std::any(), std::any(), -14.7},
         "create_raft_pile needs tervano_model, which no task has produced yet"},
        {"read_pile_data", {}, "read_pile_data needs pile_loc, which the window has not given"},
    };
    FakeWindow w;
    for (const auto& c : cases) {
        TaskOutcome outcome;
        auto lines = printed_lines([&] { thread_function(table.at(c.task), c.args, outcome, w); });
        EXPECT_EQ(outcome.error, c.error) << c.task;
        // The trace names the exception's type, never a mangled argument type.
        EXPECT_THAT(lines, Contains(std::string("  std::runtime_error: ") + c.error)) << c.task;
    }
}

TEST(StageRows, ARowAndATypedBodyMakeAStage) {
    StageRow row = stage({.task = "trial_stage", .checkbox = "-TRIAL-", .label = "Trial",
                          .inputs = {from_shared("etabs_model"), from_window("base_bottom"), from_window("bottom_etabs"),
                                     from_shared("pilecap_boundary")},
                          .result = "trial_result", .waits_for = "parse_etabs"},
                         [](const std::string& model, double level, const std::any& raw,
                            const std::optional<int>& outline, Window& w) {
                             update_progress(w, "trial", 50);
                             return model + "@" + std::to_string(static_cast<int>(level)) + (raw.has_value() ? "+" : "-") +
                                    (outline ? std::to_string(*outline) : "none");
                         });
    EXPECT_EQ(row.function_name, "trial_stage");
    FakeWindow w;
    TaskOutcome outcome;
    // A value behind a shared pointer reaches a const T& parameter as the value itself.
    thread_function(row.body, {travels_shared(std::string("m")), -14.7, std::any(), std::any()}, outcome, w);
    ASSERT_EQ(outcome.status, "success") << outcome.error;
    EXPECT_EQ(std::any_cast<std::string>(outcome.result), "m@-14-none");
    thread_function(row.body, {std::string("m"), 2.0, std::any(1), std::any(7)}, outcome, w);
    EXPECT_EQ(std::any_cast<std::string>(outcome.result), "m@2+7");

    auto mismatched = [] {
        return stage({.task = "trial_stage", .inputs = {from_shared("etabs_model")}},
                     [](const std::string&, double, Window&) { return 0; });
    };
    EXPECT_THAT([&] { mismatched(); },
                ::testing::ThrowsMessage<std::logic_error>("trial_stage declares 1 inputs, but its body takes 2"));
}

TEST(StageRows, EveryRowIsWiredToTheOthers) {
    const auto& rows = stage_rows();
    ASSERT_EQ(rows.size(), 17u);
    std::set<std::string> tasks{"done"}, results, owners;
    for (const auto& row : rows) {
        tasks.insert(row.task_name);
        if (!row.result_key.empty()) results.insert(row.result_key);
        if (!row.checkbox_label.empty()) {
            EXPECT_TRUE(owners.insert(row.checkbox_key).second) << row.checkbox_key;
        }
    }
    SharedData shared = make_shared_data();
    for (const auto& row : rows) {
        if (!row.waits_for.empty()) {
            EXPECT_TRUE(tasks.count(row.waits_for)) << row.task_name;
        }
        // A companion task runs under a checkbox that another row shows.
        EXPECT_TRUE(owners.count(row.checkbox_key)) << row.task_name;
        for (const auto& input : row.inputs)
            if (input.source == StageInput::Source::shared) {
                EXPECT_TRUE(results.count(input.key)) << row.task_name << " " << input.key;
                EXPECT_TRUE(shared.contains(input.key)) << input.key;
            }
    }
    EXPECT_EQ(owners.size(), 15u);
    EXPECT_EQ(shared.size(), results.size());
}

TEST(Stages, ScanOfTheExampleModel) {
    ScanResult scan;
    printed_lines([&] { scan = scan_etabs_file(kExamples + "tower.e2k"); });
    EXPECT_EQ(scan.base_text, "-14.7");
    ASSERT_EQ(scan.data_layout.size(), 3u);
    EXPECT_EQ(scan.data_layout.at("-1-").first, "DEAD");
    EXPECT_EQ(scan.data_layout.at("-1-").second, "1");
    EXPECT_THROW(scan_etabs_file(kExamples + "no_such.e2k"), std::runtime_error);
}

TEST(Stages, PickAndConvertRunEveryLandedStageAgainstTheStandIn) {
    standin::StandIn server("secret");
    FakeWindow window;
    FakeClock clock;
    ModuleState module;
    ShellSeams seams{clock.seams(), scan_etabs_file, [] { return std::string(); },
                     make_stage_table(server.port())};

    window.texts = {{"-ETABS-", kExamples + "tower.e2k"}, {"-PILE_LOC-", kExamples + "ground.xlsx"},
                    {"-BASE-", "-14.7"}, {"-PASSWORD-", "secret"}, {"-1-", "1.35"}, {"-2-", "1.35"},
                    {"-3-", "1.5"}};
    window.checked["-PARSE_ETABS-"] = true;
    window.checked["-READ_PILE_LOC-"] = true;
    window.checked["-SOIL_LAYERS-"] = true;
    window.checked["-CREATE_RAFT_PILE-"] = true;
    window.checked["-CREATE_BEAMS-"] = true;
    window.push_idle("-ETABS-");
    window.push_idle("Convert");
    window.push_idle("Exit");
    auto lines = printed_lines([&] { run_main_loop(window, module, seams); });

    EXPECT_EQ(window.shown["-BASE-"], "-14.7");
    EXPECT_EQ(window.shown["-3-text-"], "LIVE Factor");
    EXPECT_EQ(window.shown["-4-text-"], "Dummy Factor");
    for (const char* task : {"parse_etabs", "convert_to_tervano", "read_pile_data", "initialize_tervano",
                             "initiate_tervano_model", "create_raft_pile", "create_beams"})
        EXPECT_THAT(lines, Contains(std::string(task) + " completed successfully!")) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "Time spent  14.00 seconds");
    EXPECT_EQ(server.embedded_beams().size(), 9u);
    EXPECT_FALSE(server.beams().empty());
    for (const char* key : {"etabs_model", "tervano_model", "soil_data", "pilecap_boundary", "lines_drawn"})
        EXPECT_TRUE(module.shared_data.at(key).has_value()) << key;
    EXPECT_THAT(window.changes, Contains("color -CREATE_RAFT_PILE- = blue"));
    EXPECT_THAT(window.changes, Contains("color -CREATE_BEAMS- = blue"));
    // Drop the connection the tasks left in g_i, so the server stops at once.
    tervano::g_i = tervano::TervanoGlobal();
}

}  // namespace
}  // namespace halvora::shell
