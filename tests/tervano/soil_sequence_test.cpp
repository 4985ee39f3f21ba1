// A small soil model and one pile built by hand through the client, the way
// the soil builder drives it: the exact calls that reach the server, and the
// project they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

const std::string kPassword = "pw-soil";

TEST(SoilSequence, CallsAndResultingProject) {
    standin::StandIn server(kPassword);
    auto [s_i, g] = new_server("127.0.0.1", server.port(), kPassword);
    s_i.new_project();

    for (auto [k, v] : {std::pair{"Title", "ETABS to TERVANO 3D Conversion"}, std::pair{"UnitLength", "m"},
                        std::pair{"UnitForce", "kN"}, std::pair{"UnitTime", "day"}})
        g.call("setproperties", {k, v});
    g.attr("SoilContour").call("initializerectangular", {-20, -10, 40, 20});
    Value borehole = g.call("borehole", {10.0, 5.0});
    borehole.set("Head", -2.0);
    const double tops[] = {0.0, -5.0}, bottoms[] = {-5.0, -12.5};
    for (int i = 0; i < 2; ++i) g.call("soillayer", {borehole, 0});
    for (int i = 0; i < 2; ++i) {
        Value layer = g.attr("Soillayers")[i];
        if (i == 0) layer.attr("Zones")[0].set("Top", tops[0]);
        layer.attr("Zones")[0].set("Bottom", bottoms[i]);
        if (i == 0) {
            Value sand = g.call("soilmat", {Value::pair("Identification", "Clay_Soft"), Value::pair("Colour", 5370613),
                                            Value::pair("SoilModel", 2), Value::pair("ERef", 20000),
                                            Value::pair("InterfaceStrengthDetermination", 0)});
            g.call("setmaterial", {layer, sand});
        }
    }
    g.call("gotostructures");
    Value drawn = g.call("line", {Value::point(1.0, 2.0, -14.7), Value::point(1.0, 2.0, -34.7)});
    Value pile = g.call("embeddedbeam", {drawn[-1]});
    pile.rename("P1");
    Value mat = g.call("embeddedbeammat", {"Identification", "Piles", "MaterialType", "Elastic", "Gamma", 25.0, "E",
                                           3e7, "Diameter", 0.8, "AxialSkinResistance", "Layer dependent", "FMax", 0});
    g.call("setmaterial", {pile, mat});

    const std::vector<std::string> expected = {
        "s_i.new()",
        "g_i.setproperties(\"Title\", \"ETABS to TERVANO 3D Conversion\")",
        "g_i.setproperties(\"UnitLength\", \"m\")",
        "g_i.setproperties(\"UnitForce\", \"kN\")",
        "g_i.setproperties(\"UnitTime\", \"day\")",
        "SoilContour.initializerectangular(-20, -10, 40, 20)",
        "g_i.borehole(10.0, 5.0)",
        "Borehole_1.Head = -2.0",
        "g_i.soillayer(Borehole_1, 0)",
        "g_i.soillayer(Borehole_1, 0)",
        "Soillayer_1_Zone_1.Top = 0.0",
        "Soillayer_1_Zone_1.Bottom = -5.0",
        "g_i.soilmat([\"Identification\", \"Clay_Soft\"], [\"Colour\", 5370613], [\"SoilModel\", 2], "
        "[\"ERef\", 20000], [\"InterfaceStrengthDetermination\", 0])",
        "g_i.setmaterial(Soillayer_1, Clay_Soft)",
        "Soillayer_2_Zone_1.Bottom = -12.5",
        "g_i.gotostructures()",
        "g_i.line([1.0, 2.0, -14.7], [1.0, 2.0, -34.7])",
        "g_i.embeddedbeam(Line_1)",
        "EmbeddedBeam_1.rename(\"P1\")",
        "g_i.embeddedbeammat(\"Identification\", \"Piles\", \"MaterialType\", \"Elastic\", \"Gamma\", 25.0, \"E\", "
        "30000000.0, \"Diameter\", 0.8, \"AxialSkinResistance\", \"Layer dependent\", \"FMax\", 0)",
        "g_i.setmaterial(P1, Piles)",
    };
    EXPECT_EQ(server.commands(), expected);

    // The project the calls left.
    EXPECT_EQ(server.mode(), standin::Mode::structures);
    EXPECT_EQ(server.properties().at("UnitTime"), standin::Value("day"));
    EXPECT_EQ(server.contour(), (std::vector<std::pair<double, double>>{{-20, -10}, {40, -10}, {40, 20}, {-20, 20}}));
    ASSERT_EQ(server.boreholes().size(), 1u);
    EXPECT_EQ(server.boreholes()[0].number("Head"), -2.0);
    ASSERT_EQ(server.soil_layers().size(), 2u);
    EXPECT_EQ(server.zones(1).at(0).number("Top"), -5.0);  // follows the bottom above, never sent
    EXPECT_EQ(server.zones(1).at(0).number("Bottom"), -12.5);
    EXPECT_EQ(server.soil_layers()[0].prop("Material").as_object().name, "Clay_Soft");
    EXPECT_TRUE(server.soil_layers()[1].prop("Material").is_none());
    ASSERT_EQ(server.points().size(), 2u);
    EXPECT_EQ(server.points()[1].number("z"), -34.7);
    ASSERT_EQ(server.embedded_beams().size(), 1u);
    EXPECT_EQ(server.embedded_beams()[0].name, "P1");
    EXPECT_EQ(server.embedded_beams()[0].prop("Line").as_object().name, "Line_1");
    EXPECT_EQ(server.embedded_beam_materials()[0].prop("FMax"), standin::Value(0));
    EXPECT_EQ(drawn[0].attr("_trv_type").as_text(), "Point");
    EXPECT_EQ(drawn[2].attr("_trv_type").as_text(), "Line");
}

}  // namespace
}  // namespace halvora::tervano
