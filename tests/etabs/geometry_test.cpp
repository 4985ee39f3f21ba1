/*
 * Parses short texts with parse_text and checks the points, lines and areas in the resulting
 * model, along with the lines printed on the way. Coordinates are rounded to two decimals and the
 * plan bounds grow from the rounded values, so point tests often check both the model and the
 * printed boundary line. An unreadable coordinate becomes zero and the parse goes on, whereas a
 * malformed LINE record ends it with an error. Several cases pin down that white space in a record
 * may run across a line break.
 */
#include <cmath>

#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

// Returns the first printed boundary line, or an empty text if there is none, so that a missing
// line shows up as a failed comparison.
std::string boundary_line(const Parsed& p) {
    for (const auto& line : p.printed)
        if (line.rfind("Model boundary = ", 0) == 0) return line;
    return "";
}

TEST(Points, RoundedCoordinatesAndTheirBounds) {
    auto p = parse_text(
        "POINT \"1\" 0 0\n"
        "  POINT \"2\"  12.5  -3.125  \n"
        "POINT \"3\" 7 4 2.5\n"
        "POINT \"4\" 2.675 1.5E+01\n");
    EXPECT_EQ(keys(p.model.points), (std::vector<std::string>{"1", "2", "3", "4"}));
    // -3.125 is exact in binary and lies halfway, so it goes to the even digit, -3.12. 2.675 below
    // is stored slightly under its decimal value and gives 2.67, not 2.68.
    EXPECT_EQ(p.model.points.at("2"), (ETABSPoint{12.5, -3.12}));
    EXPECT_EQ(p.model.points.at("3"), (ETABSPoint{7.0, 4.0}));  // third number ignored
    EXPECT_EQ(p.model.points.at("4"), (ETABSPoint{2.67, 15.0}));
    ASSERT_EQ(p.model.bounds.size(), 1u);
    const PlanBounds& b = p.model.bounds[0];
    // The lower y bound is -3.12, not -3.125: bounds are taken after rounding.
    EXPECT_EQ((std::array<double, 4>{b.xmin, b.xmax, b.ymin, b.ymax}), (std::array<double, 4>{0.0, 12.5, -3.12, 15.0}));
    EXPECT_EQ(boundary_line(p), "Model boundary =  0.0 12.5 -3.12 15.0");
}

struct BoundsCase {
    std::string points;
    std::string line;
};

class BoundsTable : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsTable, BoundaryLine) { EXPECT_EQ(boundary_line(parse_text(GetParam().points)), GetParam().line); }

// With no points the start values are printed as integers, whereas bounds from a point carry a
// decimal, which tells the two apart. In the last case the model keeps (1, 1) for the label, yet
// the replaced point's 9 remains as the upper x bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsTable,
    ::testing::Values(
        BoundsCase{"", "Model boundary =  1000000 0 1000000 0"},
        // Bounds start from the first point: a model wholly at negative x or
        // beyond 1000000 gets its true extent.
        BoundsCase{"POINT \"1\" -20 -5\nPOINT \"2\" -10 -7.5\n", "Model boundary =  -20.0 -10.0 -7.5 -5.0"},
        BoundsCase{"POINT \"1\" 2000000 3000000\n", "Model boundary =  2000000.0 2000000.0 3000000.0 3000000.0"},
        // Not-a-number replaces both bounds of its axis, the next value replaces them again.
        BoundsCase{"POINT \"1\" 3 0\nPOINT \"2\" nan 0\nPOINT \"3\" 2 0\n", "Model boundary =  2.0 2.0 0.0 0.0"},
        // A label seen twice counts twice for the bounds.
        BoundsCase{"POINT \"1\" 9 1\nPOINT \"1\" 1 1\n", "Model boundary =  1.0 9.0 1.0 1.0"}));

TEST(Points, UnreadableCoordinateCountsAsZeroWithAWarning) {
    auto p = parse_text("POINT \"1\" 5 5\nPOINT \"2\" abc -\n");
    EXPECT_EQ(p.model.points.at("2"), (ETABSPoint{0.0, 0.0}));
    // The lone "-" also gives zero but without a warning, so just 'abc' is reported.
    EXPECT_EQ(warnings(p.printed), std::vector<std::string>{
                                       "Warning: Could not convert 'abc' to float. Using default value 0.0."});
    EXPECT_EQ(boundary_line(p), "Model boundary =  0.0 5.0 0.0 5.0");
}

