// etabs-dump convert and ground on the example inputs: the JSON keeps the
// structure's keys and field order, whole numbers stay integers, floats carry
// a decimal point, an empty cell is null.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/run_tool.h"

namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The tool's exit status with its two output streams kept apart, as the JSON goes to one and the
// messages to the other.
struct ToolRun {
    int status;
    std::string out, err;
};

// run_tool hands back standard output, so standard error is sent to a temporary file by the
// redirection at the end of the command, then read and removed. `args` goes into that command as
// it stands.
ToolRun run_dump(const std::string& args) {
    // The process id keeps test processes running side by side from writing to the same file.
    auto err_path = std::filesystem::temp_directory_path() /
                    ("halvora-conversion-dump-" + std::to_string(::getpid()) + ".err");
    halvora::testing::ToolRun tool = halvora::testing::run_tool(ETABS_DUMP_PATH, args + " 2>" + err_path.string());
    ToolRun run{tool.status, std::move(tool.out), {}};
    std::ifstream in(err_path);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(err_path);
    return run;
}

// Built on the source directory set at compile time, so the tests do not depend on where they are
// started.
std::string example(const char* name) { return std::string(HALVORA_SOURCE_DIR) + "/examples/" + name; }

// Gives the keys in the order of the output: ordered_json keeps the order it parsed, whereas the
// plain json type would sort them and hide a change.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// Starts with a space because it is appended straight to the file's path. Every load pattern that
// the first test sums has a factor here, so no load may be reported as left out.
const char* const kFactors = " --base -14.7 --factor DEAD=1.35 --factor SDL=1.35 --factor LIVE=1.5";

