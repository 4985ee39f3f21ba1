// The soil task and the pile task against the stand-in: calls, project, errors.
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "soil/soil.h"

namespace {

using namespace soil_test;
using halvora::soil::create_raft_pile;
using halvora::soil::initiate_tervano_model;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Two rows chosen to cover both sides of the recipe: the clay is MC with the default settings, the
// sand is HS with interface and K0 both "Manual". The sand starts at -5, where the clay ends.
std::vector<LayerRow> two_layers() {
    auto clay = layer("Clay", "MC", 0.0, -5.0);
    auto sand = layer("Sand", "HS", -5.0, -12.0);
    // The material name joins layer_names and model_name with an underscore, which gives
    // "Sand_Dense".
    sand.layer_model_name = sand.model_name = "Dense";
    sand.inter_type = "Manual";
    sand.K0 = "Manual";
    return {clay, sand};
}

// Plain substring search over the command texts, in sending order. A part such as ".Top ="
// therefore finds assignments and not reads of the same property.
std::vector<std::string> commands_with(const halvora::standin::StandIn& server, const std::string& part) {
    std::vector<std::string> out;
    for (const auto& c : server.commands())
        if (c.find(part) != std::string::npos) out.push_back(c);
    return out;
}

TEST(SoilAndPiles, SendExactlyTheseCallsForTwoLayersAndTwoPiles) {
    Session session;
    auto layers = layer_table(two_layers());
    // The second pile gives its levels as -1.5 and -21.5. The length is again 20, so both tips are
    // expected at -34.7.
    auto piles = pile_table({pile("P1", 1.0, 2.0, 0, 20), pile("P2", 4.5, 2.0, -1.5, -21.5)});
    const halvora::conversion::SoilData soil{&layers, &piles};
    const auto model = model_with_bounds(0.0, 20.0, 0.0, 10.0);
    RecordingWindow window;

    testing::internal::CaptureStdout();
    // The order of the two tasks matters: this one ends with gotostructures, and the pile task
    // does not switch the mode itself.
    initiate_tervano_model(model, soil, window);
    const auto pilecap = create_raft_pile(model, soil, -14.7, window);
    const std::string printed = testing::internal::GetCapturedStdout();

    // The log records reads such as g_i.Soillayers and Soillayer_1.Zones[0] too, so keeping an
    // object instead of fetching it again already changes this list. Number kinds count as well:
    // the contour takes whole numbers, the borehole decimals. Each contour side lies one full
    // model size outside the bounds, so x from 0 to 20 becomes -20 to 40. Neighbouring string
    // literals without a comma form a single entry, as in the soilmat calls.
    const std::vector<std::string> expected = {
        R"(g_i.setproperties("Title", "ETABS to TERVANO 3D Conversion"))",
        R"(g_i.setproperties("UnitLength", "m"))",
        R"(g_i.setproperties("UnitForce", "kN"))",
        R"(g_i.setproperties("UnitTime", "day"))",
        R"(g_i.SoilContour)",
        R"(SoilContour.initializerectangular(-20, -10, 40, 20))",
        R"(g_i.borehole(10.0, 5.0))",
        R"(Borehole_1.Head = -2.5)",
        R"(g_i.soillayer(Borehole_1, 0))",
        R"(g_i.soillayer(Borehole_1, 0))",
        R"(g_i.Soillayers)",
        R"(Soillayers[0])",
        R"(Soillayer_1.Zones)",
        R"(Soillayer_1.Zones[0])",
        R"(Soillayer_1_Zone_1.Top = 0.0)",
        R"(Soillayer_1_Zone_1.Bottom = -5.0)",
        R"(g_i.soilmat(["Identification", "Clay_Soft"], ["Colour", 5370613], ["SoilModel", 2], )"
        R"(["DrainageType", "Drained"], ["gammaUnsat", 17], ["gammaSat", 19.5], ["ERef", 20000], ["nu", 0.3], )"
        R"(["cRef", 5], ["phi", 30], ["psi", 0], ["OCR", 1.0], ["POP", 0.0], )"
        R"(["InterfaceStrengthDetermination", 0], ["K0Determination", 0]))",
        R"(g_i.setmaterial(Soillayer_1, Clay_Soft))",
        R"(g_i.Soillayers)",
        R"(Soillayers[1])",
        R"(Soillayer_2.Zones)",
        R"(Soillayer_2.Zones[0])",
        R"(Soillayer_2_Zone_1.Bottom = -12.0)",
        R"(g_i.soilmat(["Identification", "Sand_Dense"], ["Colour", 2344391], ["SoilModel", 4], )"
        R"(["DrainageType", "Drained"], ["gammaUnsat", 17], ["gammaSat", 19.5], ["E50Ref", 20000], )"
        R"(["EOedRef", 20000], ["EURRef", 60000], ["PowerM", 0.5], ["cRef", 5], ["phi", 30], ["psi", 0], )"
        R"(["nuUR", 0.3], ["OCR", 1.0], ["POP", 0.0], ["InterfaceStrengthDetermination", 1], ["Rinter", 0.7], )"
        R"(["K0Determination", 1], ["K0Primary", 0.5], ["K0Secondary", 0.5]))",
        R"(g_i.setmaterial(Soillayer_2, Sand_Dense))",
        R"(g_i.gotostructures())",
        R"(g_i.line([1.0, 2.0, -14.7], [1.0, 2.0, -34.7]))",
        R"(g_i.embeddedbeam(Line_1))",
        R"(EmbeddedBeam_1.rename("P1"))",
        R"(g_i.embeddedbeammat("Identification", "Piles", "MaterialType", "Elastic", "Gamma", 25, )"
        R"("E", 30000000, "Diameter", 0.8, "AxialSkinResistance", "Layer dependent", "FMax", 1500))",
        R"(g_i.setmaterial(P1, Piles))",
        R"(g_i.line([4.5, 2.0, -14.7], [4.5, 2.0, -34.7]))",
        R"(g_i.embeddedbeam(Line_2))",
        R"(EmbeddedBeam_2.rename("P2"))",
        R"(g_i.setmaterial(P2, Piles))",
    };
    std::vector<std::string> calls;
    for (const auto& c : session.server().call_log()) calls.push_back(c.text());
    // Compares element by element, so a missing, extra or swapped call fails, not only a changed
    // one.
    EXPECT_THAT(calls, ElementsAreArray(expected));

    // The printed line repeats the contour corners and then the borehole position, with the same
    // number kinds as in the calls. The spelling is part of the expected output.
    EXPECT_EQ(printed,
              "bounday center: -20 -10 40 20 10.0 5.0\n"
              "layer_name= Clay\n"
              "layer_name= Sand\n");
    EXPECT_THAT(window.posts(), ElementsAre(std::pair<std::string, int>{"Create the TERVANO Soil layers...", 0},
                                            std::pair<std::string, int>{"Create the TERVANO Soil layers...Done", 100},
                                            std::pair<std::string, int>{"Create the piles under the raft...", 0},
                                            std::pair<std::string, int>{"Create the piles under the raft...Done!", 0}));
    const halvora::soil::PilecapBoundary expected_cap = {{
        {0.0, 0.0, -14.7}, {20.0, 0.0, -14.7}, {20.0, 10.0, -14.7}, {0.0, 10.0, -14.7}}};
    EXPECT_EQ(pilecap, expected_cap);
}

// The bounds are fractional on purpose, to show where values are cut to whole numbers and where
// they are not. This test reads the resulting project, while the one above looks at the calls.
TEST(SoilModel, LeavesTheProjectWithContourBoreholeLayersAndMaterials) {
    Session session;
    auto layers = layer_table(two_layers());
    auto piles = pile_table({});
    RecordingWindow window;
    testing::internal::CaptureStdout();
    initiate_tervano_model(model_with_bounds(1.25, 12.5, -3.4, 7.8), {&layers, &piles}, window);
    testing::internal::GetCapturedStdout();

    auto& server = session.server();
    EXPECT_EQ(server.mode(), halvora::standin::Mode::structures);
    EXPECT_EQ(server.properties().at("Title").as_text(), "ETABS to TERVANO 3D Conversion");
    EXPECT_EQ(server.properties().at("UnitTime").as_text(), "day");
    using Corner = std::pair<double, double>;
    // The sizes are 11.25 and 11.2. The corners fit cutting bounds and sizes to whole numbers
    // before adding: 1 - 11 = -10, 12 + 11 = 23, -3 - 11 = -14 and 7 + 11 = 18. Cutting only the
    // final sum would give 19 for the last one, since 7.8 + 11.2 = 19.
    EXPECT_THAT(server.contour(), ElementsAre(Corner{-10, -14}, Corner{23, -14}, Corner{23, 18}, Corner{-10, 18}));

    // The borehole stands at the exact centre, not at a truncated one.
    const auto boreholes = server.boreholes();
    ASSERT_EQ(boreholes.size(), 1u);
    // Half of 1.25 + 12.5 is 6.875, and half of -3.4 + 7.8 is 2.2.
    EXPECT_EQ(boreholes[0].number("x"), 6.875);
    EXPECT_EQ(boreholes[0].number("y"), 2.2);
    EXPECT_EQ(boreholes[0].number("Head"), -2.5);

    ASSERT_EQ(server.soil_layers().size(), 2u);
    EXPECT_EQ(server.zones(0).at(0).number("Top"), 0.0);
    EXPECT_EQ(server.zones(0).at(0).number("Bottom"), -5.0);
    EXPECT_EQ(server.zones(1).at(0).number("Bottom"), -12.0);
    const auto materials = server.soil_materials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].name, "Clay_Soft");
    EXPECT_EQ(materials[1].name, "Sand_Dense");
    // Matching ids shows that each layer got its own material, not just that two materials exist.
    EXPECT_EQ(server.soil_layers()[0].prop("Material").as_object().id, materials[0].id);
    EXPECT_EQ(server.soil_layers()[1].prop("Material").as_object().id, materials[1].id);
}

