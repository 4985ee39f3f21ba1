// The mesh task against the stand-in: clean-up, cut selection, mesh, phase
// reset and excavation, with its calls, printed lines and progress.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "staging/staging.h"

namespace {

using namespace staging_test;
using halvora::staging::geneate_mesh;
using halvora::tervano::g_i;
using TV = halvora::tervano::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using Posts = std::vector<std::pair<std::string, int>>;

// The posts of a run that gets to its end. A failed clean-up still gives the full list; a missing
// outline gives the first three.
const Posts kAllPosts = {{"Checking the geometry proximities...", 0},
                         {"Checking the geometry proximities...Done!", 100},
                         {"Going to mesh the model...", 0},
                         {"Geometric intersection is Done!", 25},
                         {"Meshing is progressing...", 50},
                         {"Meshing is Done!", 90},
                         {"Meshing related deactivation is Done!", 100}};

TEST(GenerateMesh, StagesTheSoilModelInOneConstructionPhase) {
    Session session;
    RecordingWindow window;
    SoilModel soil;
    // The soil is built with a window of its own, and the log is cleared afterwards, so the checks
    // see the mesh task's posts and calls and none from the set-up.
    soil.build(window);
    session.server().clear_log();
    RecordingWindow w;

    halvora::tervano::TervanoObject phase1_s;
    const std::string printed = printed_by([&] { phase1_s = geneate_mesh(soil.outline, w); });

    EXPECT_EQ(w.posts(), kAllPosts);
    // No structure: every layer stays one piece, so nothing lies under the cap.
    EXPECT_EQ(printed, "cuts upto the raft= []\n");
    // The list is exact, so one extra call fails the test. It also fixes the order: cut objects
    // are dumped in mesh mode before meshing, and the new phase is made current once it exists. No
    // delete appears, since this model has no points close enough to remove.
    EXPECT_THAT(session.server().commands(),
                ElementsAre("g_i.gotostructures()", "g_i.checkgeometry(0.01)", "g_i.gotomesh()",
                            "g_i.dumpcutobjects()",
                            "g_i.mesh(\"Coarseness\", 0.1, \"UseEnhancedRefinements\", True, \"EMRGlobalScale\", 1.2, "
                            "\"EMRMinElementSize\", 0.0005, \"UseSweptMeshing\", False)",
                            "g_i.gotostages()", "g_i.phase(InitialPhase)", "g_i.setcurrentphase(Phase_1)"));
    EXPECT_EQ(session.server().mode(), halvora::standin::Mode::stages);
    const auto phases = session.server().phases();
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phase1_s.name(), "Phase_1");
    // The handle returned to the caller is the same phase the model now has as current.
    EXPECT_EQ(g_i.attr("CurrentPhase").as_object(), phase1_s);
}

TEST(GenerateMesh, ExcavatesTheChosenSoilVolumesInTheNewPhase) {
    Session session;
    RecordingWindow window;
    SoilModel soil;
    soil.build(window);
    // The stand-in's layers are BoreholeVolume_1_1 to _3_1; the dump says which lie under the cap.
    session.server().set_cut_dump(
        "BoreholeVolume_2_1:\nc = (8; 8; -10) BB = (0; 0; -3) -> (16; 16; -14.7)\n"
        "BoreholeVolume_9_9:\nc = (8; 8; -1) BB = (0; 0; 0) -> (16; 16; -3)\n"
        "BoreholeVolume_1_1:\nc = (8; 8; -1) BB = (0; 0; 0) -> (16; 16; -3)\n"
        "BoreholeVolume_3_1:\nc = (8; 8; -30) BB = (-16; -16; -20) -> (32; 32; -50)\n");
    RecordingWindow w;
    const std::string printed = printed_by([&] { geneate_mesh(soil.outline, w); });
    // The chosen names come out sorted, not in dump order. BoreholeVolume_9_9 is not in the model:
    // it gets its "excav volume" line but no "Deactivated" line, and the run carries on.
    EXPECT_EQ(printed,
              "cuts upto the raft= ['BoreholeVolume_1_1', 'BoreholeVolume_2_1', 'BoreholeVolume_9_9']\n"
              "excav volume: BoreholeVolume_1_1\n"
              "Deactivated Volume upto raft:  BoreholeVolume_1_1\n"
              "excav volume: BoreholeVolume_2_1\n"
              "Deactivated Volume upto raft:  BoreholeVolume_2_1\n"
              "excav volume: BoreholeVolume_9_9\n");
    auto& server = session.server();
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "Phase_1"), false);
    EXPECT_EQ(server.active("BoreholeVolume_2_1", "Phase_1"), false);
    EXPECT_EQ(server.active("BoreholeVolume_3_1", "Phase_1"), true);
    // The excavation belongs to the new phase; the initial phase keeps its soil.
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "InitialPhase"), true);
}