// The line break after 5 counts as the gap before y, so the text of the second record is taken as
// that coordinate. It is no number, which gives 0.0 and one warning, and label 2 is lost. Reading
// picks up again at the third record.
TEST(Points, SingleCoordinateSwallowsTheNextLine) {
    auto p = parse_text("POINT \"1\" 5\nPOINT \"2\" 6 7\nPOINT \"3\" 1 1\n");
    EXPECT_EQ(keys(p.model.points), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(p.model.points.at("1"), (ETABSPoint{5.0, 0.0}));
    EXPECT_EQ(warnings(p.printed).size(), 1u);
}

// A repeated label takes the new coordinates but keeps its first place in the order. The keyword
// has to be upper case and first on its line, so "c" and "d" are not read.
TEST(Points, LabelKeepsBlanksAndLastOccurrenceWins) {
    auto p = parse_text("POINT \"a 1\" 1 2\nPOINT \"b\" 3 4\nPOINT \"a 1\" 5 6\npoint \"c\" 1 1\nX POINT \"d\" 1 1\n");
    EXPECT_EQ(keys(p.model.points), (std::vector<std::string>{"a 1", "b"}));
    EXPECT_EQ(p.model.points.at("a 1"), (ETABSPoint{5.0, 6.0}));
}

// Labels such as "007" must keep their zeros to match the point names. The type token keeps any
// quotes it was written with, the storey number may be quoted and signed ("+3" gives 3), and what
// follows it is ignored. A LINEASSIGN record does not count as a LINE.
TEST(Lines, EndLabelsStayTexts) {
    auto p = parse_text(
        "LINE \"B1\" BEAM \"1\" \"2\" 0\n"
        "  LINE  \"C7\"  COLUMN  \"007\"  \"P1\"  1  \n"
        "LINE \"B 1\" BEAM \"P 1\" \"2\" 0\n"
        "LINE \"Q\" \"BRACE\" \"1\" \"2\" \"+3\" extra tokens\n"
        "LINEASSIGN \"B1\" \"S1\" SECTION \"X\"\n");
    EXPECT_EQ(keys(p.model.lines), (std::vector<std::string>{"B1", "C7", "B 1", "Q"}));
    EXPECT_EQ(p.model.lines.at("B1"), (ETABSLine{"BEAM", "1", "2", 0}));
    EXPECT_EQ(p.model.lines.at("C7"), (ETABSLine{"COLUMN", "007", "P1", 1}));
    EXPECT_EQ(p.model.lines.at("B 1"), (ETABSLine{"BEAM", "P 1", "2", 0}));
    EXPECT_EQ(p.model.lines.at("Q"), (ETABSLine{"\"BRACE\"", "1", "2", 3}));
}

TEST(Lines, MalformedRecordsEndTheParseNamingTheLine) {
    // The storey number is missing, has a decimal point, or is not a number; "1.0" is not accepted
    // as an integer.
    for (const std::string bad : {"LINE \"B1\" BEAM \"1\" \"2\"\n", "LINE \"B1\" BEAM \"1\" \"2\" 1.0\n",
                                  "LINE \"B1\" BEAM \"1\" \"2\" x\n"}) {
        try {
            parse_text("\n" + bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

// The stated count does not limit the list: F1 says 4 and keeps all eight tokens, trailing zeros
// included. Quotes stay on the tokens, and a quoted label with a blank, such as "a b", is one
// token.
TEST(Areas, TypeCountAndEveryFollowingToken) {
    auto p = parse_text(
        "AREA \"F1\" FLOOR 4 \"1\" \"2\" \"3\" \"4\" 0 0 0 0\n"
        "  AREA  \"W 2\"  PANEL  4  \"a b\"  \"17\"  \"17\"  \"a b\"  1  1  0  0  \n"
        "AREA \"A3\" AREA 0\n\"9\"\n");
    EXPECT_EQ(keys(p.model.areas), (std::vector<std::string>{"F1", "W 2", "A3"}));
    EXPECT_EQ(p.model.areas.at("F1"),
              (ETABSArea{"FLOOR", 4, {"\"1\"", "\"2\"", "\"3\"", "\"4\"", "0", "0", "0", "0"}}));
    EXPECT_EQ(p.model.areas.at("W 2"),
              (ETABSArea{"PANEL", 4, {"\"a b\"", "\"17\"", "\"17\"", "\"a b\"", "1", "1", "0", "0"}}));
    EXPECT_EQ(p.model.areas.at("A3"), (ETABSArea{"AREA", 0, {"\"9\""}}));  // \s+ runs on to the next line
}

}  // namespace
}  // namespace halvora::etabs::testing