// The palette has twelve colours and is used in a circle: layer index 12 starts again with the
// colour of index 0, while index 11 still has one of its own.
TEST(SoilModel, ThirteenLayersReuseTheFirstColourAndOnlyTheFirstTopIsSent) {
    Session session;
    std::vector<LayerRow> rows;
    // The minus sign is applied to the integer before the cast, so the first top is 0.0. Negating
    // a double zero would give -0.0, which need not print as the "0.0" expected below.
    for (int i = 0; i < 13; ++i) rows.push_back(layer("L" + std::to_string(i), "MC", static_cast<double>(-i), static_cast<double>(-(i + 1))));
    auto layers = layer_table(rows);
    auto piles = pile_table({});
    RecordingWindow window;
    testing::internal::CaptureStdout();
    initiate_tervano_model(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, window);
    testing::internal::GetCapturedStdout();

    const auto materials = session.server().soil_materials();
    ASSERT_EQ(materials.size(), 13u);
    EXPECT_EQ(materials[12].prop("Colour").as_int(), 5370613);
    EXPECT_EQ(materials[0].prop("Colour").as_int(), 5370613);
    EXPECT_EQ(materials[11].prop("Colour").as_int(), halvora::soil::rgb_to_color_number(147, 197, 251));
    // Thirteen bottoms but a single top are sent. Layers below the first are set by their bottom
    // level alone.
    EXPECT_THAT(commands_with(session.server(), ".Top ="), ElementsAre("Soillayer_1_Zone_1.Top = 0.0"));
    EXPECT_EQ(commands_with(session.server(), ".Bottom =").size(), 13u);
    // Every layer exists before the first level is set.
    const auto all = session.server().commands();
    // all.size() stands for "not found yet", so first_level keeps the first command that names a
    // zone, while last_layer moves on with every creating call.
    std::size_t last_layer = 0, first_level = all.size();
    for (std::size_t k = 0; k < all.size(); ++k) {
        // rfind with position 0 tests whether the text starts with this prefix.
        if (all[k].rfind("g_i.soillayer(", 0) == 0) last_layer = k;
        if (all[k].find("_Zone_") != std::string::npos && first_level == all.size()) first_level = k;
    }
    EXPECT_LT(last_layer, first_level);
}

