// The four structure stages as the window runs them, after the soil and pile
// stages, through main's event loop and the stage table, on the example model
// and on the real exports that convert (each with a "C70" material appended).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../shell/fake_window.h"
#include "shell/app.h"
#include "shell/stages.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace {

using namespace halvora;
using ::testing::Contains;
using ::testing::HasSubstr;

const char* const kC70 =
    "\n  MATERIAL  \"C70\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
    "  MATERIAL  \"C70\"    SYMTYPE \"Isotropic\"  E 41000000  U 0.2  A 1E-05\n";

const char* const kBuilderStages[] = {"-SOIL_LAYERS-",         "-CREATE_RAFT_PILE-",  "-CREATE_BEAMS-",
                                      "-CREATE_WALLS_FLOORS-", "-CREATE_BEAM_LOADS-", "-CREATE_FLOOR_LOADS-"};

struct Outcome {
    std::vector<std::string> lines;
    std::vector<std::string> changes;
};

Outcome convert(standin::StandIn& server, const std::string& etabs_file) {
    shell::testing::FakeWindow window;
    shell::testing::FakeClock clock;
    shell::ModuleState module;
    shell::ShellSeams seams{clock.seams(), shell::scan_etabs_file, [] { return std::string(); },
                            shell::make_stage_table(server.port())};
    window.texts = {{"-ETABS-", etabs_file},
                    {"-PILE_LOC-", std::string(HALVORA_SOURCE_DIR) + "/examples/ground.xlsx"},
                    {"-PASSWORD-", "secret"}};
    for (const char* key : {"-PARSE_ETABS-", "-READ_PILE_LOC-"}) window.checked[key] = true;
    for (const char* key : kBuilderStages) window.checked[key] = true;
    // What the pick shows (base level, factor rows) is what Convert reads back.
    window.on_change = [&window] {
        for (const auto& [key, text] : window.shown) window.texts[key] = text;
    };
    window.push_idle("-ETABS-");
    window.push_idle("Convert");
    window.push_idle("Exit");
    Outcome out;
    out.lines = shell::testing::printed_lines([&] { shell::run_main_loop(window, module, seams); });
    out.changes = window.changes;
    tervano::g_i = tervano::TervanoGlobal();
    return out;
}

void expect_all_builders_ran(const Outcome& o) {
    // Loads without a factor are the conversion's warnings; a failed task prints "Error in".
    for (const auto& line : o.lines) EXPECT_THAT(line, ::testing::Not(HasSubstr("Error in "))) << line;
    for (const char* task : {"create_beams", "create_walls_floors", "create_beam_loads", "create_floor_loads"})
        EXPECT_THAT(o.lines, Contains(std::string(task) + " completed successfully!")) << task;
    for (const char* key : kBuilderStages)
        EXPECT_THAT(o.changes, Contains("color " + std::string(key) + " = blue")) << key;
    EXPECT_THAT(o.lines, Contains("Conversion process completed!"));
}

TEST(StructureStages, TheExampleTowerIsBuiltWholeWithItsLoads) {
    standin::StandIn server("secret");
    const Outcome o = convert(server, std::string(HALVORA_SOURCE_DIR) + "/examples/tower.e2k");
    expect_all_builders_ran(o);
    EXPECT_FALSE(server.beams().empty());
    EXPECT_FALSE(server.plates().empty());
    EXPECT_EQ(server.plates().size(), server.surfaces().size());
    for (const auto& b : server.beams()) EXPECT_FALSE(b.prop("Material").is_none()) << b.name;
    for (const auto& p : server.plates()) EXPECT_FALSE(p.prop("Material").is_none()) << p.name;
    EXPECT_FALSE(server.objects("NegativeInterface").empty());
    EXPECT_FALSE(server.objects("PositiveInterface").empty());
    EXPECT_FALSE(server.objects("LineLoad").empty());
    EXPECT_FALSE(server.objects("SurfaceLoad").empty());
}

class RealExportStages : public ::testing::TestWithParam<const char*> {};

TEST_P(RealExportStages, AllSixBuilderStagesRunToTheEnd) {
    const std::string name = GetParam();
    std::ifstream in(std::string(HALVORA_FIXTURES_DIR) + "/e2k/" + name, std::ios::binary);
    if (!in) GTEST_SKIP() << "fixture " << name << " is not here";
    std::stringstream text;
    text << in.rdbuf() << kC70;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("structure_stage_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    const auto path = (dir / "model.e2k").string();
    std::ofstream(path, std::ios::binary) << text.str();

    standin::StandIn server("secret");
    const Outcome o = convert(server, path);
    std::filesystem::remove_all(dir);
    expect_all_builders_ran(o);
    EXPECT_EQ(server.plates().size(), server.surfaces().size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealExportStages,
                         ::testing::Values("etabsdiff_base_synthetic.e2k", "rdc_chimba.e2k",
                                           "midasconv_EXAMPLE_1_ETABS_FILE.$et"));

}  // namespace
