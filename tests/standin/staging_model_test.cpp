// The stand-in's geometry check, point merging, intersection, phases,
// activity and calculation, driven through the client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::standin {
namespace {

using testing::HasSubstr;
using tervano::TervanoError;
using TV = tervano::Value;
const std::string kPassword = "pw-staging-model";

class Staging : public ::testing::Test {
protected:
    StandIn server{kPassword};
    std::pair<tervano::TervanoServer, tervano::TervanoGlobal> conn =
        tervano::new_server("127.0.0.1", server.port(), kPassword);
    tervano::TervanoGlobal& g = conn.second;

    std::string refusal(const std::string& command, std::vector<TV> args) {
        try {
            g.call(command, std::move(args));
        } catch (const TervanoError& e) {
            return e.what();
        }
        return "(accepted)";
    }

    // Meshed and in staged construction, with two soil layers over a contour.
    void stage_soil() {
        g.attr("SoilContour").call("initializerectangular", {-10, -10, 20, 20});
        TV b = g.call("borehole", {5, 5});
        g.call("soillayer", {b, 4});
        g.call("soillayer", {b, 6});
        g.call("gotomesh");
        g.call("mesh", {"Coarseness", 0.1, "UseEnhancedRefinements", true, "EMRGlobalScale", 1.2,
                        "EMRMinElementSize", 0.0005, "UseSweptMeshing", false});
        g.call("gotostages");
    }
};

TEST_F(Staging, CheckGeometryReportsEachClusterButItsFirstPoint) {
    g.call("gotostructures");
    for (auto [x, z] : std::vector<std::pair<double, double>>{{0, 0}, {0, 0}, {0.005, 0}, {1, 0}, {1, 0.02}})
        g.call("point", {x, 0.0, z});
    EXPECT_EQ(g.call("checkgeometry", {0.01}).as_text(),
              "Geometry check with tolerance 0.01: 2 points closer to another than the tolerance\n"
              "Nr  Name  Near  Distance\n"
              "1  Point_2  Point_1  0.0\n"
              "2  Point_3  Point_1  0.005\n");
    // Below the smallest distance nothing is close.
    EXPECT_THAT(g.call("checkgeometry", {0.001}).as_text(), HasSubstr(": 1 point closer"));
    EXPECT_THAT(refusal("checkgeometry", {"0.01"}), HasSubstr("argument 1 (tolerance) must be a number"));
    g.call("gotomesh");
    EXPECT_THAT(refusal("checkgeometry", {0.01}), HasSubstr("needs Structures mode"));
}

TEST_F(Staging, DeletingAReportedPointMergesWhatStandsOnIt) {
    g.call("gotostructures");
    g.call("line", {TV::point(0, 0, 0), TV::point(1, 0, 0)});   // Point_1, Point_2, Line_1
    TV second = g.call("line", {TV::point(1, 0, 0), TV::point(1, 1, 0)});  // Point_3, Point_4, Line_2
    g.call("embeddedbeam", {second[2]});
    g.call("checkgeometry", {0.01});
    g.call("delete", {second[0]});
    EXPECT_EQ(g.attr("Points").attr("Name"), TV(std::vector<TV>{"Point_1", "Point_2", "Point_4"}));
    EXPECT_EQ(server.object_named("Line_2")->prop("First").as_object().name, "Point_2");
    EXPECT_EQ(server.embedded_beams().size(), 1u);
    EXPECT_THAT(refusal("delete", {second[0]}), HasSubstr("no longer exists"));

    // A point that no report put beside another takes its lines, and what is on them, along.
    g.call("delete", {second[1]});
    EXPECT_EQ(g.attr("Lines").attr("Name"), TV(std::vector<TV>{"Line_1"}));
    EXPECT_TRUE(server.embedded_beams().empty());
    EXPECT_EQ(g.attr("Points").size(), 2u);

    EXPECT_THAT(refusal("delete", {"Point_1"}), HasSubstr("argument 1 must be an object"));
    TV kept = g.attr("Points")[0];
    g.call("gotomesh");
    EXPECT_THAT(refusal("delete", {kept}), HasSubstr("needs Structures mode"));
}

TEST_F(Staging, InjectedReportRowsAlsoDecideMerges) {
    g.call("gotostructures");
    TV a = g.call("point", {0, 0, 0});
    TV b = g.call("point", {5, 0, 0});
    g.call("line", {b, TV::point(5, 5, 0)});
    server.add_proximity_rows({"9  Point_2  Point_1  0.0", "", "x"});
    const std::string report = g.call("checkgeometry", {0.01}).as_text();
    EXPECT_THAT(report, HasSubstr("\n9  Point_2  Point_1  0.0\n\nx\n"));
    g.call("delete", {b});
    EXPECT_EQ(server.object_named("Line_1")->prop("First").as_object().name, "Point_1");
    server.set_proximity_report("only\n");
    EXPECT_EQ(g.call("checkgeometry", {0.01}).as_text(), "only\n9  Point_2  Point_1  0.0\n\nx\n");
}

TEST_F(Staging, LayersWithoutAStructureAreOneCutEach) {
    g.attr("SoilContour").call("initializerectangular", {-10, -10, 20, 20});
    TV b = g.call("borehole", {5, 5});
    g.call("soillayer", {b, 4});
    g.call("soillayer", {b, 6});
    EXPECT_THAT(refusal("dumpcutobjects", {}), HasSubstr("needs Mesh mode"));
    g.call("gotomesh");
    EXPECT_EQ(g.call("dumpcutobjects").as_text(),
              "BoreholeVolume_1_1:\n"
              "Centroid = (5.0; 5.0; -2.0) BB = (-10.0; -10.0; -4.0) -> (20.0; 20.0; 0.0)\n"
              "BoreholeVolume_2_1:\n"
              "Centroid = (5.0; 5.0; -7.0) BB = (-10.0; -10.0; -10.0) -> (20.0; 20.0; -4.0)\n");
    server.set_cut_dump("A:\nB");
    EXPECT_EQ(g.call("dumpcutobjects").as_text(), "A:\nB");
}

TEST_F(Staging, TheSoilAboveTheBaseInsideTheOutlineIsCutOff) {
    g.attr("SoilContour").call("initializerectangular", {-10, -10, 20, 20});
    TV b = g.call("borehole", {5, 5});
    g.call("soillayer", {b, 4});   // 0 .. -4: above the base
    g.call("soillayer", {b, 6});   // -4 .. -10: the base at -6 crosses it
    g.call("soillayer", {b, 10});  // -10 .. -20: below
    g.call("gotostructures");
    // A raft at -6 off the contour's centre, and a wall standing on its edge.
    g.call("surface", {TV::point(0, 0, -6), TV::point(10, 0, -6), TV::point(10, 5, -6), TV::point(0, 5, -6)});
    g.call("surface", {TV::point(0, 0, -6), TV::point(0, 5, -6), TV::point(0, 5, 0), TV::point(0, 0, 0)});
    g.call("gotomesh");
    EXPECT_EQ(g.call("dumpcutobjects").as_text(),
              "BoreholeVolume_1_1:\n"
              "Centroid = (5.0; 5.147058823529412; -2.0) BB = (-10.0; -10.0; -4.0) -> (20.0; 20.0; 0.0)\n"
              "BoreholeVolume_1_2:\n"
              "Centroid = (5.0; 2.5; -2.0) BB = (0.0; 0.0; -4.0) -> (10.0; 5.0; 0.0)\n"
              "BoreholeVolume_2_1:\n"
              "Centroid = (5.0; 5.047169811320755; -7.037735849056604) BB = (-10.0; -10.0; -10.0) -> (20.0; 20.0; -4.0)\n"
              "BoreholeVolume_2_2:\n"
              "Centroid = (5.0; 2.5; -5.0) BB = (0.0; 0.0; -6.0) -> (10.0; 5.0; -4.0)\n"
              "BoreholeVolume_3_1:\n"
              "Centroid = (5.0; 5.0; -15.0) BB = (-10.0; -10.0; -20.0) -> (20.0; 20.0; -10.0)\n"
              "Polygon_1_1:\n"
              "Centroid = (5.0; 2.5; -6.0) BB = (0.0; 0.0; -6.0) -> (10.0; 5.0; -6.0)\n"
              "Polygon_2_1:\n"
              "Centroid = (0.0; 2.5; -3.0) BB = (0.0; 0.0; -6.0) -> (0.0; 5.0; 0.0)\n");
    EXPECT_THAT(refusal("gotostages", {}), HasSubstr("(accepted)"));
    std::vector<std::string> volumes;
    for (const auto& v : server.soil_volumes()) volumes.push_back(v.name);
    EXPECT_EQ(volumes, (std::vector<std::string>{"BoreholeVolume_1_1", "BoreholeVolume_1_2", "BoreholeVolume_2_1",
                                                 "BoreholeVolume_2_2", "BoreholeVolume_3_1"}));
    // A new intersection replaces the volumes of the last one.
    g.call("gotomesh");
    EXPECT_EQ(server.soil_volumes().size(), 5u);
}

TEST_F(Staging, MeshTakesItsSettingsAsTheyAreMeant) {
    g.call("gotomesh");
    struct Case {
        std::vector<TV> args;
        const char* refusal;
    };
    const Case cases[] = {
        {{"Coarseness", 0.1}, "mesh takes the 5 settings Coarseness, UseEnhancedRefinements, EMRGlobalScale, EMRMinElementSize and "
                                         "UseSweptMeshing, got 1"},
        {{"Coarseness", 0.1, "UseEnhancedRefinements", 1, "EMRGlobalScale", 1.2, "EMRMinElementSize", 0.0005,
          "UseSweptMeshing", false},
         "UseEnhancedRefinements needs True or False, got a whole number (1)"},
        {{"Coarseness", "0.1", "UseEnhancedRefinements", true, "EMRGlobalScale", 1.2, "EMRMinElementSize", 0.0005,
          "UseSweptMeshing", false},
         "Coarseness needs a number"},
        {{"Fineness", 0.1, "UseEnhancedRefinements", true, "EMRGlobalScale", 1.2, "EMRMinElementSize", 0.0005,
          "UseSweptMeshing", false},
         "mesh: 'Fineness' is not a mesh setting"},
    };
    for (const auto& c : cases) EXPECT_THAT(refusal("mesh", c.args), HasSubstr(c.refusal));
    g.call("gotostages");
    EXPECT_THAT(refusal("calculate", {}), HasSubstr("the project has no mesh"));
}

TEST_F(Staging, PhasesFollowTheOneTheyAreMadeAfter) {
    EXPECT_EQ(g.attr("Phases").size(), 0u);
    stage_soil();
    TV init = g.attr("InitialPhase");
    EXPECT_EQ(init.attr("Name").as_text(), "InitialPhase");
    TV p1 = g.call("phase", {init});
    TV p2 = g.call("phase", {init});
    EXPECT_EQ(g.attr("Phases").attr("Name"), TV(std::vector<TV>{"InitialPhase", "Phase_2", "Phase_1"}));
    EXPECT_EQ(g.attr("Phases")[-1], p1);
    EXPECT_EQ(g.attr("CurrentPhase"), init);
    g.call("setcurrentphase", {p2});
    EXPECT_EQ(g.attr("CurrentPhase"), p2);

    g.call("delete", {p2});
    EXPECT_EQ(p1.attr("PreviousPhase"), init);
    EXPECT_EQ(g.attr("CurrentPhase"), init);
    EXPECT_THAT(refusal("delete", {init}), HasSubstr("the initial phase cannot be deleted"));
    EXPECT_THAT(refusal("phase", {p2}), HasSubstr("no longer exists"));
    EXPECT_THAT(refusal("setcurrentphase", {g.attr("SoilVolumes")[0]}), HasSubstr("must be a Phase"));
    g.call("gotostructures");
    EXPECT_THAT(refusal("phase", {init}), HasSubstr("needs Staged construction mode"));
    // The last phase stays readable in any mode.
    EXPECT_EQ(g.attr("Phases")[-1], p1);
}

TEST_F(Staging, InitialPhaseBeforeStagedConstructionIsRefused) {
    try {
        g.attr("InitialPhase");
        ADD_FAILURE();
    } catch (const TervanoError& e) {
        EXPECT_THAT(e.what(), HasSubstr("The project has no phases yet"));
    }
}

TEST_F(Staging, ActivityFollowsThePhasesBack) {
    g.call("gotostructures");
    TV line = g.call("line", {TV::point(5, 5, -1), TV::point(5, 5, -9)});
    g.call("embeddedbeam", {line[2]});
    g.call("gotosoil");
    stage_soil();
    TV init = g.attr("InitialPhase");
    TV p1 = g.call("phase", {init});
    TV p2 = g.call("phase", {p1});
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "Phase_2"), true);
    EXPECT_EQ(server.active("EmbeddedBeam_1", "Phase_2"), false);

    g.call("deactivate", {g.attr("SoilVolumes")[0], p1});
    g.attr("EmbeddedBeams").as_collection().activate(p1);
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "InitialPhase"), true);
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "Phase_2"), false);
    EXPECT_EQ(server.active("BoreholeVolume_2_1", "Phase_2"), true);
    EXPECT_EQ(server.active("EmbeddedBeam_1", "Phase_2"), true);

    // A group passes its members on; an empty one is taken all the same.
    TV group = g.call("group", {TV(std::vector<TV>{g.attr("EmbeddedBeams")[0]})});
    g.call("deactivate", {group, p2});
    EXPECT_EQ(server.active("EmbeddedBeam_1", "Phase_2"), false);
    EXPECT_EQ(server.active("EmbeddedBeam_1", "Phase_1"), true);
    TV empty = g.call("group", {TV(std::vector<TV>{})});
    g.call("activate", {empty, p2});
    empty.rename("Nothing");
    EXPECT_TRUE(server.object_named("Nothing").has_value());

    TV material = g.call("soilmat", {TV::pair("Identification", "Clay")});
    EXPECT_THAT(refusal("activate", {material, p1}), HasSubstr("A SoilMat (Clay) cannot be activated"));
    EXPECT_THAT(refusal("activate", {group}), HasSubstr("takes 2 arguments"));
    EXPECT_THAT(refusal("activate", {group, group}), HasSubstr("must be a Phase"));
    // Deleting a phase forgets what was set in it.
    g.call("delete", {p1});
    EXPECT_EQ(server.active("BoreholeVolume_1_1", "Phase_2"), true);
}

