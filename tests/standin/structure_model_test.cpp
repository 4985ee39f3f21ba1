// The stand-in's superstructure objects, driven through the client.
#include <gtest/gtest.h>

#include <string>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::standin {
namespace {

using tervano::TervanoError;
using TV = tervano::Value;
// The fixture gives this text to both the server and the client, so the two agree.
const std::string kPassword = "pw-structure";

// gtest builds this object anew for each test, so every test has its own server and names such as
// Line_1 or Beam_1 start counting afresh. Tests send commands through g and check the outcome
// either through g or directly on server.
class Structure : public ::testing::Test {
protected:
    // Must stay declared before conn: members are initialized in this order, and conn asks the
    // running server for its port.
    StandIn server{kPassword};
    std::pair<tervano::TervanoServer, tervano::TervanoGlobal> conn =
        tervano::new_server("127.0.0.1", server.port(), kPassword);
    // Refers into conn, so it has to come after it.
    tervano::TervanoGlobal& g = conn.second;
    // The structure commands are refused outside this mode, as the end of the last test shows.
    void SetUp() override { g.call("gotostructures"); }

    // The command answers with [start point, end point, line]; index 2 picks the line. The two
    // points are still created on the server.
    TV line(double x) { return g.call("line", {TV::point(x, 0, 0), TV::point(x, 5, 0)})[2]; }
    // Unlike line, surface answers with the object itself, so nothing is picked out here.
    TV square(double z) {
        return g.call("surface", {TV::point(0, 0, z), TV::point(1, 0, z), TV::point(1, 1, z), TV::point(0, 1, z)});
    }
    // Gives the error text of a refused command, or "accepted" when it went through, so a missing
    // refusal shows up as a plain text mismatch. Exceptions of other types are left to fail the
    // test.
    std::string refusal(const char* command, std::vector<TV> args) {
        try {
            g.call(command, std::move(args));
        } catch (const TervanoError& e) {
            return e.what();
        }
        return "accepted";
    }
};

TEST_F(Structure, EveryLineGetsNewEndPointsEvenWhereLinesMeet) {
    TV a = g.call("line", {TV::point(0, 0, 0), TV::point(5, 0, 0)});
    TV b = g.call("line", {TV::point(5, 0, 0), TV::point(5, 5, 0)});
    EXPECT_EQ(a[2].attr("_trv_type").as_text(), "Line");
    EXPECT_EQ(a[0].attr("_trv_type").as_text(), "Point");
    EXPECT_EQ(a[1].attr("_trv_type").as_text(), "Point");
    EXPECT_FALSE(a[1] == b[0]);  // coincident, not shared: the clean-up merges them later
    // Two lines with two ends each make 4 points; sharing the corner at (5, 0, 0) would make 3.
    EXPECT_EQ(g.attr("Points").size(), 4u);
    EXPECT_EQ(b[2].attr("Name").as_text(), "Line_2");
}

TEST_F(Structure, BeamAnswersWithOneObjectOrAListAndTakesItsMaterial) {
    // A list of one line is answered with a bare object, not with a list of one.
    TV one = g.call("beam", {TV(std::vector<TV>{line(0)})});
    EXPECT_EQ(one.kind(), TV::Kind::object);
    // A braced list is evaluated left to right, so these are Line_2, Line_3 and Line_4 in that
    // order.
    TV many = g.call("beam", {TV(std::vector<TV>{line(1), line(2), line(3)})});
    ASSERT_EQ(many.kind(), TV::Kind::list);
    ASSERT_EQ(many.size(), 3u);
    EXPECT_EQ(many[2].attr("Line").attr("Name").as_text(), "Line_4");
    // Reading an attribute of a list gives the list of that attribute for its items.
    EXPECT_EQ(g.attr("Beams").attr("Name"), TV(std::vector<TV>{"Beam_1", "Beam_2", "Beam_3", "Beam_4"}));

    TV mat = g.call("beammat", {"Identification", "Strut-B300_C30", "MaterialType", "Elastic", "Gamma", 25.0,
                                "CrossSectionType", "Predefined", "PredefinedCrossSectionType", 2, "Height", 0.6,
                                "Width", 0.3, "E", 3e7});
    // setmaterial takes a list as well as a single object; both forms are used here.
    g.call("setmaterial", {many, mat});
    g.call("setmaterial", {one, mat});
    for (const auto& b : server.beams()) EXPECT_EQ(b.prop("Material").as_object().name, "Strut-B300_C30");
    // Beam_1 came from the first call, so many[0] is Beam_2 and sits at index 1 on the server.
    many[0].rename("B1_Story1_B300_C30");
    EXPECT_EQ(server.beams()[1].name, "B1_Story1_B300_C30");

    // From here on a beam call over several lines makes one beam, whose Line property then holds
    // the list of them.
    server.beam_returns_one_object();
    TV joined = g.call("beam", {TV(std::vector<TV>{line(4), line(5)})});
    EXPECT_EQ(joined.kind(), TV::Kind::object);
    EXPECT_EQ(server.beams().back().prop("Line").as_list().size(), 2u);
}

TEST_F(Structure, SurfacesPlatesAndInterfaces) {
    TV floor = square(-14.7);
    TV wall = square(0);
    EXPECT_EQ(floor.attr("Name").as_text(), "Polygon_1");
    EXPECT_EQ(floor.attr("_trv_type").as_text(), "Surface");
    EXPECT_EQ(floor.attr("Points").size(), 4u);
    // Two squares with 4 corners each; they lie at different heights, so no corners coincide.
    EXPECT_EQ(server.points().size(), 8u);

    TV plates = g.call("plate", {TV(std::vector<TV>{floor, wall})});
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_EQ(plates[1].attr("Surface"), wall);
    // This call also makes a third plate, which the count at the end includes.
    EXPECT_EQ(g.call("plate", {wall}).size(), 1u);  // a list even for one surface
    TV mat = g.call("platemat", {"Identification", "Slab 200_C40", "MaterialType", "Elastic", "Gamma", 25.0, "E1",
                                 3e7, "D3d", 0.2});
    g.call("setmaterial", {TV(std::vector<TV>{plates[0]}), mat});
    EXPECT_EQ(server.plates()[0].prop("Material").as_object().name, "Slab 200_C40");
    // Only plates[0] was in the list, so the other plate keeps no material.
    EXPECT_TRUE(server.plates()[1].prop("Material").is_none());

    // An empty list is accepted here and makes nothing, whereas beam refuses one. The next
    // interface is therefore still number 1.
    EXPECT_EQ(g.call("neginterface", {TV(std::vector<TV>{})}).size(), 0u);
    TV neg = g.call("neginterface", {TV(std::vector<TV>{floor})});
    TV pos = g.call("posinterface", {TV(std::vector<TV>{wall, floor})});
    EXPECT_EQ(neg[0].attr("Name").as_text(), "NegativeInterface_1");
    EXPECT_EQ(pos[1].attr("Name").as_text(), "PositiveInterface_2");
    // Each sign has its own numbering, while Interfaces holds both kinds in order of creation.
    EXPECT_EQ(g.attr("Interfaces").attr("Name"),
              TV(std::vector<TV>{"NegativeInterface_1", "PositiveInterface_1", "PositiveInterface_2"}));
    // Plates and interfaces refer to the existing surfaces and add none.
    EXPECT_EQ(g.attr("Surfaces").size(), 2u);
    EXPECT_EQ(g.attr("Plates").size(), 3u);
}

TEST_F(Structure, LoadsKeepTheirComponentsAndTarget) {
    TV l = line(0);
    TV s = square(3);
    TV ll = g.call("lineload", {l, "qz_start", -12.5});
    // A whole number is accepted for a component as well as a decimal one.
    TV sl = g.call("surfload", {s, "sigz", -4});
    EXPECT_EQ(ll.attr("Name").as_text(), "LineLoad_1");
    EXPECT_EQ(ll.attr("qz_start"), TV(-12.5));
    // A component that was not given reads as zero.
    EXPECT_EQ(ll.attr("qx_start"), TV(0.0));
    EXPECT_EQ(ll.attr("Line"), l);
    EXPECT_EQ(sl.attr("sigz"), TV(-4));
    EXPECT_EQ(sl.attr("Surface"), s);
    ll.rename("B1_Story1_Dead_");
    EXPECT_EQ(g.attr("LineLoads")[0].attr("Name").as_text(), "B1_Story1_Dead_");
    EXPECT_EQ(g.attr("SurfaceLoads").size(), 1u);
}

TEST_F(Structure, RefusalsNameTheCommandAndCreateNothing) {
    // Made before the count is taken, since they are valid. The expected messages quote their
    // names, Line_1 and Polygon_1.
    TV l = line(0);
    TV s = square(0);
    const std::size_t before = server.object_count();
    struct Case {
        const char* command;
        std::vector<TV> args;
        const char* message;
    };
    // Positions in the messages count from 1: for the list {l, s} the surface is item 2. Several
    // cases begin with valid arguments, so a command that created objects while still checking
    // would be caught by the count below.
    const Case cases[] = {
        {"beam", {}, "beam takes 1 argument (a line or a list of lines), got 0"},
        {"beam", {TV(std::vector<TV>{})}, "beam needs at least one line, got an empty list"},
        {"beam", {TV(std::vector<TV>{l, s})}, "beam: item 2 of the list must be a Line, got an object (Polygon_1)"},
        {"surface", {TV::point(0, 0, 0), TV::point(1, 0, 0)},
         "surface takes at least 3 vertices, each a point or (x, y, z), got 2 arguments"},
        {"surface", {TV::point(0, 0, 0), TV::point(1, 0, 0), 5},
         "surface: argument 3 must be a point or (x, y, z), got a whole number (5)"},
        {"plate", {l}, "plate: argument 1 must be a Surface, got the Line Line_1"},
        {"plate", {s, s}, "plate takes 1 argument (a surface or a list of surfaces), got 2"},
        {"neginterface", {"all"}, "neginterface: argument 1 must be a Surface, got a text (\"all\")"},
        {"lineload", {l, "qz", -1.0},
         "lineload: argument 2 must be one of qx_start, qy_start, qz_start, qx_end, qy_end, qz_end, got a text "
         "(\"qz\")"},
        {"lineload", {l, "qz_start", "-1"}, "lineload: argument 3 (qz_start) must be a number, got a text (\"-1\")"},
        {"surfload", {l, "sigz", -1.0}, "surfload: argument 1 must be a Surface, got the Line Line_1"},
        {"surfload", {s, "sigz"},
         "surfload takes a surface, then component names each followed by a number; got 2 arguments"},
        {"beammat", {"Identification", "x", "Height", "0.5"},
         "beammat: property 'Height' needs a number, got a text (\"0.5\")"},
        {"platemat", {"Identification", "x", "Thickness", 0.2}, "platemat: a plate material has no property 'Thickness'"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.command, c.args), c.message) << c.command;
    EXPECT_EQ(server.object_count(), before);

    g.call("gotostages");
    // A lone line is a wrong argument for some of these commands, such as plate and surface, so
    // the mode has to be checked before the arguments for this text to appear.
    for (const char* command : {"beam", "surface", "plate", "neginterface", "posinterface", "lineload", "surfload"})
        EXPECT_NE(refusal(command, {l}).find("needs Structures mode"), std::string::npos) << command;
}

}  // namespace
}  // namespace halvora::standin
