// Soil materials: which layers get one, the pairs they are made from, and the
// cells that stop the task.
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "soil/soil.h"

namespace {

using namespace soil_test;
using halvora::soil::initiate_tervano_model;
using halvora::standin::CallKind;
using halvora::standin::CallRecord;
using testing::HasSubstr;

// The outcome of one run of the soil task, holding both what it printed and how it failed, so that
// a test can check the output of a run that stopped halfway.
struct SoilRun {
    std::string printed;
    std::string error;  // empty on success
};

// Runs the soil task alone on the given rows, with plan bounds of 0 to 10 in both directions and
// an empty pile table. The Session has to exist in the caller before this is called, because the
// task takes no server argument and the caller inspects session.server() afterwards.
SoilRun run_soil(const std::vector<LayerRow>& rows, RecordingWindow& window) {
    auto layers = layer_table(rows);
    auto piles = pile_table({});
    SoilRun run;
    // GoogleTest allows one stdout capture at a time, so each start needs its matching
    // GetCapturedStdout. The catch stays inside this function so that a failing run closes the
    // capture just as a good one does.
    testing::internal::CaptureStdout();
    try {
        initiate_tervano_model(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, window);
    } catch (const std::exception& e) {
        // The message becomes data instead of ending the test, which lets callers look at the
        // project as the failure left it.
        run.error = e.what();
    }
    run.printed = testing::internal::GetCapturedStdout();
    return run;
}

// The pair arguments of every soilmat call, as "name=value" texts.
std::vector<std::vector<std::string>> soilmat_pairs(const halvora::standin::StandIn& server) {
    std::vector<std::vector<std::string>> out;
    for (const CallRecord& c : server.call_log()) {
        // The log also holds property reads and assignments, so the kind is checked as well as the
        // name.
        if (c.kind != CallKind::call || c.name != "soilmat") continue;
        std::vector<std::string> pairs;
        for (const auto& a : c.args) {
            const auto& kv = a.as_list();
            // The value goes through text(), which keeps whole numbers and decimals apart: 20000
            // gives "20000" while 500.0 gives "500.0". Tests that compare these texts therefore
            // check the kind of a number as well as its size.
            pairs.push_back(kv.at(0).as_text() + "=" + kv.at(1).text());
        }
        out.push_back(pairs);
    }
    return out;
}

// Cuts each "name=value" text at its first equals sign, so an equals sign inside the value does no
// harm. The order is kept, since callers compare it.
std::vector<std::string> names(const std::vector<std::string>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) out.push_back(p.substr(0, p.find('=')));
    return out;
}

