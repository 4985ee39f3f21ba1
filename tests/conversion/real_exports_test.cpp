// The real ETABS exports, each with a "C70" material appended (none defines
// one), read by the ETABS reader and converted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "test_support.h"
#include "tests/real_exports.h"

namespace halvora::conversion {
namespace {

using halvora::testing::RecordingWindow;
using halvora::testing::ScratchDir;
using ::testing::HasSubstr;

// The leading line break keeps the first MATERIAL line separate even when the export does not end
// with one. The SYMTYPE line is needed too: a material without it is not read.
const char* const kC70 =
    "\n  MATERIAL  \"C70\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
    "  MATERIAL  \"C70\"    SYMTYPE \"Isotropic\"  E 41000000  U 0.2  A 1E-05\n";

std::string with_c70(const ScratchDir& dir, const std::string& name) {
    std::ifstream in(std::string(HALVORA_FIXTURES_DIR) + "/e2k/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    // Binary mode on both streams keeps the export's own line endings.
    text << in.rdbuf() << kC70;
    auto path = dir / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text.str();
    return path.string();
}

// Every pattern the file uses, with factor 1 except LIVE at 1.5.
LoadFactors factors_for(const etabs::ETABSModel& m) {
    // A pattern that occurs in many loads is assigned the same text again, so repeats do no harm.
    // Covering each pattern in use lets the test demand that no "Load case Error:" is printed.
    LoadFactors f;
    for (const auto* loads : {&m.line_loads, &m.area_loads})
        for (const auto& [key, list] : *loads)
            for (const auto& l : list) f.insert_or_assign(l.load_case, l.load_case == "LIVE" ? "1.5" : "1");
    return f;
}

class RealExport : public ::testing::TestWithParam<const char*> {};

TEST_P(RealExport, ConvertsWithEveryCopyJoinedToItsSources) {
    HALVORA_NEEDS_REAL_EXPORTS();
    ScratchDir dir;
    RecordingWindow window;
    ::testing::internal::CaptureStdout();
    etabs::ETABSModel m = etabs::parse_etabs_file(with_c70(dir, GetParam()), -14.7, window);
    LoadFactors factors = factors_for(m);
    TervanoModel t = convert_to_tervano(m, factors, window);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("Load case Error:")));
    EXPECT_EQ(window.events().back().second.text, "Converting all etabs data to TERVANO 3D data ...Done!");

    const std::size_t storeys = m.stories.size();
    // With no storeys the products below would all be 0 and compare nothing of interest.
    ASSERT_GT(storeys, 0u);
    // Each source point is copied once per storey: 10 points on 3 storeys give 30. Assignments are
    // not multiplied; they match the source one to one.
    EXPECT_EQ(t.geometry.points.size(), m.points.size() * storeys);
    EXPECT_EQ(t.geometry.lines.size(), m.lines.size() * storeys);
    EXPECT_EQ(t.geometry.surfaces.size(), m.areas.size() * storeys);
    EXPECT_EQ(t.geometry.line_assigns.size(), m.line_assign.size());
    EXPECT_EQ(t.geometry.area_assigns.size(), m.area_assign.size());
    EXPECT_EQ(t.structural_elements.beams.size(), m.frame_sections.size());
    EXPECT_EQ(t.structural_elements.plates.size(), m.shell_properties.size());
    EXPECT_EQ(t.bounds.at(0), m.bounds.at(0));

    // The names are the only join between geometry, sections and loads.
    std::set<std::string> points, lines, areas;
    for (const auto& p : t.geometry.points) points.insert(p.name);
    for (const auto& l : t.geometry.lines) lines.insert(l.name);
    for (const auto& s : t.geometry.surfaces) areas.insert(s.name);
    for (const auto& l : t.geometry.lines) {
        // The part of a copy's name before the first '_' is the source line's name, so "B12_S1"
        // leads back to "B12". Lines whose start point the model does not define are passed over,
        // as they have no point to join.
        if (!m.points.contains(m.lines.at(l.name.substr(0, l.name.find('_'))).start)) continue;
        EXPECT_TRUE(points.count(l.start)) << l.name << " starts at " << l.start;
    }
    for (const auto& a : t.geometry.line_assigns) EXPECT_TRUE(lines.count(a.name)) << a.name;
    for (const auto& a : t.geometry.area_assigns) EXPECT_TRUE(areas.count(a.name)) << a.name;
    for (const auto& [key, load] : t.loads.surface_loads) EXPECT_TRUE(areas.count(key)) << key;
    for (const auto& [key, load] : t.loads.line_loads) EXPECT_TRUE(lines.count(key)) << key;

    // Every location with loads gets one factored entry, summed in list order.
    EXPECT_EQ(t.loads.line_loads.size(), m.line_loads.size());
    EXPECT_EQ(t.loads.surface_loads.size(), m.area_loads.size());
    for (const auto& [key, list] : m.area_loads) {
        // The sum is compared exactly, so the terms must be added in the same order as in the
        // converter. A load of 2 under another pattern and 3 under LIVE give 2 + 4.5 = 6.5.
        double sum = 0.0;
        for (const auto& l : list) sum += etabs::safe_float(l.value) * (l.load_case == "LIVE" ? 1.5 : 1.0);
        EXPECT_EQ(t.loads.surface_loads.at(key).value, sum) << key;
    }
}

// Each value is a file name under the e2k fixtures folder and becomes the name of the extended
// copy.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealExport,
                         ::testing::Values("etabsdiff_base_synthetic.e2k", "rdc_chimba.e2k",
                                           "midasconv_EXAMPLE_1_ETABS_FILE.$et"));

TEST(RealExport, OldFormatWithoutSymtypeLinesFailsOnTheMissingMaterial) {
    HALVORA_NEEDS_REAL_EXPORTS();
    // Its materials have no SYMTYPE lines, so only the appended C70 is read and
    // the sections name materials the model lacks.
    ScratchDir dir;
    RecordingWindow window;
    ::testing::internal::CaptureStdout();
    etabs::ETABSModel m = etabs::parse_etabs_file(with_c70(dir, "arup_Test_kNm_97_03.E2K"), 0.0, window);
    // The single material is the appended C70, which shows that the failure below comes from the
    // lookup of a material and not from a failed parse.
    EXPECT_EQ(m.materials.size(), 1u);
    try {
        // No load factors are given, as the conversion is expected to stop at a section's
        // material.
        convert_to_tervano(m, {}, window);
        ::testing::internal::GetCapturedStdout();
        // The capture is ended before this line, otherwise the failure message would be swallowed
        // with the captured output.
        ADD_FAILURE() << "converted";
    } catch (const std::runtime_error& e) {
        ::testing::internal::GetCapturedStdout();
        // Without regular-expression alternatives: gtest on Windows has only its simple ones.
        EXPECT_THAT(e.what(), ::testing::AllOf(::testing::AnyOf(::testing::StartsWith("Frame section '"),
                                                                ::testing::StartsWith("Shell property '")),
                                               ::testing::MatchesRegex(".+' uses the material '.+', which the ETABS "
                                                                       "model does not define\\.")));
    }
}

}  // namespace
}  // namespace halvora::conversion
