/*
 * Runs read_bottom_of_etabs on small inline texts and checks the three things it collects: the
 * bottom level, the load factor rows and the plan extent. scan_text writes the text to a temporary
 * file, calls the scan and returns the result with the printed lines. The bounds tests also feed
 * the same text to parse_text, to pin where the scan agrees with the full parse and where the two
 * part. An unreadable point ends the point reading but leaves the other two results intact,
 * whereas a missing file throws.
 */
#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

// Flattens each row to "key pattern factor" in iteration order, so one comparison covers
// numbering, order and texts.
std::vector<std::string> rows(const PreScan& s) {
    std::vector<std::string> out;
    for (const auto& [key, row] : s.data_layout) out.push_back(key + " " + row.load_pattern + " " + row.factor);
    return out;
}

std::array<double, 4> values(const PlanBounds& b) { return {b.xmin, b.xmax, b.ymin, b.ymax}; }

struct BottomCase {
    std::string text;
    BottomLevel expected;
};

class BottomLevels : public ::testing::TestWithParam<BottomCase> {};

TEST_P(BottomLevels, LastStoryRecordAsText) {
    EXPECT_EQ(scan_text(GetParam().text).scan.bottom_etabs, GetParam().expected);
}

// The level is the integer 0 when there is no STORY record, otherwise the last record's number as
// unconverted text. HEIGHT counts as well as ELEV, and a lone "-" is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, BottomLevels,
    ::testing::Values(BottomCase{"POINT \"1\" 0 0\n", std::int64_t{0}},
                      BottomCase{"STORY \"S1\" HEIGHT 3\nSTORY \"Base\" ELEV -3.5\n", std::string("-3.5")},
                      BottomCase{"STORY \"S1\" HEIGHT 3\nSTORY \"S0\" HEIGHT 4\n", std::string("4")},
                      BottomCase{"STORY \"Base\" ELEV -\n", std::string("-")},
                      BottomCase{"STORY \"Base\" ELEV -1.5E+00 SIMILARTO \"X\"\n", std::string("-1.5E+00")}));

TEST(LoadFactorRows, TervanoCaseInAnyLetterCaseWithTheWholeFactor) {
    auto s = scan_text(
        "LOADCASE \"TERVANO\" LOADPAT \"DEAD\" SF 1.25\n"
        "LOADCASE \"Other\" LOADPAT \"LIVE\" SF 1\n"
        "LOADCASE \"tervano\" LOADPAT \"Super Dead\" SF 0.5\n"
        "LOADCASE \"Tervano\" LOADPAT \"WIND\" SF -1\n"
        "LOADCASE \"TERVANO\" LOADPAT \"EQ\" SF .5\n"
        "LOADCASE \"TERVANO 2\" LOADPAT \"X\" SF 1\n"
        "LOADCASE \"MyTERVANO\" LOADPAT \"X\" SF 1\n"
        "LOADCASE \"TERVANO\" LOADPAT \"DEAD\" SF 2E-1\n"
        "LOADCASE \"TERVANO\" TYPE \"Linear Static\"\n"
        "LOADCASE \"TERVANO\" LOADPAT \"X\" SF abc\n")
                 .scan;
    // The running number moves on for kept records alone, so ten lines give five rows. DEAD
    // appears twice because rows are keyed by number, not by load pattern. The case name must
    // match as a whole, which drops "TERVANO 2" and "MyTERVANO".
    EXPECT_EQ(rows(s), (std::vector<std::string>{"-1- DEAD 1.25", "-2- Super Dead 0.5", "-3- WIND -1", "-4- EQ .5",
                                                 "-5- DEAD 2E-1"}));
}

