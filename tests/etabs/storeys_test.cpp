/*
 * Checks the storey levels worked out by a parse, and the frame around all passes: printed
 * messages, progress events, errors and text decoding. The file lists storeys from the top down,
 * while the model holds them from the bottom up, each level being the one below plus the storey's
 * height, starting at the base level that the caller passes. parse_text does the work for most
 * tests. Those that look at the window after a failure call parse_etabs_file themselves, since
 * parse_text hands back no window when it throws.
 */
#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

const char* kFourStoreys =
    "$ STORIES - IN SEQUENCE FROM TOP\n"
    "  STORY \"S3\"  HEIGHT 3\n"
    "  STORY \"S2\"  HEIGHT 3.5\n"
    "  STORY \"S1\"  HEIGHT 4 MASTERSTORY \"Yes\"\n"
    "  STORY \"Base\"  ELEV 0\n";

TEST(Storeys, BottomFirstWithLevelsFromTheBase) {
    auto p = parse_text(kFourStoreys, -2.5);
    EXPECT_EQ(keys(p.model.stories), (std::vector<std::string>{"Base", "S1", "S2", "S3"}));
    // The values are height, own level and the level below. From -2.5 the levels run -2.5 + 4 =
    // 1.5, then + 3.5 = 5, then + 3 = 8. The bottom storey has the base for both levels.
    EXPECT_EQ(p.model.stories.at("Base"), (ETABSStorey{0.0, -2.5, -2.5}));
    EXPECT_EQ(p.model.stories.at("S1"), (ETABSStorey{4.0, 1.5, -2.5}));
    EXPECT_EQ(p.model.stories.at("S2"), (ETABSStorey{3.5, 5.0, 1.5}));
    EXPECT_EQ(p.model.stories.at("S3"), (ETABSStorey{3.0, 8.0, 5.0}));
}

TEST(Storeys, BottomNumberNeverCountsAndElevAboveIsAHeight) {
    auto p = parse_text("STORY \"T\" ELEV 12\nSTORY \"S1\" HEIGHT 4\nSTORY \"B\" ELEV -3\n", 0.0);
    // The bottom record's -3 is stored as its height but does not shift the level, which is the
    // given base. The 12 after ELEV on the top record is added like a height: 4 + 12 = 16.
    EXPECT_EQ(p.model.stories.at("B"), (ETABSStorey{-3.0, 0.0, 0.0}));
    EXPECT_EQ(p.model.stories.at("S1").elevation, 4.0);
    EXPECT_EQ(p.model.stories.at("T").elevation, 16.0);
}

TEST(Storeys, SingleRecordSitsAtTheBase) {
    auto p = parse_text("STORY \"Only\" HEIGHT 7\n", 1.25);
    EXPECT_EQ(p.model.stories.at("Only"), (ETABSStorey{7.0, 1.25, 1.25}));
}

TEST(Storeys, ExponentNumbersAreReadWhole) {
    auto p = parse_text("STORY \"S1\" HEIGHT 3.5E-01\nSTORY \"S0\" HEIGHT 2e+1\nSTORY \"B\" ELEV 0\n");
    EXPECT_EQ(p.model.stories.at("S0").height, 20.0);
    // The sum 20 + 0.35 is rounded in binary, so this comparison allows a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(p.model.stories.at("S1").elevation, 20.35);
}

TEST(Storeys, UnreadableNumbersWarnOncePerConversion) {
    // Above the bottom a number is converted in both walks; the bottom's once.
    auto p = parse_text("STORY \"S2\" HEIGHT 1.2.3\nSTORY \"S1\" HEIGHT -\nSTORY \"B\" ELEV 1.2.3\n", 0.0);
    // S2 is converted twice and warns twice, B warns once, and the lone "-" of S1 becomes 0
    // without a warning: three in all.
    EXPECT_EQ(warnings(p.printed).size(), 3u);
    EXPECT_EQ(p.model.stories.at("S1"), (ETABSStorey{0.0, 0.0, 0.0}));
    EXPECT_EQ(p.model.stories.at("S2"), (ETABSStorey{0.0, 0.0, 0.0}));
    EXPECT_EQ(p.model.stories.at("B").height, 0.0);
}

TEST(Storeys, RepeatedNameKeepsTheLowerPlaceAndTheUpperValues) {
    auto p = parse_text("STORY \"A\" HEIGHT 2\nSTORY \"S1\" HEIGHT 3\nSTORY \"A\" HEIGHT 5\nSTORY \"B\" ELEV 0\n");
    EXPECT_EQ(keys(p.model.stories), (std::vector<std::string>{"B", "A", "S1"}));
    // From the bottom, B is at 0, the lower A at 5 and S1 at 8. The upper A then overwrites the
    // entry with height 2 and level 8 + 2 = 10, while the key stays in second place.
    EXPECT_EQ(p.model.stories.at("A"), (ETABSStorey{2.0, 10.0, 8.0}));
}