// The lists are complete, so an added, dropped or moved pair fails here. MC has 15 pairs and HS
// has 18, with three stiffnesses and PowerM in place of ERef, and nuUR after psi in place of nu.
// HS Small has 20, the extra two being G0ref and gamma07 right after PowerM. The optional Rinter
// and K0 values are absent because the fixture's default row does not ask for them.
TEST(SoilMaterials, RecipesListTheirPairsInOrder) {
    const struct {
        const char* type;
        std::vector<std::string> names;
    } cases[] = {
        {"MC",
         {"Identification", "Colour", "SoilModel", "DrainageType", "gammaUnsat", "gammaSat", "ERef", "nu", "cRef",
          "phi", "psi", "OCR", "POP", "InterfaceStrengthDetermination", "K0Determination"}},
        {"HS",
         {"Identification", "Colour", "SoilModel", "DrainageType", "gammaUnsat", "gammaSat", "E50Ref", "EOedRef",
          "EURRef", "PowerM", "cRef", "phi", "psi", "nuUR", "OCR", "POP", "InterfaceStrengthDetermination",
          "K0Determination"}},
        {"HS Small",
         {"Identification", "Colour", "SoilModel", "DrainageType", "gammaUnsat", "gammaSat", "E50Ref", "EOedRef",
          "EURRef", "PowerM", "G0ref", "gamma07", "cRef", "phi", "psi", "nuUR", "OCR", "POP",
          "InterfaceStrengthDetermination", "K0Determination"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A new Session for each case keeps the call log to a single soilmat call, which the size
        // check below relies on.
        Session session;
        RecordingWindow window;
        ASSERT_EQ(run_soil({layer("Clay", c.type, 0, -4)}, window).error, "");
        const auto pairs = soilmat_pairs(session.server());
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(names(pairs[0]), c.names);
        // c.type is a const char*, so one side is turned into a std::string. Comparing two char
        // pointers would compare addresses, not letters.
        EXPECT_EQ(pairs[0][2], std::string("SoilModel=") + (c.type == std::string("MC") ? "2" : "4"));
    }
}

// The match is exact: "manual" in lower case, "Manual " with a trailing space, "Rigid" and an
// empty cell all give 0. The two settings are independent, and each one's extra values follow
// directly after its own determination pair, so Rinter pushes K0Determination back by one place.
TEST(SoilMaterials, ManualInterfaceAndK0AddTheirValuesOnlyWhenExactlyManual) {
    const struct {
        CellValue inter_type, K0;
        std::vector<std::string> tail;
    } cases[] = {
        {"Manual", "Manual",
         {"InterfaceStrengthDetermination=1", "Rinter=0.7", "K0Determination=1", "K0Primary=0.5",
          "K0Secondary=0.5"}},
        {"Manual", "Automatic", {"InterfaceStrengthDetermination=1", "Rinter=0.7", "K0Determination=0"}},
        {"manual", CellValue(), {"InterfaceStrengthDetermination=0", "K0Determination=0"}},
        {CellValue(), "Manual ", {"InterfaceStrengthDetermination=0", "K0Determination=0"}},
        {"Rigid", "Manual", {"InterfaceStrengthDetermination=0", "K0Determination=1", "K0Primary=0.5",
                             "K0Secondary=0.5"}},
    };
    for (const auto& c : cases) {
        // The cells may be empty, so the trace label uses cell_text instead of reading them as
        // text.
        SCOPED_TRACE(halvora::conversion::cell_text(c.inter_type) + " / " + halvora::conversion::cell_text(c.K0));
        Session session;
        RecordingWindow window;
        auto row = layer("Clay", "MC", 0, -4);
        row.inter_type = c.inter_type;
        row.K0 = c.K0;
        ASSERT_EQ(run_soil({row}, window).error, "");
        const auto pairs = soilmat_pairs(session.server());
        ASSERT_EQ(pairs.size(), 1u);
        // An MC recipe has 13 pairs from Identification to POP, so index 13 is
        // InterfaceStrengthDetermination. For HS the same pair would sit at index 16.
        const std::vector<std::string> tail(pairs[0].begin() + 13, pairs[0].end());
        EXPECT_EQ(tail, c.tail);
    }
}

TEST(SoilMaterials, StiffnessesAreScaledByAThousandKeepingTheirKind) {
    Session session;
    RecordingWindow window;
    auto row = layer("Clay", "HS Small", 0, -4);
    row.E50 = 20;
    row.Eoed = 0.5;
    row.Eur = 60.25;
    row.G0_ref = 80;
    row.gamma_07 = 0.0001;
    row.power_m = 1;
    row.nu = 0.2;
    ASSERT_EQ(run_soil({row}, window).error, "");
    const auto pairs = soilmat_pairs(session.server());
    ASSERT_EQ(pairs.size(), 1u);
    // Skips the six pairs every recipe starts with and takes the next ten, from E50Ref at index 6
    // to nuUR at index 15. OCR would be index 16.
    const std::vector<std::string> middle(pairs[0].begin() + 6, pairs[0].begin() + 16);
    EXPECT_EQ(middle, (std::vector<std::string>{"E50Ref=20000", "EOedRef=500.0", "EURRef=60250.0", "PowerM=1",
                                                "G0ref=80000", "gamma07=0.0001", "cRef=5", "phi=30", "psi=0",
                                                "nuUR=0.2"}));
}

// Type names are matched letter for letter, so lower case, a doubled space, an empty cell and the
// number 4 all count as other types. Such a layer is no error: it keeps its levels and name line,
// and the task goes on to the next one.
TEST(SoilMaterials, OtherModelTypesGetNoMaterialButTheirNameLine) {
    Session session;
    RecordingWindow window;
    std::vector<LayerRow> rows;
    const CellValue types[] = {"LE", CellValue(), "mc", "HS small", "HS  Small", 4, "MC"};
    int k = 0;
    for (const auto& t : types) {
        // Layers are one unit thick and stacked without gaps: layer k runs from -k down to -(k +
        // 1).
        auto row = layer("L" + std::to_string(k), "MC", -k, -(k + 1));
        row.model_type = t;
        rows.push_back(row);
        ++k;
    }
    // Cells these layers never read may hold anything.
    rows[0].E50 = "n/a";
    // The name line accepts the number 7 and prints it. Only building a material name insists on
    // text, and an "LE" layer never gets that far.
    rows[0].layer_names = 7;
    const SoilRun run = run_soil(rows, window);
    ASSERT_EQ(run.error, "");
    EXPECT_THAT(run.printed, HasSubstr("layer_name= 7\nlayer_name= L1\nlayer_name= L2\n"));
    const auto materials = session.server().soil_materials();
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].name, "L6_Soft");
    // The colour follows the layer's position, not the number of materials made so far. L6 has the
    // only material here, yet it does not get 5370613, the colour of a first layer.
    EXPECT_EQ(materials[0].prop("Colour").as_int(), halvora::soil::rgb_to_color_number(59, 132, 151));
    EXPECT_EQ(session.server().mode(), halvora::standin::Mode::structures);
}