TEST(ConvertDump, WritesTheStructureWithItsKeysAndFieldsInOrder) {
    ToolRun run = run_dump("convert " + example("tower.e2k") + kFactors);
    // Stops here when the tool failed, showing its messages, since the parsing below needs
    // complete output.
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole structure is written on one line, ended by the only newline.
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    EXPECT_THAT(run.err, HasSubstr("Converting all etabs data structure to TERVANO 3D data structure...\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("Load case Error:")));
    Json t = Json::parse(run.out);

    EXPECT_THAT(keys(t), ElementsAre("soil_materials", "structural_elements", "geometry", "loads", "load_cases",
                                     "bounds"));
    EXPECT_THAT(keys(t["structural_elements"]), ElementsAre("beams", "plates", "embedded_beams"));
    EXPECT_THAT(keys(t["geometry"]),
                ElementsAre("points", "lines", "surfaces", "line_assigns", "area_assigns"));
    EXPECT_THAT(keys(t["loads"]), ElementsAre("point_loads", "line_loads", "surface_loads"));

    // One record of each kind: field names and order, and which fields are text.
    EXPECT_EQ(t["soil_materials"]["C70"].dump(),
              R"({"name":"C70","type":"Isotropic","weight":25.0,"Emod":41000000.0})");
    // dump() compares kinds as well as values: the sizes "0.7" and "0.4" are texts, the stiffness
    // and weight are numbers with a decimal point.
    EXPECT_EQ(t["structural_elements"]["beams"]["B400x700"].dump(),
              R"({"material":"C35","shape":"Concrete Rectangular","D":"0.7","B":"0.4","Emod":34000000.0,"gamma":25.0})");
    EXPECT_EQ(t["structural_elements"]["plates"]["opening_Yes"].dump(),
              R"({"material":"C70","thickness":"0.001","Emod":41000000.0,"gamma":25.0})");
    // With no embedded beams the key is still there, holding an empty object and not null.
    EXPECT_EQ(t["structural_elements"]["embedded_beams"], Json::object());
    EXPECT_EQ(t["geometry"]["points"][0].dump(), R"({"name":"1_BASE","x":0.0,"y":0.0,"z":-14.7})");
    // On the lowest storey the column starts and ends at the same point, and `nextElev` is the
    // base level itself, given as text.
    EXPECT_EQ(t["geometry"]["lines"][0].dump(),
              R"({"name":"C1_BASE","start":"1_BASE","end":"1_BASE","type":"COLUMN","nextElev":"-14.7"})");
    EXPECT_EQ(t["geometry"]["surfaces"][0].dump(),
              R"({"name":"F1_BASE","points":["1_BASE","2_BASE","5_BASE","4_BASE"],"type":"FLOOR","nextElev":"-14.7"})");
    EXPECT_EQ(t["geometry"]["area_assigns"][0].dump(), R"({"name":"F1_BASE","section":"RAFT1200"})");
    EXPECT_EQ(t["loads"]["point_loads"][0].dump(),
              R"({"point":"5_ROOF","load_case":"LIVE","type":"FORCE","value":"FZ -45"})");
    EXPECT_EQ(t["load_cases"]["DEAD"].dump(), R"({"type":"Dead","self_weight":1.0})");
    EXPECT_EQ(t["bounds"].dump(), "[[0.0,16.0,0.0,16.0]]");

    // Factored loads: 6.5 x 1.35 on a facade beam; 1.5 x 1.35 + 3 x 1.5 on a roof floor.
    const Json& beam = t["loads"]["line_loads"]["B1_ROOF"];
    EXPECT_THAT(keys(beam), ElementsAre("line_load_location", "load_case", "type", "value"));
    // The name joins the patterns that were summed, each followed by an underscore: "SDL_" for
    // one, "SDL_LIVE_" for two.
    EXPECT_EQ(beam["load_case"], "SDL_");
    // 6.5 x 1.35 = 8.775. The comparison allows for rounding in the last digits, because the tool
    // may not multiply in the same order.
    EXPECT_DOUBLE_EQ(beam["value"].get<double>(), 6.5 * 1.35);
    const Json& floor = t["loads"]["surface_loads"]["F1_ROOF"];
    EXPECT_THAT(keys(floor), ElementsAre("surface_load_loc", "load_case", "type", "value"));
    EXPECT_EQ(floor["load_case"], "SDL_LIVE_");
    // 2.025 + 4.5 = 6.525, the sum of both factored patterns on this floor.
    EXPECT_DOUBLE_EQ(floor["value"].get<double>(), 1.5 * 1.35 + 3.0 * 1.5);

    // 13 points, 9 columns and 12 beams, 13 areas, each on 6 storeys.
    EXPECT_EQ(t["geometry"]["points"].size(), 13u * 6);
    EXPECT_EQ(t["geometry"]["lines"].size(), 21u * 6);
    EXPECT_EQ(t["geometry"]["surfaces"].size(), 13u * 6);
}

// Without a factor for LIVE the roof floor keeps its other part, 1.5 x 2 = 3.0, and its name
// shrinks to "SDL_". The beam carries 6.5 x 2 = 13.0. The gap is a message on standard error and
// the tool still ends with status 0.
TEST(ConvertDump, ALoadWithoutFactorIsLeftOutOfItsSumOnly) {
    ToolRun run = run_dump("convert " + example("tower.e2k") + " --base -14.7 --factor SDL=2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("Load case Error: area load on F1_ROOF: no factor is given for the load pattern LIVE\n"));
    Json t = Json::parse(run.out);
    const Json& floor = t["loads"]["surface_loads"]["F1_ROOF"];
    EXPECT_EQ(floor["load_case"], "SDL_");
    EXPECT_EQ(floor["value"], 3.0);
    EXPECT_EQ(t["loads"]["line_loads"]["B1_ROOF"]["value"], 13.0);
}

// Each table is written as columns: one key for each field, holding a list with one entry for each
// row.
TEST(GroundDump, WritesBothTablesWithCellKindsKept) {
    ToolRun run = run_dump("ground " + example("ground.xlsx"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The sheets are reported in this order, one line each, on standard error and so outside the
    // JSON.
    EXPECT_THAT(run.err, HasSubstr("data name= embedded\ndata name= layer\ndata name= soil\n"));
    Json g = Json::parse(run.out);
    EXPECT_THAT(keys(g), ElementsAre("layer_data", "pile_data"));
    EXPECT_THAT(keys(g["layer_data"]),
                ElementsAreArray({"top", "bottom", "layer_names", "layer_model", "layer_model_name", "model_type",
                                  "model_name", "power_m", "Pref", "G0_ref", "gamma_0.7", "drainage", "gamma_unsat",
                                  "gamma_sat", "phi", "psi", "C", "E50", "Eoed", "Eur", "nu", "inter_type", "Rinter",
                                  "K0", "K0_value", "GWT"}));
    EXPECT_THAT(keys(g["pile_data"]),
                ElementsAre("name", "x1", "y1", "z1", "x2", "y2", "z2", "D", "Emod", "gamma", "Fmax"));
    // 3 layers and 9 piles. Every column must have the full count, so that the same index means
    // the same row in all of them.
    for (const auto& [table, count] : {std::pair{"layer_data", 3u}, std::pair{"pile_data", 9u}})
        for (const auto& list : g[table]) EXPECT_EQ(list.size(), count) << table;

    const Json& layers = g["layer_data"];
    EXPECT_EQ(layers["top"].dump(), "[0,-6,-22]");  // whole numbers stay integers
    // The empty cells keep their places as null; leaving them out would shift later values to the
    // wrong layer.
    EXPECT_EQ(layers["GWT"].dump(), "[-2.5,null,null]");
    EXPECT_EQ(layers["layer_model"].dump(), R"(["MC","HS","HS Small"])");
    EXPECT_EQ(layers["gamma_0.7"].dump(), "[0.0002,0.00015,0.0001]");
    const Json& piles = g["pile_data"];
    EXPECT_EQ(piles["name"][8], "P9");
    // Two numeric columns of the same table with different kinds: one is written with a decimal
    // point, the other as an integer.
    EXPECT_TRUE(piles["z1"][0].is_number_float());
    EXPECT_TRUE(piles["Emod"][0].is_number_integer());
}

// Two ways to fail: a path that does not exist, and a file that exists but is no workbook.
TEST(GroundDump, FailureIsOneLineNamingTheFile) {
    for (const std::string& args : {std::string("ground /nonexistent/ground.xlsx"), "ground " + example("tower.e2k")}) {
        ToolRun run = run_dump(args);
        EXPECT_EQ(run.status, 1) << args;
        // Nothing may reach standard output on failure, so a reader of the JSON never gets part of
        // a document.
        EXPECT_EQ(run.out, "") << args;
        // Exactly one line, so the sheet names listed on a good run must not appear before the
        // error.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr("etabs-dump ground: Ground workbook '")) << run.err;
    }
}

}  // namespace