TEST(GenerateMesh, CleanUpActsOnCloseRowsAndStopsAtTheFirstBadOne) {
    Session session;
    RecordingWindow window;
    SoilModel soil;
    soil.build(window);  // Point_1 to Point_4 are the piles' ends
    // Two lines meeting at a corner leave a second point there: Point_7 beside Point_6.
    g_i.call("line", {TV::point(0, 0, -14.7), TV::point(16, 0, -14.7)});
    g_i.call("line", {TV::point(16, 0, -14.7), TV::point(16, 16, -14.7)});
    // Another point bears the name of the one to delete: both go.
    g_i.call("point", {TV::point(3, 3, 3)}).rename("Point_7");
    auto& server = session.server();
    server.add_proximity_rows({
        "90  Point_7  Point_6  1e-06",    // again: nothing left of that name
        "91  Point_99  Point_1  0.0",     // no such point: printed, nothing deleted
        "92  Point_1  Point_2  1e-05",    // not below the limit
        "93  Point_2  Point_1  nan",
        "94  Line_7  Line_1  0.0",        // no such line
        "95  PointLine_1  Point_1  0.0",  // looked for among points and lines
        "96  Point_2  Point_1",           // ends the clean-up
        "97  Point_1  Point_2  0.0",
    });
    RecordingWindow w;
    const std::string printed = printed_by([&] { geneate_mesh(soil.outline, w); });
    // The first name in a row is the one to delete, and it is printed before the lookup, so
    // Point_99 and Line_7 appear although nothing bears those names. The rows with 1e-05 and nan
    // print nothing: neither value is below the limit.
    EXPECT_EQ(printed,
              "deleting items :  Point_7 0.0\n"
              "deleting items :  Point_7 1e-06\n"
              "deleting items :  Point_99 0.0\n"
              "deleting items :  Line_7 0.0\n"
              "deleting items :  PointLine_1 0.0\n"
              "Error in deleting:  row 8 of the geometry proximity report has 3 fields; a row needs four (number, "
              "name, name, distance)\n"
              "cuts upto the raft= []\n");
    EXPECT_FALSE(server.object_named("Point_7").has_value());
    // Point_1 and Point_2 are named in rows that must not delete: distance too large, not a
    // number, too few fields, or after the stop.
    EXPECT_TRUE(server.object_named("Point_1").has_value());
    EXPECT_TRUE(server.object_named("Point_2").has_value());
    // The merged corner keeps both lines.
    ASSERT_EQ(server.lines().size(), 4u);
    // The fourth line began at Point_7. It now begins at Point_6, so deleting a doubled point does
    // not take the line with it.
    EXPECT_EQ(server.lines()[3].prop("First").as_object().name, "Point_6");
    EXPECT_EQ(w.posts(), kAllPosts);  // meshing went on
}

TEST(GenerateMesh, LineAndPolygonRowsDeleteAmongLinesAndSurfacesOnly) {
    Session session;
    g_i.call("gotostructures");
    const TV line = g_i.call("line", {TV::point(0, 0, 0), TV::point(5, 0, 0)});  // Point_1, Point_2, Line_1
    g_i.call("beam", {line[2]});
    const TV surface = g_i.call("surface", {TV::point(0, 0, 1), TV::point(5, 0, 1), TV::point(5, 5, 1)});
    g_i.call("plate", {surface});
    // A line bearing a polygon's name, to show that a Polygon row is looked up among surfaces and
    // passes this line by.
    g_i.call("line", {TV::point(9, 9, 9), TV::point(8, 8, 8)}).as_list()[2].rename("Polygon_1");
    // Hand-made rows: the stand-in itself reports points only.
    session.server().set_proximity_report(
        "t\nh\n1  Line_1  Line_9  0.0\n2  Polygon_1  Polygon_9  0.0\n3  Polygon_7  Polygon_1  0.0\n");
    RecordingWindow w;
    // No soil is built, so the outline is all zeros. It just has to be present, as no cut objects
    // are there to compare with it.
    const auto outline = SoilModel().outline;
    const std::string printed = printed_by([&] { geneate_mesh(outline, w); });
    // Polygon_7 is printed but matches no surface. That does not end the clean-up, unlike a
    // malformed row.
    EXPECT_EQ(printed,
              "deleting items :  Line_1 0.0\n"
              "deleting items :  Polygon_1 0.0\n"
              "deleting items :  Polygon_7 0.0\n"
              "cuts upto the raft= []\n");
    auto& server = session.server();
    // The line named Polygon_1 is not a surface, so it stays; what stood on the deleted ones goes with them.
    ASSERT_EQ(server.lines().size(), 1u);
    EXPECT_EQ(server.lines()[0].name, "Polygon_1");
    EXPECT_TRUE(server.surfaces().empty());
    EXPECT_TRUE(server.beams().empty());
    EXPECT_TRUE(server.plates().empty());
    // Deleting a line or surface leaves its points: 2 from the first line, 3 from the surface and
    // 2 from the second line make 7.
    EXPECT_EQ(server.points().size(), 7u);
}

