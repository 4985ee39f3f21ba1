// The whole task list from "Read and Parse ETABS" to "Get your output"
// through the command-line runner (the window's loop, runner and stage table)
// against the stand-in, on the example building with its piles and on the
// same building without piles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/xlsx.h"
#include "results/workbook.h"
#include "standin/standin.h"
#include "temp_dir.h"
#include "tools/convert-cli/convert_cli.h"

namespace halvora::results {
namespace {

namespace fs = std::filesystem;
namespace xlsx = conversion::xlsx;
using ::testing::HasSubstr;

const std::string kPassword = "pw results runner";
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";

// The example ground workbook with its pile table emptied: a raft-only model.
std::string raft_only_ground(const fs::path& dir) {
    auto book = xlsx::Workbook::open(kExamples + "ground.xlsx");
    Workbook out;
    auto names = book.sheet_names();
    for (std::size_t k = 0; k < names.size(); ++k) {
        auto in = book.sheet(k);
        Sheet& s = out.add_sheet(names[k]);
        // A match at position 0 makes this a starts-with test on the sheet name.
        bool piles = names[k].rfind("embedded", 0) == 0;
        // A pile sheet keeps row 1, its header, and loses the rest. The min leaves an empty sheet
        // at zero rows instead of asking for a row it lacks.
        for (std::size_t r = 1; r <= (piles ? std::min<std::size_t>(1, in.last_row()) : in.last_row()); ++r)
            for (std::size_t c = 1; c <= in.last_column(); ++c) {
                const auto& v = in.cell(r, c);
                // Each cell is copied with its kind. Integer is asked before number, so a cell
                // that answers to both stays an integer; a blank cell matches no branch and is
                // left unwritten.
                if (v.is_text()) s.write(r, c, v.as_text());
                else if (v.is_integer()) s.write(r, c, v.as_integer());
                else if (v.is_number()) s.write(r, c, v.as_number());
            }
    }
    std::string path = (dir / "raft_ground.xlsx").string();
    out.save(path);
    return path;
}

class Runner : public ::testing::Test {
protected:
    standin::StandIn server{kPassword};
    TempWorkingDir dir;

    std::string run(const std::string& ground) {
        convert_cli::Options o;
        o.etabs_file = kExamples + "tower.e2k";
        o.ground_file = ground;
        o.factors = {{"DEAD", "1"}, {"SDL", "1"}, {"LIVE", "1"}};
        o.port = server.port();
        o.password = kPassword;
        o.pause = false;
        ::testing::internal::CaptureStdout();
        convert_cli::Report report = convert_cli::run(o);
        std::string printed = ::testing::internal::GetCapturedStdout();
        // ASSERT_TRUE would not compile here because the function returns a value. The captured
        // text goes with the failure, since it no longer reaches the console.
        EXPECT_TRUE(report.succeeded) << printed;
        return printed;
    }
};

TEST_F(Runner, ExampleWithPiles) {
    std::string printed = run(kExamples + "ground.xlsx");
    EXPECT_THAT(printed, HasSubstr("Etabs_model_installed\n"));
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("Error in ")));
    // The relative name resolves inside the fixture's temporary directory, which is the current
    // directory during the test.
    auto book = xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names(),
              (std::vector<std::string>{"piles", "Contours_N", "Contours_Uz", "Contours_Kz_avg", "Contours_M2_max",
                                        "Contours_M3_max", "Contours_Q12", "Contours_Q13"}));
    auto piles = book.sheet(0);
    EXPECT_EQ(piles.last_row(), 10u);  // nine piles
    for (std::size_t row = 2; row <= 10; ++row) {
        // Row 1 is the header, so row 2 holds P1 and row 10 holds P9.
        EXPECT_EQ(piles.cell(row, 1).as_text(), "P" + std::to_string(row - 1));
        EXPECT_LT(piles.cell(row, 4).as_number(), 0) << "each pile carries load";
        EXPECT_LT(piles.cell(row, 6).as_number(), 0) << "and settles";
    }
    // The contour pictures belong inside the workbook; no loose image may stay beside it.
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".png");
}

TEST_F(Runner, ExampleWithoutPiles) {
    std::string printed = run(raft_only_ground(dir.path()));
    EXPECT_THAT(printed, HasSubstr("No piles found\n"));
    auto book = xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"raft", "Contours_Uz", "Contours_Nstress",
                                                            "Contours_K(kN_m2_m)", "Contours_M11", "Contours_M22"}));
    auto raft = book.sheet(0);
    // One header and 81 points. Point k stands in row k + 1, so row 42 is point 41, the middle of
    // the list, and row 2 is the first point. Settlement is negative, hence the smaller value in
    // the middle.
    EXPECT_EQ(raft.last_row(), 82u);
    EXPECT_LT(raft.cell(42, 4).as_number(), raft.cell(2, 4).as_number()) << "the middle settles most";
}

}  // namespace
}  // namespace halvora::results
