// The six staging stages as the window runs them, after the soil, pile and
// structure stages, through main's event loop and the stage table: on the
// example model, on the real exports that convert (each with a "C70" material
// appended), and with a calculation that outlasts the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "../shell/stage_run.h"
#include "shell/app.h"
#include "shell/stages.h"
#include "standin/standin.h"
#include "tervano/tervano.h"
#include "tests/real_exports.h"

namespace {

using namespace halvora;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kBuilderStages[] = {"-PARSE_ETABS-",         "-READ_PILE_LOC-",     "-SOIL_LAYERS-",
                                      "-CREATE_RAFT_PILE-",    "-CREATE_BEAMS-",      "-CREATE_WALLS_FLOORS-",
                                      "-CREATE_BEAM_LOADS-",   "-CREATE_FLOOR_LOADS-"};
const char* const kStagingStages[] = {"-GENERATE_MESH-",         "-ACTIVATE_WALLS_FLOORS-", "-ACTIVATE_EMBEDDED_BEAMS-",
                                      "-ACTIVATE_BEAMS_LOADS-",  "-ACTIVATE_FLOOR_LOADS-",  "-RUN_YOUR_MODEL-"};
const char* const kStagingTasks[] = {"geneate_mesh",         "activate_beams_plates_interfaces",
                                     "activate_embedded_beams", "activate_beams_loads",
                                     "activate_floor_loads", "run_your_model"};

using Outcome = shell::testing::PressOutcome;

// One Convert press with the builder stages, and the staging stages when asked.
Outcome convert(standin::StandIn& server, const std::string& etabs_file, bool staging) {
    std::vector<const char*> ticked(std::begin(kBuilderStages), std::end(kBuilderStages));
    if (staging) ticked.insert(ticked.end(), std::begin(kStagingStages), std::end(kStagingStages));
    return shell::testing::press_convert(server.port(), etabs_file, ticked);
}

void expect_all_stages_ran(const Outcome& o) {
    for (const auto& line : o.lines) EXPECT_THAT(line, Not(HasSubstr("Error in "))) << line;
    for (const char* task : kStagingTasks)
        EXPECT_THAT(o.lines, Contains(std::string(task) + " completed successfully!")) << task;
    for (const char* key : kStagingStages)
        EXPECT_THAT(o.changes, Contains("color " + std::string(key) + " = blue")) << key;
}

// What the structure stages made and the clean-up must not lose.
std::map<std::string, std::size_t> structure_counts(const standin::StandIn& server) {
    std::map<std::string, std::size_t> out;
    for (const char* type : {"Line", "Beam", "Surface", "Plate", "NegativeInterface", "PositiveInterface", "LineLoad",
                             "SurfaceLoad", "EmbeddedBeam"})
        out[type] = server.objects(type).size();
    return out;
}

TEST(StagingStages, TheExampleTowerIsStagedExcavatedAndCalculated) {
    const std::string tower = std::string(HALVORA_SOURCE_DIR) + "/examples/tower.e2k";
    standin::StandIn built("secret");
    convert(built, tower, false);
    standin::StandIn server("secret");
    const Outcome o = convert(server, tower, true);
    expect_all_stages_ran(o);

    // Beams and columns meet at joints: the clean-up merges their points and keeps every member.
    EXPECT_THAT(o.lines, Contains(HasSubstr("deleting items :  Point_")));
    EXPECT_LT(server.points().size(), built.points().size());
    EXPECT_EQ(structure_counts(server), structure_counts(built));
    for (const auto& line : server.lines())
        for (const char* end : {"First", "Second"})
            EXPECT_TRUE(server.object_named(line.prop(end).as_object().name).has_value()) << line.name;

    // The layers above the raft are cut under the building and excavated; the rest stands.
    EXPECT_THAT(o.lines, Contains("cuts upto the raft= ['BoreholeVolume_1_2', 'BoreholeVolume_2_2']"));
    const auto phases = server.phases();
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[1].name, "Etabs_model_installed");
    EXPECT_EQ(server.active("BoreholeVolume_1_2", "Etabs_model_installed"), false);
    EXPECT_EQ(server.active("BoreholeVolume_2_2", "Etabs_model_installed"), false);
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "Etabs_model_installed"), true);
    EXPECT_EQ(server.active("BoreholeVolume_3_1", "Etabs_model_installed"), true);
    EXPECT_EQ(server.active("BoreholeVolume_1_2", "InitialPhase"), true);

    // The structure is active in the phase, the openings are not.
    std::size_t openings = 0;
    for (const auto& plate : server.plates()) {
        const bool opening = plate.name.find("opening") != std::string::npos;
        openings += opening;
        EXPECT_EQ(server.active(plate.name, "Etabs_model_installed"), !opening) << plate.name;
    }
    EXPECT_GT(openings, 0u);
    for (const char* type : {"Beam", "EmbeddedBeam", "NegativeInterface", "PositiveInterface", "LineLoad",
                             "SurfaceLoad"})
        for (const auto& o : server.objects(type))
            EXPECT_EQ(server.active(o.name, "Etabs_model_installed"), true) << o.name;
    EXPECT_TRUE(server.object_named("Openings").has_value());
    EXPECT_TRUE(server.object_named("Plates_with_No_Opening").has_value());

    EXPECT_EQ(phases[1].prop("Solver"), standin::Value(1));
    EXPECT_EQ(phases[1].prop("Calculated"), standin::Value(true));
    EXPECT_EQ(server.mode(), standin::Mode::stages);
}

