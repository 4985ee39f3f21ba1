/*
 * Checks convert_to_tervano on a small ETABS model built in memory. The tests change a fresh copy
 * of that model and run it through convert, which returns the converted model together with what
 * was printed, while a RecordingWindow keeps the progress reports. The Conversion tests cover
 * geometry, sections and the errors that stop a conversion; the FactoredLoads tests cover sums of
 * loads, where a bad entry is printed and passed over. Many expectations index into results, so
 * they rely on the order in which the model below is filled.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/conversion.h"
#include "test_support.h"

namespace halvora::conversion {
namespace {

using etabs::ETABSLoad;
using etabs::ETABSModel;
using halvora::testing::RecordingWindow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small model built field by field: two storeys, three points, one beam, one
// floor with extra tokens after its corners, materials C35 (used) and C70.
ETABSModel small_model() {
    ETABSModel m;
    m.stories.insert_or_assign("L1", etabs::ETABSStorey{0.0, 0.0, 0.0});
    m.stories.insert_or_assign("L3", etabs::ETABSStorey{3.5, 3.5, 0.0});
    m.materials.insert_or_assign("C35", etabs::ETABSMaterial{"Concrete", 3.4e7, 25.0});
    m.materials.insert_or_assign("Unused", etabs::ETABSMaterial{"Steel", 2.1e8, 78.5});
    m.materials.insert_or_assign("C70", etabs::ETABSMaterial{"Concrete", 4.1e7, 25.0});
    m.frame_sections.insert_or_assign("B300x600", etabs::ETABSFrameSection{"C35", "Concrete Rectangular", "0.6", "0.3", {}, {}, {}});
    m.shell_properties.insert_or_assign("F200", etabs::ETABSShellProperty{"0.2", "C35"});
    m.shell_properties.insert_or_assign("opening_Yes", etabs::ETABSShellProperty{"0.001", "C70"});
    m.points.insert_or_assign("12", etabs::ETABSPoint{1.0, 2.0});
    m.points.insert_or_assign("7", etabs::ETABSPoint{-3.25, 4.0});
    m.points.insert_or_assign("9", etabs::ETABSPoint{5.0, 6.0});
    m.lines.insert_or_assign("B1", etabs::ETABSLine{"BEAM", "12", "7", 1});
    // The number is the count of corners and the list holds the raw tokens, quotation marks
    // included. F1 takes three of its five tokens, F2 has a count of 0 despite its token, and W1
    // asks for nine but has two. W1 also has no section assigned.
    m.areas.insert_or_assign("F1", etabs::ETABSArea{"FLOOR", 3, {"\"12\"", "\"7\"", "\"9\"", "1", "0"}});
    m.areas.insert_or_assign("F2", etabs::ETABSArea{"FLOOR", 0, {"\"12\""}});
    m.areas.insert_or_assign("W1", etabs::ETABSArea{"PANEL", 9, {"\"12\"", "\"7\""}});
    m.line_assign.insert_or_assign("B1_L3", etabs::ETABSSectionAssign{"B300x600"});
    m.area_assign.insert_or_assign("F1_L3", etabs::ETABSSectionAssign{"F200"});
    m.area_assign.insert_or_assign("F2_L3", etabs::ETABSSectionAssign{"opening_Yes"});
    etabs::PlanBounds b;
    b.xmin = -3.25, b.xmax = 5.0, b.ymin = 2.0, b.ymax = 6.0;
    b.is_start = {false, false, false, false};
    m.bounds.push_back(b);
    return m;
}

struct Result {
    TervanoModel model;
    std::string printed;
};

// Runs one conversion with standard output captured, so a test can compare the printed lines as
// well as the model.
Result convert(const ETABSModel& m, const LoadFactors& factors, RecordingWindow& window) {
    ::testing::internal::CaptureStdout();
    try {
        TervanoModel t = convert_to_tervano(m, factors, window);
        return {std::move(t), ::testing::internal::GetCapturedStdout()};
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
}

TEST(Conversion, CopiesEveryObjectOntoEveryStorey) {
    RecordingWindow window;
    auto [t, printed] = convert(small_model(), {}, window);
    EXPECT_EQ(printed, "Converting all etabs data structure to TERVANO 3D data structure...\n");
    // An ASSERT, because the lines after it index into the events and must not run on a shorter
    // list.
    ASSERT_EQ(window.events().size(), 2u);
    EXPECT_EQ(window.events()[0].second.text, "Converting all etabs data to TERVANO 3D data ...");
    EXPECT_EQ(window.events()[0].second.value, 0);
    EXPECT_EQ(window.events()[1].second.text, "Converting all etabs data to TERVANO 3D data ...Done!");
    EXPECT_EQ(window.events()[1].second.value, 100);

    const Geometry& g = t.geometry;
    EXPECT_THAT(g.points, ElementsAre(StoreyPoint{"12_L1", 1.0, 2.0, 0.0}, StoreyPoint{"12_L3", 1.0, 2.0, 3.5},
                                      StoreyPoint{"7_L1", -3.25, 4.0, 0.0}, StoreyPoint{"7_L3", -3.25, 4.0, 3.5},
                                      StoreyPoint{"9_L1", 5.0, 6.0, 0.0}, StoreyPoint{"9_L3", 5.0, 6.0, 3.5}));
    EXPECT_THAT(g.lines, ElementsAre(StoreyLine{"B1_L1", "12_L1", "7_L1", "BEAM", "0.0"},
                                     StoreyLine{"B1_L3", "12_L3", "7_L3", "BEAM", "0.0"}));
    // Three areas on two storeys. The storeys run inside each area, so 0 and 1 are F1, 2 and 3 are
    // F2, and 4 and 5 are W1.
    ASSERT_EQ(g.surfaces.size(), 6u);
    EXPECT_EQ(g.surfaces[1], (StoreySurface{"F1_L3", {"12_L3", "7_L3", "9_L3"}, "FLOOR", "0.0"}));
    EXPECT_TRUE(g.surfaces[2].points.empty());                                    // count 0
    EXPECT_THAT(g.surfaces[5].points, ElementsAre("12_L3", "7_L3"));              // count beyond the tokens
    EXPECT_THAT(g.line_assigns, ElementsAre(SectionAssign{"B1_L3", "B300x600"}));  // not copied per storey
    EXPECT_THAT(g.area_assigns,
                ElementsAre(SectionAssign{"F1_L3", "F200"}, SectionAssign{"F2_L3", "opening_Yes"}));

    // All the materials are carried over, including the one no section uses. The two numbers
    // change places on the way: 2.1e8, 78.5 in the ETABS record becomes 78.5, 2.1e8.
    EXPECT_EQ(t.soil_materials.size(), 3u);
    EXPECT_EQ(t.soil_materials.at("Unused"), (StructuralMaterial{"Unused", "Steel", 78.5, 2.1e8}));
    // The section's own texts are joined by the two numbers of its material C35, looked up by
    // name.
    EXPECT_EQ(t.structural_elements.beams.at("B300x600"),
              (BeamSection{"C35", "Concrete Rectangular", "0.6", "0.3", 3.4e7, 25.0}));
    EXPECT_EQ(t.structural_elements.plates.at("opening_Yes"), (PlateSection{"C70", "0.001", 4.1e7, 25.0}));
    EXPECT_TRUE(t.structural_elements.embedded_beams.empty());
    ASSERT_EQ(t.bounds.size(), 1u);
    EXPECT_EQ(t.bounds[0], small_model().bounds[0]);
}

TEST(Conversion, NextElevIsTheStoreyBelowAsText) {
    ETABSModel m = small_model();
    // The third number is nextElev. It differs from the storey's other two numbers, so taking the
    // wrong field would show up in the text.
    m.stories.insert_or_assign("L5", etabs::ETABSStorey{1e-05, 3.50001, 3.5});
    m.stories.at("L1").nextElev = -14.7;
    RecordingWindow window;
    auto t = convert(m, {}, window).model;
    ASSERT_EQ(t.geometry.lines.size(), 3u);
    EXPECT_EQ(t.geometry.lines[0].nextElev, "-14.7");
    // A whole number keeps its decimal part in the text: "0.0", not "0".
    EXPECT_EQ(t.geometry.lines[1].nextElev, "0.0");
    EXPECT_EQ(t.geometry.lines[2].nextElev, "3.5");
    // With three storeys, index 2 is the first area on L5.
    EXPECT_EQ(t.geometry.surfaces[2].nextElev, "3.5");
}

TEST(Conversion, WithoutStoreysKeepsSectionsAndAssignments) {
    ETABSModel m = small_model();
    m.stories.clear();
    RecordingWindow window;
    auto t = convert(m, {}, window).model;
    EXPECT_TRUE(t.geometry.points.empty());
    EXPECT_TRUE(t.geometry.lines.empty());
    EXPECT_TRUE(t.geometry.surfaces.empty());
    // Assignments carry their storey in their own name, as in B1_L3, and are not built from the
    // storey list, so they outlast it.
    EXPECT_EQ(t.geometry.line_assigns.size(), 1u);
    EXPECT_EQ(t.geometry.area_assigns.size(), 2u);
    EXPECT_EQ(t.structural_elements.plates.size(), 2u);
}

TEST(Conversion, FailsOnAMissingMaterialNamingSectionAndMaterial) {
    struct Case {
        const char* what;
        void (*change)(ETABSModel&);
        std::string message;
    };
    // Each case breaks a fresh model in one place. The expected text may be just a part of the
    // message; the shell property case leaves out its end. Only the C70 case expects the extra
    // sentence about openings.
    const Case cases[] = {
        {"frame section", [](ETABSModel& m) { m.frame_sections.at("B300x600").material = "C40"; },
         "Frame section 'B300x600' uses the material 'C40', which the ETABS model does not define."},
        {"shell property", [](ETABSModel& m) { m.shell_properties.at("F200").material = "C40"; },
         "Shell property 'F200' uses the material 'C40'"},
        {"opening without C70", [](ETABSModel& m) { m.materials.erase("C70"); },
         "Shell property 'opening_Yes' uses the material 'C70', which the ETABS model does not define. Every "
         "model needs a material named \"C70\": the openings' plate property uses it."},
        {"no plan bounds", [](ETABSModel& m) { m.bounds.clear(); }, "The ETABS model has no plan bounds"},
    };
    for (const auto& c : cases) {
        ETABSModel m = small_model();
        c.change(m);
        RecordingWindow window;
        try {
            convert(m, {}, window);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.what;
        }
        // The second event, "...Done!", must not appear after a failure.
        EXPECT_EQ(window.events().size(), 1u) << c.what;  // only the start is reported
    }
}

// The expected lines name the kind of load where "{}" stands.
std::string fmt_kind(std::string s, const char* kind) {
    // Replaces the first "{}" only: "{} load on X_L3" with "area" gives "area load on X_L3". A
    // text without it comes back unchanged.
    if (auto p = s.find("{}"); p != std::string::npos) s.replace(p, 2, kind);
    return s;
}

ETABSLoad load(const std::string& pattern, const std::string& value, const std::string& type = "Force") {
    // The record wants the type before the pattern and the value, unlike this helper's parameters,
    // which put the type last so that it can be left out.
    return ETABSLoad{"L3", type, pattern, value};
}

TEST(FactoredLoads, SumValueTimesFactorAndNameTheCountedPatterns) {
    // Factors are texts. The blanks around 1.6 must not matter, and "0" and "0.0" must both count
    // as zero, which keeps their patterns out of the load case name.
    const LoadFactors factors = {{"DEAD", "1.2"}, {"LIVE", " 1.6 "}, {"ZERO", "0"}, {"ZERO2", "0.0"},
                                 {"NEG", "-1"},   {"EMPTY", ""},      {"WORD", "abc"}, {"NAN", "nan"}};
    struct Case {
        const char* what;
        std::vector<ETABSLoad> loads;
        // False when the location must have no entry at all. A sum of zero is still stored, as the
        // zero factors case shows.
        bool stored;
        double value;
        std::string load_case;
        std::string type;
        std::vector<std::string> errors;  // printed lines, in order
    };
    // In the first case 2.0 times 1.2 plus 3.0 times 1.6 gives 7.2, and the type is that of the
    // later load, TRAPF. In the failing load case the middle load adds nothing to sum, name or
    // type: 1 times 1.2 plus 2 times 1.6 gives 4.4 with type C. A repeated pattern is named once
    // per load.
    const std::vector<Case> cases = {
        {"two patterns", {load("DEAD", "2.0", "UNIFF"), load("LIVE", "3.0", "TRAPF")}, true, 2.0 * 1.2 + 3.0 * 1.6,
         "DEAD_LIVE_", "TRAPF", {}},
        {"zero factors", {load("ZERO", "5"), load("ZERO2", "7")}, true, 0.0, "", "Force", {}},
        {"negative factor", {load("DEAD", "1"), load("NEG", "4")}, true, 1.2 - 4.0, "DEAD_NEG_", "Force", {}},
        {"same pattern twice", {load("DEAD", "1"), load("DEAD", "1")}, true, 2.4, "DEAD_DEAD_", "Force", {}},
        {"failing load in the middle",
         {load("DEAD", "1", "A"), load("MISSING", "1", "B"), load("LIVE", "2", "C")},
         true,
         1.2 + 3.2,
         "DEAD_LIVE_",
         "C",
         {"Load case Error: {} load on X_L3: no factor is given for the load pattern MISSING"}},
        {"empty and word factors", {load("EMPTY", "1"), load("WORD", "1"), load("DEAD", "1")}, true, 1.2, "DEAD_",
         "Force",
         {"Load case Error: {} load on X_L3: the factor '' is not a number EMPTY",
          "Load case Error: {} load on X_L3: the factor 'abc' is not a number WORD"}},
        {"value not a number", {load("DEAD", "1.2.3")}, false, 0, "", "",
         {"Load case Error: {} load on X_L3: the value '1.2.3' is not a number DEAD"}},
    };
    // Line and area loads end up in separate maps with differently named location fields, so the
    // whole table runs once for each.
    for (const char* kind : {"line", "area"}) {
        for (const auto& c : cases) {
            ETABSModel m = small_model();
            auto& loads = std::string(kind) == "line" ? m.line_loads : m.area_loads;
            loads.insert_or_assign("X_L3", c.loads);
            loads.insert_or_assign("Y_L3", std::vector<ETABSLoad>{load("DEAD", "10")});  // the next location follows
            RecordingWindow window;
            auto [t, printed] = convert(m, factors, window);
            std::string expected = "Converting all etabs data structure to TERVANO 3D data structure...\n";
            for (const auto& e : c.errors) expected += fmt_kind(e, kind) + "\n";
            // Compares the whole output, so an extra, missing or misplaced error line fails the
            // case.
            EXPECT_EQ(printed, expected) << kind << ": " << c.what;
            EXPECT_EQ(window.events().size(), 2u);

            double value = 0;
            std::string load_case, type;
            bool stored = false;
            std::size_t size = 0;
            if (std::string(kind) == "line") {
                const auto& map = t.loads.line_loads;
                size = map.size();
                if (auto it = map.find("X_L3"); it != map.end()) {
                    stored = true;
                    EXPECT_EQ(it->second.line_load_location, "X_L3");
                    value = it->second.value, load_case = it->second.load_case, type = it->second.type;
                }
                // 10 times the DEAD factor 1.2. It must hold even when X_L3 gave errors, which
                // shows that a bad location does not stop the ones after it.
                EXPECT_DOUBLE_EQ(map.at("Y_L3").value, 12.0);
            } else {
                const auto& map = t.loads.surface_loads;
                size = map.size();
                if (auto it = map.find("X_L3"); it != map.end()) {
                    stored = true;
                    EXPECT_EQ(it->second.surface_load_loc, "X_L3");
                    value = it->second.value, load_case = it->second.load_case, type = it->second.type;
                }
                EXPECT_DOUBLE_EQ(map.at("Y_L3").value, 12.0);
            }
            EXPECT_EQ(stored, c.stored) << kind << ": " << c.what;
            // Y_L3 is present in every case, so one entry means that X_L3 was left out and not
            // stored empty.
            EXPECT_EQ(size, c.stored ? 2u : 1u) << kind << ": " << c.what;
            // Without an entry the locals still hold their starting values, and there is nothing
            // to compare.
            if (!stored) continue;
            EXPECT_EQ(value, c.value) << kind << ": " << c.what;  // same additions in the same order
            EXPECT_EQ(load_case, c.load_case) << kind << ": " << c.what;
            EXPECT_EQ(type, c.type) << kind << ": " << c.what;
        }
    }
}

TEST(FactoredLoads, NotANumberFactorCountsAsNotZero) {
    ETABSModel m = small_model();
    m.area_loads.insert_or_assign("X_L3", std::vector<ETABSLoad>{load("NAN", "1")});
    RecordingWindow window;
    auto t = convert(m, {{"NAN", "nan"}}, window).model;
    EXPECT_EQ(t.loads.surface_loads.at("X_L3").load_case, "NAN_");
    // NaN equals nothing, itself included, so the sum cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(t.loads.surface_loads.at("X_L3").value));
}

TEST(FactoredLoads, CopiesPointLoadsAndLoadCasesUnfactored) {
    ETABSModel m = small_model();
    // Neither point 5 nor storey L2 is in the model, and no factors are given, yet both loads must
    // come through. The value stays text, so even "oops" is copied without an error.
    m.point_loads.insert_or_assign(
        "5", std::vector<ETABSLoad>{{"L2", "FORCE", "DEAD", "FZ -10"}, {"L2", "FORCE", "LIVE", "oops"}});
    m.load_patterns.insert_or_assign("DEAD", etabs::ETABSLoadPattern{"Dead", 1.0});
    m.load_patterns.insert_or_assign("LIVE", etabs::ETABSLoadPattern{"Live", 0.0});
    RecordingWindow window;
    auto t = convert(m, {}, window).model;
    // The location joins the point's key and the load's storey, "5" and "L2", and the pattern now
    // stands before the type.
    EXPECT_THAT(t.loads.point_loads, ElementsAre(StoreyPointLoad{"5_L2", "DEAD", "FORCE", "FZ -10"},
                                                 StoreyPointLoad{"5_L2", "LIVE", "FORCE", "oops"}));
    ASSERT_EQ(t.load_cases.size(), 2u);
    // Checks the entry's position, while the lookup of LIVE below goes by name.
    EXPECT_EQ(t.load_cases.nth(0).first, "DEAD");
    EXPECT_EQ(t.load_cases.nth(0).second, (LoadCaseRecord{"Dead", 1.0}));
    EXPECT_EQ(t.load_cases.at("LIVE"), (LoadCaseRecord{"Live", 0.0}));
}

}  // namespace
}  // namespace halvora::conversion
