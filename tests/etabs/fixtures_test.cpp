// Every real export in the shared fixture folder is parsed and scanned.
#include <filesystem>

#include "tests/etabs/support.h"
#include "tests/real_exports.h"

namespace halvora::etabs::testing {
namespace {

// The file names in the tests below are relative to this folder.
const std::filesystem::path kDir = std::filesystem::path(HALVORA_FIXTURES_DIR) / "e2k";

// Parses with standard output captured, to keep the reader's printing out of the test log.
// GoogleTest allows one such capture at a time, so it has to be ended on the error path too;
// otherwise the next capture would abort the whole test program.
ETABSModel parse_quietly(const std::string& path, double base) {
    RecordingWindow window;
    ETABSModel model;
    ::testing::internal::CaptureStdout();
    try {
        model.parse_etabs_file(path, base, window);
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        // Passed on so that the calling test reports the error.
        throw;
    }
    ::testing::internal::GetCapturedStdout();
    return model;
}

// The same capture rule as in parse_quietly: ended on both paths, before the result or the error
// leaves.
PreScan scan_quietly(const std::string& path) {
    ::testing::internal::CaptureStdout();
    try {
        PreScan s = read_bottom_of_etabs(path);
        ::testing::internal::GetCapturedStdout();
        return s;
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
}

TEST(Fixtures, EveryFileParsesAndScans) {
    HALVORA_NEEDS_REAL_EXPORTS();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDir)) {
        if (entry.path().filename() == "README.md") continue;
        // Counted so that an empty folder fails at the end instead of passing with nothing
        // checked.
        ++files;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        // Declared outside the assertion, since the macro runs its statement in a scope of its own
        // and the model is needed afterwards.
        ETABSModel model;
        ASSERT_NO_THROW(model = parse_quietly(path, 0.0));
        ASSERT_NO_THROW(scan_quietly(path));
        EXPECT_EQ(model.bounds.size(), 1u);
        // Expected of each export, whether or not it has a record for it.
        EXPECT_TRUE(model.shell_properties.contains("opening_Yes"));
        EXPECT_FALSE(model.stories.empty());
        EXPECT_FALSE(model.points.empty());
    }
    EXPECT_GT(files, 0) << "no fixtures in " << kDir;
}

// Expected sizes for one export. `bottom` is a text because BottomLevel is built from one, as in
// "-4.35".
struct FixtureCounts {
    std::string file;
    std::size_t stories, points, lines, areas, materials, load_patterns;
    std::string bottom;
};

class FixtureTable : public ::testing::TestWithParam<FixtureCounts> {};

TEST_P(FixtureTable, CountsMatchTheFolderNotes) {
    HALVORA_NEEDS_REAL_EXPORTS();
    const auto& c = GetParam();
    const std::string path = (kDir / c.file).string();
    // A base that differs from the bottom level of each listed file, so the elevation check below
    // can pass only if this argument reached the lowest storey.
    ETABSModel m = parse_quietly(path, -1.5);
    EXPECT_EQ(m.stories.size(), c.stories);
    EXPECT_EQ(m.points.size(), c.points);
    EXPECT_EQ(m.lines.size(), c.lines);
    EXPECT_EQ(m.areas.size(), c.areas);
    EXPECT_EQ(m.materials.size(), c.materials);
    EXPECT_EQ(m.load_patterns.size(), c.load_patterns);
    EXPECT_EQ(m.stories.front().second.elevation, -1.5);
    PreScan s = scan_quietly(path);
    // The scan is given no base, so it reports the file's own level, for example -4.35 where the
    // parse above was told -1.5.
    EXPECT_EQ(s.bottom_etabs, BottomLevel(c.bottom));
    // Scan and full parse read the points separately and have to agree on the extent.
    EXPECT_EQ(s.bottom_bounds, m.bounds[0]);
}

// A count of 0 is a real expectation: the third export yields no materials and no load patterns,
// and still has to parse.
INSTANTIATE_TEST_SUITE_P(
    Files, FixtureTable,
    ::testing::Values(FixtureCounts{"etabsdiff_base_synthetic.e2k", 4, 10, 17, 3, 2, 3, "0"},
                      FixtureCounts{"rdc_chimba.e2k", 2, 185, 350, 8, 14, 6, "0"},
                      FixtureCounts{"arup_Test_kNm_97_03.E2K", 13, 100, 84, 35, 0, 0, "0"},
                      FixtureCounts{"midasconv_EXAMPLE_1_ETABS_FILE.$et", 8, 897, 211, 1033, 13, 8, "-4.35"}));

// Records the exports carry that the plain patterns would miss.
TEST(Fixtures, LibrarySectionsLoadsAndModifiers) {
    HALVORA_NEEDS_REAL_EXPORTS();
    ETABSModel synthetic = parse_quietly((kDir / "etabsdiff_base_synthetic.e2k").string(), 0.0);
    EXPECT_EQ(synthetic.frame_sections.at("W14X90").D, "");  // SHAPE "W14X90" FILE "AISC14"
    EXPECT_EQ(synthetic.frame_sections.at("CB16X24").JMOD, "0.1");
    EXPECT_EQ(synthetic.load_patterns.at("SDL").type, "Super Dead");
    // Point loads are keyed by label alone and keep the component name in the value; line loads,
    // next, are keyed by label and storey and keep just the number's text.
    EXPECT_EQ(synthetic.point_loads.at("6").at(0).value, "FZ -5");
    EXPECT_EQ(synthetic.line_loads.at("B1_L2").at(0).value, "0.3");

    ETABSModel rdc = parse_quietly((kDir / "rdc_chimba.e2k").string(), 0.0);
    // The thickness is kept as text, while the material weight below is a number.
    EXPECT_EQ(rdc.shell_properties.at("W40C"), (ETABSShellProperty{"0.4", "H350"}));
    EXPECT_EQ(rdc.materials.at("STEEL").weight, 7833.414);

    ETABSModel midas = parse_quietly((kDir / "midasconv_EXAMPLE_1_ETABS_FILE.$et").string(), 0.0);
    EXPECT_EQ(midas.materials.at("M25").Emod, 2.5e7);
    EXPECT_EQ(midas.materials.at("ZERODENSITY").weight, 0.0);
    // One key can hold several loads, so the lists are added up; the size of the map would count
    // just the loaded object and storey pairs.
    std::size_t line_loads = 0;
    for (const auto& [key, list] : midas.line_loads) line_loads += list.size();
    EXPECT_EQ(line_loads, 253u);  // the UNIFF records; TRAPF ones carry no FVAL
}

}  // namespace
}  // namespace halvora::etabs::testing
