// etabs-dump: JSON on standard output in the agreed form, the reader's lines on
// standard error, one line and status 1 on failure.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/etabs/support.h"
#include "tests/support/run_tool.h"

namespace halvora::etabs::testing {
namespace {

// Adds the standard error text to what halvora::testing::ToolRun gives, so a test can check the
// two output streams apart.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs etabs-dump with `args` pasted unquoted into the command line, then the redirection of
// standard error into a temporary file. That file has to live until it has been read back, so it
// is declared first and stays in scope to the end.
ToolRun run_dump(const std::string& args) {
    TempFile err_file("");
    halvora::testing::ToolRun tool = halvora::testing::run_tool(ETABS_DUMP_PATH, args + " 2>" + err_file.path());
    ToolRun run{tool.status, std::move(tool.out), {}};
    std::ifstream in(err_file.path());
    // Reads character by character without skipping white space, because the tests count the line
    // breaks.
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// The point's y of 0.00001 is there to be rounded away, and the second FRAMESECTION record for B1
// adds modifiers to the first instead of replacing it. The LOADCASE record leaves no trace in the
// model output; the scan is what reports such records.
const char* kSmall =
    "STORY \"S1\" HEIGHT 3.5\nSTORY \"BASE\" ELEV 0\n"
    "MATERIAL \"C70\" SYMTYPE \"Isotropic\" E 100000 U 0.2\n"
    "FRAMESECTION \"B1\" MATERIAL \"C70\" SHAPE \"W8\"\n"
    "FRAMESECTION \"B1\" JMOD 0.35 I2MOD 0.35 I3MOD 1E-05\n"
    "POINT \"1\" -2.5 0.00001\nLINE \"B1\" BEAM \"1\" \"1\" 0\n"
    "AREA \"F1\" FLOOR 3 \"1\" \"1\" \"1\"\n"
    "LINELOAD \"B1\" \"S1\" TYPE \"UNIFF\" DIR \"GRAV\" LC \"DEAD\" FVAL -7.5\n"
    "LOADCASE \"TERVANO\" LOADPAT \"DEAD\" SF 1.25\n";

TEST(DumpTool, ModelAsOneJsonObject) {
    TempFile file(kSmall);
    ToolRun run = run_dump("model " + file.path() + " --base -1");
    EXPECT_EQ(run.status, 0) << run.err;
    // The text is compared whole, so key order, spacing and number format are all fixed by it.
    // Storeys come out from the base up, although the input names S1 first: with --base -1, BASE
    // sits at -1.0 and S1 at -1 + 3.5 = 2.5. Section modifiers and load values stay texts as
    // written ("1E-05", "-7.5"), area tokens keep their quotes, and opening_Yes is present without
    // a record of its own.
    EXPECT_EQ(run.out,
              "{\"stories\": {\"BASE\": {\"height\": 0.0, \"elevation\": -1.0, \"nextElev\": -1.0}, "
              "\"S1\": {\"height\": 3.5, \"elevation\": 2.5, \"nextElev\": -1.0}}, "
              "\"grids\": [], "
              "\"materials\": {\"C70\": {\"type\": \"Isotropic\", \"Emod\": 100000.0, \"weight\": 0.0}}, "
              "\"frame_sections\": {\"B1\": {\"material\": \"C70\", \"shape\": \"W8\", \"D\": \"\", \"B\": \"\", "
              "\"JMOD\": \"0.35\", \"I2MOD\": \"0.35\", \"I3MOD\": \"1E-05\"}}, "
              "\"shell_properties\": {\"opening_Yes\": {\"slab_thickness\": \"0.001\", \"material\": \"C70\"}}, "
              "\"points\": {\"1\": {\"x\": -2.5, \"y\": 0.0}}, "
              "\"lines\": {\"B1\": {\"type\": \"BEAM\", \"start\": \"1\", \"end\": \"1\", \"storey\": 0}}, "
              "\"areas\": {\"F1\": {\"type\": \"FLOOR\", \"num_points\": 3, \"points\": [\"\\\"1\\\"\", "
              "\"\\\"1\\\"\", \"\\\"1\\\"\"]}}, "
              "\"line_assign\": {}, \"area_assign\": {}, \"point_loads\": {}, "
              "\"line_loads\": {\"B1_S1\": [{\"story\": \"S1\", \"type\": \"UNIFF\", \"load_case\": \"DEAD\", "
              "\"value\": \"-7.5\"}]}, "
              "\"area_loads\": {}, \"load_patterns\": {}, \"bounds\": [[-2.5, -2.5, 0.0, 0.0]]}\n");
    // The reader's own lines go to standard error, which leaves standard output as pure JSON.
    EXPECT_NE(run.err.find("Model boundary =  -2.5 -2.5 0.0 0.0\n"), std::string::npos) << run.err;
}

// Without a POINT record the bounds keep their start values, printed without a decimal point. The
// lower-case load case name is still recognised.
TEST(DumpTool, ScanWithStartValuesAsIntegers) {
    TempFile file("LOADCASE \"tervano\" LOADPAT \"DEAD\" SF 1.25\n");
    ToolRun run = run_dump("scan " + file.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"bottom_etabs\": 0, \"data_layout\": {\"-1-\": [\"DEAD\", \"1.25\"]}, "
              "\"bottom_bounds\": [1000000, 0, 1000000, 0]}\n");
    EXPECT_EQ(run.err, "data_layout= {\"-1-\": [\"DEAD\", \"1.25\"]}\n");
}

TEST(DumpTool, FailureIsOneLineAndStatusOne) {
    // In order: a file that does not exist, each command without its path, and an unknown command.
    for (const std::string args : {"model /nonexistent/x.e2k", "scan", "model", "nosuch"}) {
        ToolRun run = run_dump(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_EQ(run.out, "") << args;
        // Counting line breaks also proves that the one message ends with its own.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_NE(run_dump("model /nonexistent/x.e2k").err.find("/nonexistent/x.e2k"), std::string::npos);
}

}  // namespace
}  // namespace halvora::etabs::testing