TEST(SoilModel, NoConnectionFailsAtTheFirstCall) {
    // A default-built global has no connection. No Session is made here, as the point is what
    // happens without one.
    halvora::tervano::g_i = halvora::tervano::TervanoGlobal();
    auto layers = layer_table(two_layers());
    auto piles = pile_table({});
    RecordingWindow window;
    EXPECT_THROW(initiate_tervano_model(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, window),
                 halvora::tervano::TervanoError);
    // The start message goes out before the first call, so the window shows it even when nothing
    // can be sent.
    EXPECT_THAT(window.posts(), ElementsAre(std::pair<std::string, int>{"Create the TERVANO Soil layers...", 0}));
}

// An empty table is refused, but only after the contour and borehole are in place. The caller is
// left with a project that has a borehole, no layers and is still in Soil mode.
TEST(SoilModel, NoLayerRowsFailsAfterTheBoreholeBeforeAnyLayer) {
    Session session;
    auto layers = layer_table({});
    auto piles = pile_table({});
    RecordingWindow window;
    testing::internal::CaptureStdout();
    // EXPECT_THROW catches the exception itself, so the capture started above is still closed by
    // the next statement.
    EXPECT_THROW(initiate_tervano_model(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, window),
                 std::runtime_error);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(session.server().boreholes().size(), 1u);
    EXPECT_TRUE(session.server().soil_layers().empty());
    EXPECT_EQ(session.server().mode(), halvora::standin::Mode::soil);
}

TEST(SoilModel, ContourValueThatIsNoWholeNumberStopsBeforeTheContour) {
    Session session;
    auto layers = layer_table(two_layers());
    auto piles = pile_table({});
    RecordingWindow window;
    try {
        // The huge value is the upper x bound, yet the error names xmin. The size 1e300 is
        // subtracted from the lower bound, so the first corner is already far outside the range of
        // whole numbers.
        initiate_tervano_model(model_with_bounds(0, 1e300, 0, 10), {&layers, &piles}, window);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Soil contour: corner xmin"));
    }
    // Corners are checked before they are sent, so neither the contour nor the borehole that
    // follows it exists.
    EXPECT_TRUE(commands_with(session.server(), "initializerectangular").empty());
    EXPECT_TRUE(session.server().boreholes().empty());
}

}  // namespace