TEST_F(Staging, PhaseSettingsAreCheckedAndDeformIsLive) {
    stage_soil();
    TV p1 = g.call("phase", {g.attr("InitialPhase")});
    p1.set("Solver", 1);
    p1.attr("Deform").set("UseDefaultIterationParams", false);
    p1.attr("Deform").set("ArcLengthControl", 0);
    EXPECT_EQ(p1.attr("Solver"), TV(1));
    EXPECT_EQ(p1.attr("Deform").attr("UseDefaultIterationParams"), TV(false));
    EXPECT_EQ(p1.attr("Deform").attr("ArcLengthControl"), TV(0));
    struct Bad {
        const char* name;
        TV value;
        const char* refusal;
    };
    const Bad bad[] = {
        {"Solver", true, "Solver needs a whole number, got a truth value"},
        {"Solver", 1.0, "Solver needs a whole number"},
        {"Solver", 7, "Solver must be 0 to 2"},
        {"UseLineSearch", 1, "UseLineSearch needs True or False, got a whole number"},
        {"ArcLengthControl", false, "ArcLengthControl needs a whole number"},
        {"Tolerance", 0.01, "has no property 'Tolerance'"},
    };
    for (const auto& b : bad) {
        try {
            if (std::string(b.name) == "Solver") p1.set(b.name, b.value);
            else p1.attr("Deform").set(b.name, b.value);
            ADD_FAILURE() << b.name;
        } catch (const TervanoError& e) {
            EXPECT_THAT(e.what(), HasSubstr(b.refusal));
        }
    }
}

TEST_F(Staging, CalculateMarksThePhasesAndServesOthersMeanwhile) {
    stage_soil();
    g.call("phase", {g.attr("InitialPhase")});
    g.call("calculate");
    for (const auto& p : server.phases()) EXPECT_EQ(p.prop("Calculated"), Value(true)) << p.name;

    server.set_calculation_time(std::chrono::minutes(10));
    server.clear_log();
    auto calculation = std::async(std::launch::async, [&] {
        try {
            g.call_without_time_limit("calculate");
        } catch (const TervanoError& e) {
            return std::string(e.what());
        }
        return std::string();
    });
    // A second session is answered while the first one calculates.
    auto other = tervano::new_server("127.0.0.1", server.port(), kPassword).second;
    while (server.call_log().empty() || server.call_log().back().name != "calculate")
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(other.attr("Phases").size(), 2u);
    // Stopping ends the wait: with the stand-in's refusal, or with the closed connection.
    server.stop();
    EXPECT_THAT(calculation.get(), testing::AnyOf(HasSubstr("stopped before the calculation ended"),
                                                 HasSubstr("failed during 'calculate'")));
}

}  // namespace
}  // namespace halvora::standin
