// create_walls_floors against the stand-in: vertex lists, slab types, the
// flattening order, plate materials and names, progress.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"

namespace structure_test {
namespace {

using halvora::structure::AreasDrawn;
using halvora::structure::create_walls_floors;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using AreaRun = Captured<AreasDrawn>;

AreaRun run(Session& s, const conv::TervanoModel& m, RecordingWindow& w, PauseLog* pauses = nullptr) {
    PauseLog local;
    return captured(s, [&] { return create_walls_floors(m, w, (pauses ? pauses : &local)->pause()); });
}

// A square of corners 1..4 at level 3.0, in the storey S1 above a base at 0.0.
ModelBuilder square_storey() {
    ModelBuilder b;
    b.point("0_Base", 0, 0, 0);
    b.point("1_S1", 0, 0, 3).point("2_S1", 4, 0, 3).point("3_S1", 4, 4, 3).point("4_S1", 0, 4, 3);
    return b;
}

const char* const kSquare = "[0.0, 0.0, 3.0], [4.0, 0.0, 3.0], [4.0, 4.0, 3.0], [0.0, 4.0, 3.0]";

TEST(WallsFloors, SurfacesFollowTheSlabTypesNotTheAssigns) {
    ModelBuilder b = square_storey();
    for (const char* a : {"A_S1", "B_S1", "C_S1"}) b.area(a, {"1_S1", "2_S1", "3_S1", "4_S1"});
    b.plate_section("S1", "C30", "0.2").plate_section("S2", "C40", "0.25", 3.5e7, 24);
    b.area_assign("A_S1", "S1").area_assign("B_S1", "S2").area_assign("C_S1", "S1");
    Session s;
    RecordingWindow w;
    PauseLog pauses;
    AreaRun r = run(s, b.m, w, &pauses);

    const std::string surface = std::string("g_i.surface(") + kSquare + ")";
    EXPECT_THAT(r.commands,
                ElementsAre("g_i.platemat(\"Identification\", \"S1_C30\", \"MaterialType\", \"Elastic\", \"Gamma\", "
                            "25.0, \"E1\", 30000000.0, \"D3d\", 0.2)",
                            "g_i.platemat(\"Identification\", \"S2_C40\", \"MaterialType\", \"Elastic\", \"Gamma\", "
                            "24.0, \"E1\", 35000000.0, \"D3d\", 0.25)",
                            surface, surface, surface, "g_i.neginterface([])", "g_i.posinterface([])",
                            "g_i.plate([Polygon_1, Polygon_2, Polygon_3])",
                            "g_i.setmaterial([Plate_1, Plate_2], S1_C30)", "g_i.setmaterial([Plate_3], S2_C40)",
                            "Plate_1.rename(\"A_S1_S1_C30\")", "Plate_2.rename(\"C_S1_S1_C30\")",
                            "Plate_3.rename(\"B_S1_S2_C40\")"));
    // Surfaces, not plates, in flattening order: A, C, B.
    ASSERT_EQ(r.result.size(), 3u);
    EXPECT_EQ(r.result.nth(1).first, "C_S1");
    EXPECT_EQ(r.result.at("C_S1").attr("Name").as_text(), "Polygon_2");
    EXPECT_EQ(r.result.at("B_S1").attr("_trv_type").as_text(), "Surface");

    EXPECT_EQ(w.posts(), (Posts{{"Creating surfaces for TERVANO...", 0},
                                {"Creating surfaces for TERVANO...", 0},
                                {"Creating surfaces for TERVANO...", 33},
                                {"Creating surfaces for TERVANO...", 66},
                                {"Creating surfaces for TERVANO...is Done!", 100},
                                {"Importing AreaAssigns to TERVANO...", 0},
                                {"Importing AreaAssigns to TERVANO...", 0},
                                {"Importing AreaAssigns to TERVANO...", 33},
                                {"Importing AreaAssigns to TERVANO...", 66},
                                {"Importing AreaAssigns to TERVANO...is Done!", 100},
                                {"Importing Slabs/Walls to TERVANO...", 0},
                                {"Importing Slabs/Walls surfaces to TERVANO...", 0},
                                {"Importing Slabs/Walls surfaces to TERVANO...", 10},
                                {"Importing Slabs/Walls surfaces to TERVANO...", 20},
                                {"Creating the Interfaces...", 0},
                                {"Creating the Interfaces...", 50},
                                {"Creating the Interfaces...Done", 100},
                                {"Creating Slabs/Walls plates in TERVANO...", 32},
                                {"Creating Slabs/Walls plates in TERVANO...Done!", 50},
                                {"Creating Slabs/Walls materials to TERVANO...", 60},
                                {"Creating Slabs/Walls materials to TERVANO...", 70},
                                {"Renaming Slabs/Walls to TERVANO...", 86},
                                {"Renaming Slabs/Walls to TERVANO...", 93},
                                {"Renaming Slabs/Walls to TERVANO...", 100},
                                {"Importing Slabs/Walls to TERVANO...is Done!", 100}}));
    EXPECT_EQ(r.printed,
              "Creating walls and floors...\n"
              "Creating Surfaces, plates....\n"
              "total_length of surfaces= 3\n"
              "Note: fewer than three wall corners off one line lie at the base level 0.0; no wall gets a positive "
              "interface\n");
    EXPECT_EQ(pauses.pauses, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
}

TEST(WallsFloors, NoAreaDrawnStillRunsTheInterfaceAndPlateSteps) {
    Session s;
    RecordingWindow w;
    AreaRun r = run(s, square_storey().m, w);
    EXPECT_THAT(r.commands, ElementsAre("g_i.neginterface([])", "g_i.posinterface([])", "g_i.plate([])"));
    EXPECT_TRUE(r.result.empty());
    EXPECT_EQ(w.posts().back(), (std::pair<std::string, int>{"Importing Slabs/Walls to TERVANO...is Done!", 100}));
}

TEST(WallsFloors, VertexListsByAreaType) {
    ModelBuilder b = square_storey();
    b.point("5_S1", 2, 6, 3).point("6_S1", -2, 2, 3);
    const std::vector<std::string> four = {"1_S1", "2_S1", "3_S1", "4_S1"};
    b.area("P4_S1", four, "PANEL", "0.5")
        .area("P3_S1", {"1_S1", "2_S1", "3_S1"}, "PANEL", "0.5")
        .area("P2_S1", {"1_S1", "2_S1"}, "PANEL", "0.5")
        .area("P5_S1", {"1_S1", "2_S1", "3_S1", "4_S1", "5_S1"}, "PANEL", "0.5")
        .area("F6_S1", {"1_S1", "2_S1", "3_S1", "5_S1", "4_S1", "6_S1"}, "FLOOR")
        .area("A4_S1", four, "AREA")
        .area("X_S1", four, "Floor")  // other types, letter case included, give nothing
        .area("M_S1", {"1_S1", "9_S1", "3_S1"}, "FLOOR")
        .area("E_S1", four, "PANEL", "0,5");
    b.plate_section("W", "C40", "0.2");
    for (const char* a : {"P4_S1", "P3_S1", "P2_S1", "P5_S1", "F6_S1", "A4_S1", "X_S1", "M_S1", "E_S1"})
        b.area_assign(a, "W");
    Session s;
    RecordingWindow w;
    AreaRun r = run(s, b.m, w);
    std::vector<std::string> surfaces;
    for (const auto& c : r.commands)
        if (c.rfind("g_i.surface(", 0) == 0) surfaces.push_back(c);
    EXPECT_THAT(surfaces,
                ElementsAre("g_i.surface([0.0, 0.0, 3.0], [4.0, 0.0, 3.0], [4.0, 4.0, 0.5], [0.0, 4.0, 0.5])",
                            "g_i.surface([0.0, 0.0, 3.0], [4.0, 0.0, 0.5], [4.0, 4.0, 0.5])",
                            "g_i.surface([0.0, 0.0, 3.0], [4.0, 0.0, 3.0], [4.0, 4.0, 3.0], [2.0, 6.0, 3.0], "
                            "[0.0, 4.0, 3.0], [-2.0, 2.0, 3.0])",
                            std::string("g_i.surface(") + kSquare + ")"));
    EXPECT_THAT(r.printed, HasSubstr("Creating walls and floors...\n"
                                     "error: '9_S1'\n"
                                     "error: could not convert string to float: '0,5'\n"
                                     "Creating Surfaces, plates....\n"));
    // Every record counts in the first loop; only assigns with a vertex list in the second.
    EXPECT_EQ(w.posts_of("Creating surfaces for TERVANO...").size(), 11u);
    EXPECT_EQ(w.posts_of("Importing AreaAssigns to TERVANO..."),
              (Posts{{"Importing AreaAssigns to TERVANO...", 0},
                     {"Importing AreaAssigns to TERVANO...", 0},
                     {"Importing AreaAssigns to TERVANO...", 11},
                     {"Importing AreaAssigns to TERVANO...", 22},
                     {"Importing AreaAssigns to TERVANO...", 33},
                     {"Importing AreaAssigns to TERVANO...is Done!", 100}}));
}

TEST(WallsFloors, NamesOfOneAreaAndOfAnOpening) {
    ModelBuilder b = square_storey();
    b.point("1_Story 1", 0, 0, 3).point("2_Story 1", 4, 0, 3).point("3_Story 1", 4, 4, 3);
    b.area("W 1-2.a_Story 1", {"1_Story 1", "2_Story 1", "3_Story 1"}, "AREA");
    b.plate_section("Wall 200", "C40", "0.2");
    Session s;
    {
        b.area_assign("W 1-2.a_Story 1", "Wall 200");
        RecordingWindow w;
        AreaRun r = run(s, b.m, w);
        EXPECT_THAT(r.commands, Contains("Plate_1.rename(\"W__1d2pa_Story__1_Wall__200_C40\")"));
        EXPECT_THAT(w.posts_of("Importing Slabs/Walls surfaces"),
                    ElementsAre(std::pair<std::string, int>{"Importing Slabs/Walls surfaces to TERVANO...", 0}));
        EXPECT_THAT(w.posts_of("Creating Slabs/Walls materials"),
                    ElementsAre(std::pair<std::string, int>{"Creating Slabs/Walls materials to TERVANO...", 65}));
        EXPECT_THAT(w.posts_of("Renaming"),
                    ElementsAre(std::pair<std::string, int>{"Renaming Slabs/Walls to TERVANO...", 100}));
    }
    b.area("F5_Story 2", {"1_S1", "2_S1", "3_S1"});
    b.plate_section("opening_Yes", "C70", "0.001", 4.1e7, 25);
    b.m.geometry.area_assigns = {{"F5_Story 2", "opening_Yes"}};
    RecordingWindow w;
    AreaRun r = run(s, b.m, w);
    EXPECT_THAT(r.commands, Contains("g_i.platemat(\"Identification\", \"opening_Yes_C70\", \"MaterialType\", "
                                     "\"Elastic\", \"Gamma\", 25.0, \"E1\", 41000000.0, \"D3d\", 0.001)"));
    EXPECT_THAT(r.commands, Contains("Plate_2.rename(\"F5_Story__2_opening_Yes_C70\")"));
}

TEST(WallsFloors, SlabTypeKeysThatCoincideShareOneMaterial) {
    ModelBuilder b = square_storey();
    b.area("A_S1", {"1_S1", "2_S1", "3_S1"}).area("B_S1", {"1_S1", "3_S1", "4_S1"});
    b.plate_section("A_B", "C", "0.2", 3e7).plate_section("A", "B_C", "0.3", 9e9);
    b.area_assign("A_S1", "A_B").area_assign("B_S1", "A");
    Session s;
    RecordingWindow w;
    AreaRun r = run(s, b.m, w);
    EXPECT_EQ(s.server().objects("PlateMat").size(), 1u);
    EXPECT_EQ(s.server().objects("PlateMat")[0].number("D3d"), 0.2);
    EXPECT_THAT(r.commands, Contains("g_i.setmaterial([Plate_1, Plate_2], A_B_C)"));
}

TEST(WallsFloors, AnAssignOfAMissingShellPropertyIsSkippedWithOneWarning) {
    ModelBuilder b = square_storey();
    for (const char* a : {"A_S1", "B_S1", "C_S1", "D_S1"}) b.area(a, {"1_S1", "2_S1", "3_S1"});
    b.plate_section("S", "C30", "0.2");
    // Z_S1 has no vertex list: skipped in silence; DECK1 is a property the model lacks.
    b.area_assign("Z_S1", "S").area_assign("A_S1", "DECK1").area_assign("B_S1", "S");
    b.area_assign("C_S1", "DECK1").area_assign("D_S1", "S");
    Session s;
    RecordingWindow w;
    AreaRun r = run(s, b.m, w);
    EXPECT_THAT(r.printed, HasSubstr("Warning: the model has no shell property 'DECK1'; its area assigns are "
                                     "skipped, the first is A_S1\n"));
    EXPECT_EQ(r.printed.find("DECK1", r.printed.find("DECK1") + 5), std::string::npos) << "warned twice";
    EXPECT_THAT(r.printed, HasSubstr("total_length of surfaces= 2\n"));
    EXPECT_EQ(r.result.size(), 2u);
    EXPECT_EQ(w.posts_of("Importing AreaAssigns to TERVANO..."),
              (Posts{{"Importing AreaAssigns to TERVANO...", 0},
                     {"Importing AreaAssigns to TERVANO...", 0},
                     {"Importing AreaAssigns to TERVANO...", 20},
                     {"Importing AreaAssigns to TERVANO...is Done!", 100}}));
}

TEST(WallsFloors, AThicknessThatIsNotANumberEndsTheTaskBeforeAnySurface) {
    ModelBuilder b = square_storey();
    b.area("A_S1", {"1_S1", "2_S1", "3_S1"}).area("B_S1", {"1_S1", "2_S1", "3_S1"});
    b.plate_section("S", "C30", "0.2").plate_section("T", "C30", "t=0.2");
    b.area_assign("A_S1", "S").area_assign("B_S1", "T");
    Session s;
    RecordingWindow w;
    EXPECT_THROW(
        {
            try {
                run(s, b.m, w);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "could not convert string to float: 't=0.2'");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(s.server().objects("PlateMat").size(), 1u);
    EXPECT_TRUE(s.server().surfaces().empty());
}

}  // namespace
}  // namespace structure_test
