// The proximity report, the cut-object dump and the excavation choice: pure
// functions over texts and small cut maps.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "staging/staging.h"

namespace halvora::staging {
namespace {

using testing::HasSubstr;

TEST(ProximityReport, RowsAfterTheTwoHeaderLines) {
    struct Case {
        const char* report;
        std::vector<ProximityRow> rows;
    };
    const Case cases[] = {
        {"", {}},
        {"   \n\t \n  ", {}},
        {"title\nheader", {}},
        {"title\nheader\n", {}},
        // Trimming comes first, so leading blank lines are not header lines.
        {"\n\n  title\nheader\n1 Point_2 Point_1 0.0\n", {{"1", "Point_2", "Point_1", "0.0"}}},
        {"t\nh\n  1\tPoint_2   Point_1  1e-06  extra \r\n2 Line_3 Line_1 0.0",
         {{"1", "Point_2", "Point_1", "1e-06", "extra"}, {"2", "Line_3", "Line_1", "0.0"}}},
        // A blank line among the rows is a row without fields.
        {"t\nh\n1 a b 0\n   \n2 c d 0", {{"1", "a", "b", "0"}, {}, {"2", "c", "d", "0"}}},
        {"t\nh\n1 a b", {{"1", "a", "b"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_proximity_report(c.report), c.rows) << c.report;
}

TEST(ProximityReport, EntriesKeepTheDistanceAsWritten) {
    const auto e = proximity_entry({"7", "Point_2", "Point_1", "1.0E-6"}, 3);
    EXPECT_EQ(e.name, "Point_2");
    EXPECT_EQ(e.distance_text, "1.0E-6");
    EXPECT_EQ(e.distance, 1e-6);
    EXPECT_TRUE(std::isnan(proximity_entry({"1", "x", "y", "nan"}, 1).distance));
    EXPECT_EQ(proximity_entry({"1", "x", "y", " 1_0"}, 1).distance, 10.0);

    struct Bad {
        ProximityRow row;
        const char* message;
    };
    const Bad bad[] = {
        {{}, "row 4 of the geometry proximity report has 0 fields; a row needs four"},
        {{"1", "Point_2", "Point_1"}, "row 4 of the geometry proximity report has 3 fields"},
        {{"1", "Point_2", "Point_1", "0,0"}, "row 4 of the geometry proximity report: the distance \"0,0\" is not a number"},
        {{"1", "Point_2", "Point_1", "m"}, "the distance \"m\" is not a number"},
    };
    for (const auto& b : bad) {
        try {
            proximity_entry(b.row, 4);
            ADD_FAILURE() << b.message;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(b.message));
        }
    }
}

constexpr const char* kData = "Centroid = (1.5; 2; -5) BB = (0; 0; -10) -> (3; 4; 0)";

TEST(CutDump, ReadsPairsByPosition) {
    struct Case {
        std::string dump;
        std::vector<std::string> names;
    };
    const std::string pair = std::string("A:\n") + kData;
    const Case cases[] = {
        {"", {}},
        {"only one line", {}},
        {pair, {"A"}},
        {pair + "\n", {"A"}},
        // One more line with no partner is ignored when the text ends there.
        {pair + "\nB:", {"A"}},
        {pair + "\nB:\n" + kData + "\nC:\n" + kData, {"A", "B", "C"}},
        // The name is the text before the first ":", blanks and all.
        {std::string("  Cut 1 : soil: x\n") + kData, {"  Cut 1 "}},
        {std::string("NoColon\r\n") + kData, {"NoColon\r"}},
        // A repeated name keeps its first place.
        {std::string("A:\n") + kData + "\nB:\n" + kData + "\nA:\n" + kData, {"A", "B"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& [name, cut] : parse_cut_dump(c.dump)) names.push_back(name);
        EXPECT_EQ(names, c.names) << c.dump;
    }
}

TEST(CutDump, ValuesOfOneDataLine) {
    struct Case {
        const char* data;
        std::array<double, 3> cgs;
        double length, mid_depth;
    };
    const Case cases[] = {
        {kData, {1.5, 2, -5}, 5.0, -5.0},
        // The corners in the other order give the same diagonal and middle.
        {"Centroid = (1.5; 2; -5) BB = (3; 4; 0) -> (0; 0; -10)", {1.5, 2, -5}, 5.0, -5.0},
        // More than three centroid pieces: the first three; the text after BB is dropped.
        {"c=( -1.25 ;-2;3 ; 9; 9)BB (x; y) [z]= (-3;-4;-1) -> (0;0;1)\r", {-1.25, -2, 3}, 5.0, 0.0},
        // Pieces after the second "=" are not read.
        {"x= (0;0;0) BB = (0; 0; 0) -> (6; 8; 2) = junk", {0, 0, 0}, 10.0, 1.0},
        {"= (1e-05;2.5e+3;0) =(0;0;0) -> (0;0;0)", {1e-05, 2500, 0}, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const CutMap map = parse_cut_dump(std::string("N:\n") + c.data);
        ASSERT_EQ(map.size(), 1u) << c.data;
        const MeshCut& cut = map.at("N");
        EXPECT_EQ(cut.cgs, c.cgs) << c.data;
        EXPECT_EQ(cut.length, c.length) << c.data;
        EXPECT_EQ(cut.mid_depth, c.mid_depth) << c.data;
    }
    // A repeated name holds the later values.
    const CutMap map = parse_cut_dump(std::string("A:\n") + kData + "\nA:\nc = (9;9;9) BB = (0;0;0) -> (0;0;0)");
    EXPECT_EQ(map.at("A").cgs[0], 9.0);
    EXPECT_EQ(map.at("A").length, 0.0);
}

TEST(CutDump, FailuresNameTheLineAndWhatIsWrong) {
    struct Case {
        std::string dump;
        const char* message;
    };
    const Case cases[] = {
        // The empty piece behind a closing "\n" after an odd line is a data line.
        {std::string("A:\n") + kData + "\nB:\n", "line 4 (\"\"): it needs a centroid and a bounding box part"},
        {"A:\nCentroid = (1; 2; 3) BB", "line 2 (\"Centroid = (1; 2; 3) BB\"): it needs a centroid and a bounding box"},
        {"A:\nc = (1; 2) BB = (0; 0; 0) -> (1; 1; 1)", "the centroid needs three values"},
        {"A:\nc = (1; 2; 3) BB = (0; 0; 0) -> (1; 1)", "the bounding box needs two corners"},
        {"A:\nc = (1; 2; 3) BB = (0; 0; 0)->(1; 1; 1)", "the bounding box needs \") -> (\" between its two corners"},
        {"A:\nc = (1 m; 2; 3) BB = (0; 0; 0) -> (1; 1; 1)", "the centroid's x \" 1 m\" is not a number"},
        {"A:\nc = (1; 2; 3) BB = (0; 0; 0) -> (1; 1; 1,5)", "the box's second z \" 1,5\" is not a number"},
        {"A:\nc = (1; 2; 3) BB = (0; 0; 0) -> (1; 1; 1)\nB:\nc = (1; 2; 3) BB = (0; 0; 0) -> (1; 1; 1) ]",
         "line 4"},
    };
    for (const auto& c : cases) {
        try {
            parse_cut_dump(c.dump);
            ADD_FAILURE() << c.dump;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("Cut-object dump, "));
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.dump;
        }
    }
}

// A square outline from (0, 0) to (10, 10), with its own z.
soil::PilecapBoundary square(double z = -14.7) {
    return {{{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}}};
}

MeshCut cut_at(double x, double y, double length, double z = -5) { return {{x, y, z}, length, 0.0}; }

TEST(Excavation, ChoosesSoilCutsInsideTheOutline) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, MeshCut>> cuts;
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {"no cut objects at all", {}, {}},
        {"inner soil pieces, smallest first; the outer layer at the largest diagonal stands",
         {{"BoreholeVolume_1_1", cut_at(5, 5, 40)},
          {"BoreholeVolume_1_2", cut_at(5, 5, 14)},
          {"BoreholeVolume_2_2", cut_at(4, 6, 12)}},
         {"BoreholeVolume_2_2", "BoreholeVolume_1_2"}},
        {"the single candidate is the largest cut of the model", {{"BoreholeVolume_1_1", cut_at(5, 5, 14)}}, {}},
        {"all pieces tied at the largest diagonal stand",
         {{"BoreholeVolume_1_1", cut_at(5, 5, 14)}, {"BoreholeVolume_2_1", cut_at(5, 5, 14)},
          {"BoreholeVolume_3_2", cut_at(5, 5, 3)}},
         {"BoreholeVolume_3_2"}},
        {"the largest diagonal counts whatever the name or place",
         {{"Polygon_1_1", cut_at(50, 50, 100)}, {"BoreholeVolume_1_1", cut_at(5, 5, 14)}},
         {"BoreholeVolume_1_1"}},
        {"equal diagonals in name order",
         {{"BoreholeVolume_b", cut_at(5, 5, 2)}, {"BoreholeVolume_B", cut_at(5, 5, 2)},
          {"BoreholeVolume_a", cut_at(5, 5, 2)}, {"Big", cut_at(50, 50, 9)}},
         {"BoreholeVolume_B", "BoreholeVolume_a", "BoreholeVolume_b"}},
        {"on the outline is not within; z takes no part",
         {{"BoreholeVolume_edge", cut_at(10, 5, 1)}, {"BoreholeVolume_corner", cut_at(0, 0, 1)},
          {"BoreholeVolume_deep", cut_at(5, 5, 1, -1e6)}, {"BoreholeVolume_out", cut_at(10.001, 5, 1)},
          {"Big", cut_at(50, 50, 9)}},
         {"BoreholeVolume_deep"}},
        {"only names holding BoreholeVolume, case-sensitive",
         {{"Polygon_3_1", cut_at(5, 5, 1)}, {"boreholevolume_1", cut_at(5, 5, 1)},
          {"xBoreholeVolumey", cut_at(5, 5, 1)}, {"Big", cut_at(50, 50, 9)}},
         {"xBoreholeVolumey"}},
        {"a NaN diagonal is never below the largest",
         {{"BoreholeVolume_nan", cut_at(5, 5, std::nan(""))}, {"Big", cut_at(50, 50, 9)}},
         {}},
    };
    for (const auto& c : cases) {
        CutMap map;
        for (const auto& [name, cut] : c.cuts) map.insert_or_assign(name, cut);
        EXPECT_EQ(select_excavation(map, square()), c.chosen) << c.what;
    }
}

TEST(Excavation, OutlineInAnyOrderOfCornersAndAtAnyLevel) {
    CutMap map;
    map.insert_or_assign("BoreholeVolume_1_2", cut_at(5, 5, 1));
    map.insert_or_assign("BoreholeVolume_1_1", cut_at(5, 5, 9));
    soil::PilecapBoundary clockwise = {{{0, 0, 3}, {0, 10, 3}, {10, 10, 3}, {10, 0, 3}}};
    EXPECT_EQ(select_excavation(map, clockwise), std::vector<std::string>{"BoreholeVolume_1_2"});
    EXPECT_EQ(select_excavation(map, square(1e9)), std::vector<std::string>{"BoreholeVolume_1_2"});
}

}  // namespace
}  // namespace halvora::staging