TEST(LoadFactorRows, NoLimitAtTenAndThePrintedLine) {
    std::string text;
    for (int i = 1; i <= 12; ++i) text += "LOADCASE \"TERVANO\" LOADPAT \"P" + std::to_string(i) + "\" SF 1\n";
    auto s = scan_text(text);
    ASSERT_EQ(s.scan.data_layout.size(), 12u);
    EXPECT_EQ(s.scan.data_layout.nth(11).first, "-12-");
    ASSERT_FALSE(s.printed.empty());
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(s.printed.back().rfind("data_layout= {\"-1-\": [\"P1\", \"1\"], ", 0), 0u) << s.printed.back();

    auto empty = scan_text("");
    EXPECT_EQ(empty.printed, std::vector<std::string>{"data_layout= {}"});
    // With no point read, the extents keep their start values and all four is_start flags stay
    // set.
    EXPECT_EQ(values(empty.scan.bottom_bounds), (std::array<double, 4>{1000000, 0, 1000000, 0}));
    EXPECT_EQ(empty.scan.bottom_bounds.is_start, (std::array<bool, 4>{true, true, true, true}));
}

TEST(ScanBounds, SameRuleAsTheParse) {
    const std::string text = "POINT \"1\" -20 3.125\nPOINT \"2\" -10.004 7 9 \nPOINT \"3\" -15 -1e1\n";
    auto s = scan_text(text).scan;
    // The largest x, -10.004, is rounded to -10.0. That it is not 0 shows that the start value of
    // xmax gives way to the first point even when all x are negative. The extra 9 on the second
    // line is ignored, so ymax is 7.
    EXPECT_EQ(values(s.bottom_bounds), (std::array<double, 4>{-20.0, -10.0, -10.0, 7.0}));
    EXPECT_EQ(s.bottom_bounds, parse_text(text).model.bounds[0]);
}

TEST(ScanBounds, UnreadableCoordinateStopsThePointScan) {
    // The fifth point is no number; "-" is no number here either.
    for (const std::string bad : {"abc 1", "- 1", "1 -"}) {
        auto s = scan_text("STORY \"B\" ELEV 0\nLOADCASE \"TERVANO\" LOADPAT \"D\" SF 1\n"
                           "POINT \"1\" 1 1\nPOINT \"2\" 2 2\nPOINT \"3\" 3 3\nPOINT \"4\" 4 4\nPOINT \"5\" " +
                           bad + "\nPOINT \"6\" 60 60\n");
        // Points 1 to 4 count; point 6 at 60 would have raised both maxima had the scan gone on.
        EXPECT_EQ(values(s.scan.bottom_bounds), (std::array<double, 4>{1, 4, 1, 4})) << bad;
        EXPECT_EQ(s.scan.bottom_etabs, BottomLevel(std::string("0")));
        EXPECT_EQ(s.scan.data_layout.size(), 1u);
        ASSERT_EQ(s.printed.size(), 2u);
        EXPECT_EQ(s.printed[0].rfind("Point reading Error: ", 0), 0u) << s.printed[0];
        EXPECT_EQ(s.printed[1], "data_layout= {\"-1-\": [\"D\", \"1\"]}");
    }
}

TEST(ScanBounds, SingleCoordinateLineEndsTheScanWhereTheParseGoesOn) {
    const std::string text = "POINT \"1\" 8 9\nPOINT \"2\" 5\nPOINT \"3\" 6 7\nPOINT \"4\" 1 1\n";
    auto s = scan_text(text);
    EXPECT_EQ(values(s.scan.bottom_bounds), (std::array<double, 4>{8, 8, 9, 9}));
    EXPECT_EQ(s.printed.size(), 2u);
    // The parse keeps point 2 with y taken as 0, which makes ymin 0, and goes on to point 4, which
    // makes xmin 1. The scan has point 1 alone.
    EXPECT_EQ(values(parse_text(text).model.bounds[0]), (std::array<double, 4>{1, 8, 0, 9}));
}

TEST(PreScan, MissingFileThrowsAndPrintsNothing) {
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(read_bottom_of_etabs("/nonexistent/model.e2k"), std::runtime_error);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace halvora::etabs::testing