TEST(GenerateMesh, AFailingDeleteEndsOnlyTheCleanUp) {
    Session session;
    g_i.call("gotostructures");
    // Two pairs of coincident points, so two deletions are due.
    g_i.call("point", {0, 0, 0});
    g_i.call("point", {0, 0, 0});
    g_i.call("point", {5, 0, 0});
    g_i.call("point", {5, 0, 0});
    session.server().fail_command("delete", "Point is locked");
    RecordingWindow w;
    const auto outline = SoilModel().outline;
    const std::string printed = printed_by([&] { geneate_mesh(outline, w); });
    // One "deleting items" line for two pairs: the first failure ends the clean-up, and Point_4 is
    // never tried. Meshing then goes on, as the full list of posts shows.
    EXPECT_EQ(printed,
              "deleting items :  Point_2 0.0\n"
              "Error in deleting:  Point is locked\n"
              "cuts upto the raft= []\n");
    EXPECT_EQ(session.server().points().size(), 4u);
    EXPECT_EQ(w.posts(), kAllPosts);
}

TEST(GenerateMesh, WithoutAnOutlineFailsAfterTheCutObjectsAndBeforeMeshing) {
    Session session;
    g_i.call("gotostructures");
    // Three points at x = 0, 1 and 2 get the same name. The next point is still numbered Point_4,
    // the other name in the report.
    for (int i = 0; i < 3; ++i) g_i.call("point", {i, 0, 0}).rename("Point_twin");
    g_i.call("point", {9, 9, 9});
    // Every point of a reported name goes, however many bear it.
    session.server().set_proximity_report("t\nh\n1  Point_twin  Point_4  0.0\n");
    RecordingWindow w;
    try {
        // The outline is optional, and leaving it out is an error that ends the task, unlike
        // trouble in the clean-up.
        printed_by([&] { geneate_mesh(std::nullopt, w); });
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("No pile-cap outline is stored: the stage \"Create Raft-Pile System\""));
    }
    // Of four points the three twins are gone, so the clean-up had finished its work before the
    // failure.
    EXPECT_EQ(session.server().points().size(), 1u);
    EXPECT_EQ(session.server().commands().back(), "g_i.dumpcutobjects()");
    // The third post announces the meshing; the one at 25 is never sent, because the outline is
    // needed before the cut selection can finish.
    EXPECT_EQ(w.posts(), Posts(kAllPosts.begin(), kAllPosts.begin() + 3));
}

TEST(GenerateMesh, RunAgainLeavesOnlyTheInitialPhaseAndOneNewPhase) {
    Session session;
    RecordingWindow window;
    SoilModel soil;
    soil.build(window);
    RecordingWindow w;
    const auto first = geneate_mesh(soil.outline, w);
    const TV init = g_i.attr("InitialPhase");
    g_i.call("phase", {first});
    g_i.call("phase", {init});
    // A new phase is placed straight after its parent, ahead of earlier children. Phase_3
    // therefore precedes Phase_1, and Phase_4 precedes Phase_2.
    g_i.call("phase", {first});  // Phases: InitialPhase, Phase_3, Phase_1, Phase_4, Phase_2
    session.server().clear_log();
    halvora::tervano::TervanoObject again;
    const std::string printed = printed_by([&] { again = geneate_mesh(soil.outline, w); });
    // Phases go in list order, so Phase_1 is deleted before Phase_4 and Phase_2, which were built
    // on it. The deletions must cope with a parent going first.
    EXPECT_EQ(printed,
              "cuts upto the raft= []\n"
              "deleting phases: Phase_3\n"
              "deleting phases: Phase_1\n"
              "deleting phases: Phase_4\n"
              "deleting phases: Phase_2\n");
    const auto phases = session.server().phases();
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].name, "InitialPhase");
    // Numbers of deleted phases are not used again: after Phase_4 comes Phase_5, even though the
    // model is back to one phase.
    EXPECT_EQ(phases[1].name, "Phase_5");
    EXPECT_EQ(again.name(), "Phase_5");
    // The initial phase is read after the reset.
    const auto log = session.server().call_log();
    std::vector<std::string> reads;
    for (const auto& r : log)
        if (r.name == "Phases" || r.name == "InitialPhase" || r.name == "delete") reads.push_back(r.name);
    // The list of phases is read once and then worked through, with four deletions for five
    // phases, since the initial one stays. The parent of the new phase is fetched after the last
    // deletion.
    EXPECT_THAT(reads, ElementsAre("Phases", "delete", "delete", "delete", "delete", "InitialPhase"));
}

}  // namespace
