// The stand-in's project model, driven through the client.
#include <gtest/gtest.h>

#include <string>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::standin {
namespace {

using tervano::TervanoError;
using TV = tervano::Value;
// Drives a live StandIn through the tervano client over the loopback, then reads the server object
// directly, so that both the replies and the stored project are checked. Each test gets its own
// server and its own logged-in connection, and changes go in through g while accessors such as
// zones() and points() show the result. Boreholes and layers need soil mode, points and lines need
// structures mode, so the tests switch modes before they build. Refusals reach the client as
// TervanoError, and several tests compare its text in full.
const std::string kPassword = "pw-model";

// Members are built in the order they are declared: the server must have its port before conn logs
// in to it, and g refers into conn. Destruction runs the other way, so the connection ends before
// its server.
class Model : public ::testing::Test {
protected:
    StandIn server{kPassword};
    std::pair<tervano::TervanoServer, tervano::TervanoGlobal> conn =
        tervano::new_server("127.0.0.1", server.port(), kPassword);
    tervano::TervanoGlobal& g = conn.second;
};

TEST_F(Model, EveryLayerHasOneZonePerBoreholeAndLevelsStayContiguous) {
    TV b1 = g.call("borehole", {0, 0});
    g.call("soillayer", {b1, 2});    // 0 .. -2
    g.call("soillayer", {3.5});      // -2 .. -5.5, thickness alone
    TV b2 = g.call("borehole", {10, 0});  // a later borehole gets a zone in every layer
    // zones() takes the layer's index and yields one zone per borehole, in the order the boreholes
    // were made: zones(1)[0] is the second layer at the first borehole.
    ASSERT_EQ(server.zones(0).size(), 2u);
    ASSERT_EQ(server.zones(1).size(), 2u);
    EXPECT_EQ(server.zones(1)[0].number("Top"), -2.0);
    EXPECT_EQ(server.zones(1)[0].number("Bottom"), -5.5);
    EXPECT_EQ(server.zones(1)[1].prop("Borehole").as_object().name, "Borehole_2");

    // Bottom of a layer is the top of the next, in the same borehole only.
    g.attr("Soillayers")[0].attr("Zones")[0].set("Bottom", -4.0);
    EXPECT_EQ(server.zones(1)[0].number("Top"), -4.0);
    EXPECT_EQ(server.zones(1)[1].number("Top"), -2.0);
    // The link works upward too: raising this Top from -2 to -1 moves the Bottom of the layer
    // above, in the second borehole only.
    g.attr("Soillayers")[1].attr("Zones")[1].set("Top", -1.0);
    EXPECT_EQ(server.zones(0)[1].number("Bottom"), -1.0);
    EXPECT_EQ(server.zones(0)[0].number("Bottom"), -4.0);
    // The newest layer's zone continues below the last bottom.
    g.call("soillayer", {b2, 1});
    // Moving the second layer's top to -4 left its bottom at -5.5, so the new layer starts there
    // and ends at -5.5 - 1 = -6.5. The call names b2, yet the zone at the first borehole gets the
    // thickness as well.
    EXPECT_EQ(server.zones(2)[0].number("Top"), -5.5);
    EXPECT_EQ(server.zones(2)[0].number("Bottom"), -6.5);
}

TEST_F(Model, LevelsFromEmptyOrTextCellsAreTakenAsSent) {
    TV b = g.call("borehole", {0, 0});
    g.call("soillayer", {b, 0});
    g.call("soillayer", {b, 0});
    b.set("Head", TV());
    TV zone0 = g.attr("Soillayers")[0].attr("Zones")[0];
    // Text stays text: "0,0" is stored as it came, not read as a number, and an empty value is
    // stored as none.
    zone0.set("Top", "0,0");
    zone0.set("Bottom", TV());
    EXPECT_TRUE(server.boreholes()[0].prop("Head").is_none());
    EXPECT_EQ(server.zones(0)[0].prop("Top"), Value("0,0"));
    EXPECT_TRUE(server.zones(0)[0].prop("Bottom").is_none());
    // Not a level, so the layer below keeps its top, and later layers still build.
    EXPECT_EQ(server.zones(1)[0].number("Top"), 0.0);
    g.call("soillayer", {b, 1});
    EXPECT_EQ(server.soil_layers().size(), 3u);
    // A list is refused, unlike text or an empty value.
    EXPECT_THROW(zone0.set("Top", TV::list({1, 2})), TervanoError);
}

TEST_F(Model, LineReturnsStartEndAndLineAndReusesPointsPassedIn) {
    g.call("gotostructures");
    TV p = g.call("point", {0, 0, 0});
    // One end is an existing point and the other bare coordinates, so only one point is created:
    // the total becomes 2 and the new one is Point_2.
    TV drawn = g.call("line", {p, TV::point(0, 0, -10)});
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], p);
    EXPECT_EQ(drawn[1].attr("Name").as_text(), "Point_2");
    EXPECT_EQ(drawn[2].attr("Name").as_text(), "Line_1");
    EXPECT_EQ(drawn[2].attr("First"), p);
    EXPECT_EQ(server.points().size(), 2u);
    // A refused line creates no point.
    try {
        // The first argument is good and only the second is bad, so creating points while still
        // checking arguments would leave a third point behind.
        g.call("line", {TV::point(1, 1, 1), TV::list({1, 2})});
        ADD_FAILURE();
    } catch (const TervanoError& e) {
        EXPECT_STREQ(e.what(), "line: argument 2 must be a point or (x, y, z), got a list ([1, 2])");
    }
    EXPECT_EQ(server.points().size(), 2u);
    EXPECT_EQ(server.lines().size(), 1u);
}