// The stiffness cells are converted before the layer's first call, so a bad one leaves that layer
// untouched. The Eur case is a valid integer that fails on scaling: 9300000000000000 times 1000 is
// 9.3e18, above the 64-bit limit of about 9.22e18, and it is refused instead of wrapping round.
TEST(SoilMaterials, CellThatMustBeANumberStopsTheTaskBeforeItsLayer) {
    const struct {
        const char* type;
        const char* column;
        CellValue value;
        const char* says;
    } cases[] = {
        {"HS", "Eoed", "abc", R"(column "Eoed" holds the text "abc", where a number is needed)"},
        {"MC", "E50", CellValue(), R"(column "E50" holds no value, where a number is needed)"},
        {"HS Small", "G0_ref", true, R"(column "G0_ref" holds the truth value TRUE, where a number is needed)"},
        {"HS", "Eur", std::int64_t{9'300'000'000'000'000}, R"(column "Eur" holds the number 9300000000000000, too)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Session session;
        RecordingWindow window;
        auto bad = layer("Sand", c.type, -4, -9);
        if (std::string(c.column) == "Eoed") bad.Eoed = c.value;
        if (std::string(c.column) == "E50") bad.E50 = c.value;
        if (std::string(c.column) == "G0_ref") bad.G0_ref = c.value;
        if (std::string(c.column) == "Eur") bad.Eur = c.value;
        // The bad row sits between two good ones, to show that the layer before it is finished and
        // that the error counts layers from 1.
        const SoilRun run = run_soil({layer("Clay", "MC", 0, -4), bad, layer("Silt", "MC", -9, -15)}, window);
        EXPECT_THAT(run.error, HasSubstr(R"(soil layer "Sand" (layer 2 of 3): )"));
        EXPECT_THAT(run.error, HasSubstr(c.says));
        // The first layer is complete; the second got no call of its own.
        EXPECT_EQ(session.server().soil_materials().size(), 1u);
        // Creating the layers does not trip this check, because those calls read
        // g_i.soillayer(Borehole_1, 0) and never name the new layer.
        for (const auto& cmd : session.server().commands()) EXPECT_THAT(cmd, testing::Not(HasSubstr("Soillayer_2")));
        EXPECT_EQ(run.printed.find("layer_name= Sand"), std::string::npos);
        // Only the start message was posted. The closing one with 100 is sent on success alone.
        EXPECT_EQ(window.posts().size(), 1u);
    }
}

// No number is turned into text for a name: 7 is refused here although the name line would print
// it. An empty model_name is refused too, instead of giving a name that ends in the underscore.
TEST(SoilMaterials, MaterialNameNeedsTextOnlyForTheThreeTypes) {
    const struct {
        const char* column;
        CellValue value;
        const char* says;
    } cases[] = {
        {"layer_names", 7, R"(column "layer_names" holds the number 7, but the material name needs text)"},
        {"model_name", 3, R"(column "model_name" holds the number 3, but the material name needs text)"},
        {"model_name", CellValue(), R"(column "model_name" holds no value, but the material name needs text)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Session session;
        RecordingWindow window;
        auto row = layer("Clay", "MC", 0, -4);
        (std::string(c.column) == "layer_names" ? row.layer_names : row.model_name) = c.value;
        const SoilRun run = run_soil({row}, window);
        EXPECT_THAT(run.error, HasSubstr(c.says));
        EXPECT_TRUE(session.server().soil_materials().empty());
    }
}

// A column without this layer's entry (soil rows that do not pair with the
// layers) fails where the layer reads it: after its levels and, past the name,
// after its name line.
TEST(SoilMaterials, ColumnWithoutTheLayersEntryFailsWhereItIsRead) {
    const struct {
        const char* column;
        bool name_printed;
    } cases[] = {{"model_type", true}, {"E50", true}, {"Eoed", true}, {"layer_names", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Session session;
        RecordingWindow window;
        auto layers = layer_table({layer("Clay", "HS", 0, -4), layer("Sand", "HS", -4, -9)});
        // Dropping the last entry leaves the first layer readable and takes away only the second
        // layer's value.
        layers.at(c.column).pop_back();
        auto piles = pile_table({});
        testing::internal::CaptureStdout();
        std::string error;
        try {
            initiate_tervano_model(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, window);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_THAT(error, HasSubstr("(layer 2 of 2): column \"" + std::string(c.column) + "\" has no entry"));
        // The second layer's level is already set by now. That differs from a cell holding a bad
        // value in a stiffness column, which stops the task before the layer's first call.
        EXPECT_EQ(session.server().zones(1).at(0).number("Bottom"), -9.0);
        EXPECT_EQ(printed.find("layer_name= Sand") != std::string::npos, c.name_printed);
        EXPECT_EQ(session.server().soil_materials().size(), 1u);
    }
}

TEST(SoilMaterials, FailingThirdMaterialKeepsTheFirstTwoAndStaysInSoilMode) {
    Session session;
    RecordingWindow window;
    auto third = layer("Silt", "HS", -9, -15);
    // Unit weights are not checked as numbers on the way, so the text travels to the server and
    // the error comes back from there.
    third.gamma_unsat = "heavy";  // the server refuses a text unit weight
    const SoilRun run = run_soil({layer("Clay", "MC", 0, -4), layer("Sand", "HS", -4, -9), third}, window);
    EXPECT_THAT(run.error, HasSubstr("gammaUnsat"));
    const auto layers = session.server().soil_layers();
    // All three layers exist because they are created together before any level or material. The
    // third lacks only its material, as setmaterial follows a successful soilmat.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_FALSE(layers[0].prop("Material").is_none());
    EXPECT_FALSE(layers[1].prop("Material").is_none());
    EXPECT_TRUE(layers[2].prop("Material").is_none());
    // The switch to Structures mode is the task's last call, so any earlier failure leaves the
    // project in Soil mode.
    EXPECT_EQ(session.server().mode(), halvora::standin::Mode::soil);
    EXPECT_EQ(window.posts().size(), 1u);
}

}  // namespace
