// The four structure stages as the window runs them, after the soil and pile
// stages, through main's event loop and the stage table, on the example model
// and on the real exports that convert (each with a "C70" material appended).
#include <gmock/gmock.h>
#include <gtest/gtest.h>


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

const char* const kBuilderStages[] = {"-SOIL_LAYERS-",         "-CREATE_RAFT_PILE-",  "-CREATE_BEAMS-",
                                      "-CREATE_WALLS_FLOORS-", "-CREATE_BEAM_LOADS-", "-CREATE_FLOOR_LOADS-"};

using Outcome = shell::testing::PressOutcome;

Outcome convert(standin::StandIn& server, const std::string& etabs_file) {
    std::vector<const char*> ticked{"-PARSE_ETABS-", "-READ_PILE_LOC-"};
    ticked.insert(ticked.end(), std::begin(kBuilderStages), std::end(kBuilderStages));
    return shell::testing::press_convert(server.port(), etabs_file, ticked);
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
    HALVORA_NEEDS_REAL_EXPORTS();
    const shell::testing::ExportWithC70 model(GetParam());
    if (!model.present()) GTEST_SKIP() << "fixture " << GetParam() << " is not here";
    standin::StandIn server("secret");
    const Outcome o = convert(server, model.path());
    expect_all_builders_ran(o);
    EXPECT_EQ(server.plates().size(), server.surfaces().size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealExportStages,
                         ::testing::Values("etabsdiff_base_synthetic.e2k", "rdc_chimba.e2k",
                                           "midasconv_EXAMPLE_1_ETABS_FILE.$et"));

}  // namespace