TEST(StagingStages, WithoutThePileStageTheMeshTaskNamesIt) {
    standin::StandIn server("secret");
    std::vector<const char*> ticked;
    for (const char* key : kBuilderStages)
        if (std::string(key) != "-CREATE_RAFT_PILE-") ticked.push_back(key);
    ticked.push_back("-GENERATE_MESH-");
    const Outcome o =
        shell::testing::press_convert(server.port(), std::string(HALVORA_SOURCE_DIR) + "/examples/tower.e2k", ticked);
    EXPECT_THAT(o.lines, Contains(HasSubstr("Error in geneate_mesh: No pile-cap outline is stored: the stage "
                                            "\"Create Raft-Pile System\" (create_raft_pile) has not succeeded")));
    // It stopped after reading the cut objects, before meshing.
    EXPECT_EQ(server.mode(), standin::Mode::mesh);
    EXPECT_TRUE(server.phases().empty());
}

class RealExportStaging : public ::testing::TestWithParam<const char*> {};

TEST_P(RealExportStaging, AllStagesRunToTheEnd) {
    HALVORA_NEEDS_REAL_EXPORTS();
    const shell::testing::ExportWithC70 model(GetParam());
    if (!model.present()) GTEST_SKIP() << "fixture " << GetParam() << " is not here";
    standin::StandIn server("secret");
    const Outcome o = convert(server, model.path(), true);
    expect_all_stages_ran(o);
    ASSERT_EQ(server.phases().size(), 2u);
    EXPECT_EQ(server.phases()[1].prop("Calculated"), standin::Value(true));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealExportStaging,
                         ::testing::Values("etabsdiff_base_synthetic.e2k", "rdc_chimba.e2k",
                                           "midasconv_EXAMPLE_1_ETABS_FILE.$et"));

TEST(StagingStages, ClosingTheWindowDuringALongCalculationReturnsAtOnce) {
    standin::StandIn server("secret");
    server.set_calculation_time(std::chrono::hours(1));
    shell::testing::FakeWindow window;
    shell::testing::FakeClock clock;
    shell::ModuleState module;
    shell::ShellSeams seams{clock.seams(), shell::scan_etabs_file, [] { return std::string(); },
                            shell::make_stage_table(server.port())};
    // The worker outlives the window; the test waits for it before it lets g_i go.
    std::promise<void> worker_done;
    auto worker_finished = worker_done.get_future();
    auto calculate = seams.stages.at("run_your_model");
    seams.stages["run_your_model"] = shell::TaskFunction{
        calculate.name, [calculate, &worker_done](const std::vector<std::any>& args, Window& w) {
            struct Done {
                std::promise<void>& p;
                ~Done() { p.set_value(); }
            } done{worker_done};
            return calculate.call(args, w);
        }};
    window.texts = {{"-ETABS-", std::string(HALVORA_SOURCE_DIR) + "/examples/tower.e2k"},
                    {"-PILE_LOC-", std::string(HALVORA_SOURCE_DIR) + "/examples/ground.xlsx"},
                    {"-PASSWORD-", "secret"}};
    for (const char* key : kBuilderStages) window.checked[key] = true;
    for (const char* key : kStagingStages) window.checked[key] = true;
    std::atomic<bool> calculating{false};
    window.on_change = [&] {
        for (const auto& [key, text] : window.shown) window.texts[key] = text;
        if (!window.changes.empty() && window.changes.back() == "value -PROGRESSBAR1- = 30" &&
            window.shown["-TEXT1-"] == "Running the model...")
            calculating = true;
    };
    window.push_idle("-ETABS-");
    window.push_idle("Convert");

    auto loop = std::async(std::launch::async, [&] {
        return shell::testing::printed_lines([&] { shell::run_main_loop(window, module, seams); });
    });
    for (int i = 0; i < 6000 && !calculating; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(calculating) << "the calculation never started";
    window.push(std::string(shell::kWindowClosed));
    ASSERT_EQ(loop.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "closing did not return";
    loop.get();
    EXPECT_EQ(worker_finished.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the calculation should still be running";

    server.stop();
    worker_finished.wait();
    tervano::g_i = tervano::TervanoGlobal();
}

}  // namespace