TEST_F(Model, MaterialsGoOnlyWhereTheyBelong) {
    TV bh = g.call("borehole", {0, 0});
    g.call("soillayer", {bh, 0});
    TV soil = g.call("soilmat", {TV::pair("Identification", "Sand")});
    g.call("gotostructures");
    // line returns start, end and line, so [2] picks the line itself.
    TV a = g.call("embeddedbeam", {g.call("line", {TV::point(0, 0, 0), TV::point(0, 0, -9)})[2]});
    TV b = g.call("embeddedbeam", {g.call("line", {TV::point(1, 0, 0), TV::point(1, 0, -9)})[2]});
    TV piles = g.call("embeddedbeammat", {"Identification", "Piles"});
    // The explicit vector makes both beams one list argument; without it they would count as two.
    g.call("setmaterial", {TV(std::vector<TV>{a, b}), piles});
    EXPECT_EQ(server.embedded_beams()[1].prop("Material").as_object().name, "Piles");
    g.call("setmaterial", {g.attr("Soillayers")[0], soil});  // any mode
    EXPECT_EQ(server.soil_layers()[0].prop("Material").as_object().name, "Sand");

    struct Case {
        std::vector<TV> args;
        const char* message;
    };
    // In turn: a material of the wrong kind, a list whose second item takes no material, a name in
    // place of a material object, and a missing argument.
    const Case cases[] = {
        {{a, soil}, "setmaterial: EmbeddedBeam_1 needs a EmbeddedBeamMat, got the SoilMat Sand"},
        {{TV(std::vector<TV>{a, bh}), piles}, "setmaterial: a Borehole takes no material"},
        {{a, "Piles"}, "setmaterial: argument 2 must be a material, got a text (\"Piles\")"},
        {{a}, "setmaterial takes 2 arguments (the object or a list of objects, then the material), got 1"},
    };
    for (const auto& c : cases) {
        try {
            g.call("setmaterial", c.args);
            ADD_FAILURE() << c.message;
        } catch (const TervanoError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The refused list changed no item of it.
    EXPECT_EQ(server.embedded_beams()[0].prop("Material").as_object().name, "Piles");
}

TEST_F(Model, CommandsCheckTheMode) {
    struct Case {
        const char* command;
        std::vector<TV> args;
        Mode needs;
    };
    const Case cases[] = {
        {"borehole", {0, 0}, Mode::soil},
        {"soillayer", {0}, Mode::soil},
        {"point", {0, 0, 0}, Mode::structures},
        {"line", {TV::point(0, 0, 0), TV::point(1, 1, 1)}, Mode::structures},
    };
    const std::pair<const char*, Mode> switches[] = {{"gotosoil", Mode::soil},
                                                     {"gotostructures", Mode::structures},
                                                     {"gotomesh", Mode::mesh},
                                                     {"gotostages", Mode::stages}};
    // Four modes by four commands make 16 calls, of which 4 may pass: two in soil mode and two in
    // structures mode. Mesh and stages modes refuse all four.
    for (const auto& [go, mode] : switches) {
        g.call(go);
        ASSERT_EQ(server.mode(), mode);
        for (const auto& c : cases) {
            bool allowed = c.needs == mode;
            try {
                g.call(c.command, c.args);
                EXPECT_TRUE(allowed) << c.command << " in " << mode_name(mode);
            } catch (const TervanoError& e) {
                // Reached only when the call was refused; the message must name the mode the
                // command needs, not the current one.
                EXPECT_FALSE(allowed) << c.command << " in " << mode_name(mode) << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find("needs " + std::string(mode_name(c.needs)) + " mode"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    // Materials and properties go in any mode.
    EXPECT_NO_THROW(g.call("soilmat", {TV::pair("Identification", "x")}));
    // The loop ended in stages mode, where the four commands above were refused.
    EXPECT_NO_THROW(g.call("setproperties", {"Title", "t"}));
}

TEST_F(Model, DefaultNamesCountPerKindAndRestartWithANewProject) {
    g.call("gotostructures");
    g.call("line", {TV::point(0, 0, 0), TV::point(1, 0, 0)});
    g.call("line", {TV::point(0, 0, 0), TV::point(1, 0, 0)});
    // Equal coordinates are not merged: two identical lines given by coordinates make four points.
    // Reading Name on the list gives the names of its items.
    EXPECT_EQ(g.attr("Points").attr("Name"), TV(std::vector<TV>{"Point_1", "Point_2", "Point_3", "Point_4"}));
    EXPECT_EQ(g.attr("Lines")[-1].attr("Name").as_text(), "Line_2");
    // A new project also returns to soil mode, hence the second gotostructures; the same g stays
    // usable.
    conn.first.new_project();
    g.call("gotostructures");
    EXPECT_EQ(g.call("point", {0, 0, 0}).attr("Name").as_text(), "Point_1");
    EXPECT_TRUE(server.lines().empty());
}

TEST_F(Model, CallLogKeepsKindsTextsAndErrors) {
    // Drops what was logged before this point, so that the indexes below start at the first call
    // of the test.
    server.clear_log();
    TV layers = g.attr("Soillayers");
    layers.size();
    layers.items();
    // A failed access is logged too, with its error, and so counts among the five entries.
    EXPECT_THROW(layers[0], TervanoError);
    g.call("setproperties", {TV::pair("Title", "t"), TV::pair("UnitForce", "kN")});
    auto log = server.call_log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, CallKind::get);
    EXPECT_EQ(log[0].text(), "g_i.Soillayers");
    EXPECT_EQ(log[1].text(), "len(Soillayers)");
    EXPECT_EQ(log[2].text(), "Soillayers[:]");
    EXPECT_EQ(log[3].text(), "Soillayers[0]");
    EXPECT_EQ(log[3].error, "Index 0 is out of range for Soillayers, which holds 0 items");
    // Each pair arrives as a list argument of its own: args[1] is the UnitForce pair and its item
    // 1 the value.
    EXPECT_EQ(log[4].args[1].as_list()[1], Value("kN"));
    EXPECT_TRUE(log[4].error.empty());
    EXPECT_EQ(server.properties().size(), 2u);
}

}  // namespace
}  // namespace halvora::standin