TEST(Storeys, NamesAsWrittenAndLowerCaseKeywordIgnored) {
    auto p = parse_text("STORY \"Level 2 top\" HEIGHT 3\nstory \"x\" HEIGHT 3\nSTORY\n\"B\"\nELEV 0\n");
    // The keyword must be in capitals, but a record may spread over several lines, as the one for
    // B does.
    EXPECT_EQ(keys(p.model.stories), (std::vector<std::string>{"B", "Level 2 top"}));
}

TEST(Frame, PrintsPassMessagesAndPostsTwoProgressEvents) {
    auto p = parse_text("");
    EXPECT_TRUE(p.model.stories.empty());
    const std::vector<std::string> expected = {
        "Reading the storey heights...",
        "Reading the frame sections...",
        "Reading the slab/floor/wall properties...",
        "Reading the points (x,y)...",
        "Model boundary =  1000000 0 1000000 0",
        "Reading the Lines...",
        "Reading the Areas of floors and walls...",
        "Reading the assigned areas...",
        "Reading the assigned lines for Beams...",
        "Reading the Line loads...",
        "Reading the area loads...",
    };
    // The whole list is compared, so a new, reworded or reordered message in a pass has to be
    // matched here. The boundary line shows the start values because no point was read.
    EXPECT_EQ(p.printed, expected);
    ASSERT_EQ(p.window.events().size(), 2u);
    EXPECT_EQ(p.window.events()[0].first, "-PROGRESS-");
    EXPECT_EQ(p.window.events()[0].second.text, "Reading of ETABS file...");
    EXPECT_EQ(p.window.events()[0].second.value, 0);
    EXPECT_EQ(p.window.events()[1].second.text, "Reading of ETABS file...Done!");
    EXPECT_EQ(p.window.events()[1].second.value, 100);
}

TEST(Frame, MissingFileNamesThePathAndPostsNothing) {
    RecordingWindow window;
    ETABSModel model;
    const std::string path = "/nonexistent/dir/model.e2k";
    try {
        model.parse_etabs_file(path, 0.0, window);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // The file is opened before the first progress post, so a missing file leaves the window
    // untouched.
    EXPECT_TRUE(window.events().empty());
}

TEST(Frame, FailedPassNamesFileAndLineAndSkipsTheDonePost) {
    TempFile file("STORY \"B\" ELEV 0\n\nLINE \"B1\" BEAM \"1\"\n");
    RecordingWindow window;
    ETABSModel model;
    ::testing::internal::CaptureStdout();
    try {
        // The capture has to be ended on both ways out, and before FAIL() leaves the function:
        // gtest allows one stdout capture at a time, and the next test to start one would abort.
        model.parse_etabs_file(file.path(), 0.0, window);
        ::testing::internal::GetCapturedStdout();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        ::testing::internal::GetCapturedStdout();
        std::string what = e.what();
        EXPECT_NE(what.find(file.path()), std::string::npos) << what;
        EXPECT_NE(what.find("line 3"), std::string::npos) << what;
    }
    // The post with value 0 went out before the pass failed; the one with 100 must not follow.
    ASSERT_EQ(window.events().size(), 1u);
    EXPECT_EQ(window.events()[0].second.value, 0);
}

TEST(Frame, DecodesWindows1252AndLineEnds) {
    // 0xA0 and 0xE9 are not UTF-8 here; \r\n and a lone \r are line ends.
    auto p = parse_text("$ saved 9:28 p.\xA0m.\r\nSTORY \"Caf\xE9\" HEIGHT 3\rSTORY \"B\" ELEV 0\r\n");
    // The byte E9 comes out as the UTF-8 pair C3 A9. The lone \r must end a line, or the record
    // for B would not start one.
    EXPECT_EQ(keys(p.model.stories), (std::vector<std::string>{"B", "Caf\xC3\xA9"}));
}

TEST(Model, SameFileGivesEqualIndependentModels) {
    const std::string text = std::string(kFourStoreys) + "POINT \"1\" 1 2\nLINE \"B1\" BEAM \"1\" \"1\" 0\n";
    auto a = parse_text(text);
    auto b = parse_text(text);
    // The two parses read different temporary files, so equality must not depend on the path.
    EXPECT_TRUE(a.model == b.model);
    // Changing one model must not show in the other, which rules out shared storeys.
    b.model.stories.at("S1").height = 99;
    EXPECT_EQ(a.model.stories.at("S1").height, 4.0);
}

}  // namespace
}  // namespace halvora::etabs::testing
