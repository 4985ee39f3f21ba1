// create_beam_loads and create_floor_loads against the stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"

namespace structure_test {
namespace {

using halvora::structure::AreasDrawn;
using halvora::structure::LinesDrawn;
using TV = halvora::tervano::Value;
using ::testing::ElementsAre;
using halvora::tervano::g_i;

LinesDrawn draw_lines(const std::vector<std::string>& keys) {
    LinesDrawn out;
    double x = 0;
    for (const auto& k : keys) {
        out.insert_or_assign(k, g_i.call("line", {TV::point(x, 0, 0), TV::point(x, 1, 0)}));
        x += 1;
    }
    return out;
}

AreasDrawn draw_areas(const std::vector<std::string>& keys) {
    AreasDrawn out;
    for (const auto& k : keys)
        out.insert_or_assign(k, g_i.call("surface", {TV::point(0, 0, 0), TV::point(1, 0, 0), TV::point(1, 1, 0)}));
    return out;
}

template <class F>
Captured<bool> run(Session& s, F body) {
    return captured(s, [&] {
        body();
        return true;
    });
}

TEST(Loads, NamesValuesAndCalls) {
    ModelBuilder b;
    b.line_load("B1.5_Story 2", 10, "Live_").line_load("B-2_Story 1", -2.5, "Dead_Live_").line_load("B3_S", 0, "");
    b.surface_load("F1.5_Story 2", 4.5, "Live_");
    Session s;
    const LinesDrawn lines = draw_lines({"B1.5_Story 2", "B-2_Story 1", "B3_S"});
    const AreasDrawn areas = draw_areas({"F1.5_Story 2"});
    RecordingWindow w;
    PauseLog pauses;
    auto r = run(s, [&] {
        halvora::structure::create_beam_loads(b.m, lines, w, pauses.pause());
        halvora::structure::create_floor_loads(b.m, areas, w, pauses.pause());
    });
    EXPECT_THAT(r.commands, ElementsAre("g_i.lineload(Line_1, \"qz_start\", -10.0)",
                                        "LineLoad_1.rename(\"B1.5_Story__2_Live_\")",
                                        "g_i.lineload(Line_2, \"qz_start\", 2.5)",  // upward
                                        "LineLoad_2.rename(\"Bd2_Story__1_Dead_Live_\")",
                                        "g_i.lineload(Line_3, \"qz_start\", -0.0)",
                                        "LineLoad_3.rename(\"B3_S_\")",
                                        "g_i.surfload(Polygon_1, \"sigz\", -4.5)",
                                        "SurfaceLoad_1.rename(\"F1p5_Story__2_Live_\")"));
    EXPECT_EQ(r.printed, "Creating beam/line loads...\nCreating floor loads...\n");
    EXPECT_EQ(w.posts(), (Posts{{"Importing Beam/Line loads to TERVANO...", 0},
                                {"Importing Beam/Line loads to TERVANO...", 0},
                                {"Importing Beam/Line loads to TERVANO...", 33},
                                {"Importing Beam/Line loads to TERVANO...", 66},
                                {"Importing Beam/Line loads to TERVANO...is Done!", 100},
                                {"Importing floor loads to TERVANO...", 0},
                                {"Importing floor loads to TERVANO...", 0},
                                {"Importing floor loads to TERVANO...is Done!", 100}}));
    EXPECT_EQ(pauses.pauses.size(), 2u);
    EXPECT_EQ(s.server().objects("LineLoad")[1].prop("Line").as_object().name, "Line_2");
}

TEST(Loads, AnEmptyMapPostsTheEndsAndPauses) {
    Session s;
    RecordingWindow w;
    PauseLog pauses;
    auto r = run(s, [&] { halvora::structure::create_floor_loads(conv::TervanoModel{}, {}, w, pauses.pause()); });
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(w.posts(), (Posts{{"Importing floor loads to TERVANO...", 0},
                                {"Importing floor loads to TERVANO...is Done!", 100}}));
    EXPECT_EQ(pauses.pauses, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
}

TEST(Loads, TheThirtiethOfAHundredPosts28) {
    ModelBuilder b;
    std::vector<std::string> keys;
    for (int k = 0; k < 100; ++k) {
        keys.push_back("B" + std::to_string(k) + "_S");
        b.line_load(keys.back(), 1, "Dead_");
    }
    Session s;
    const LinesDrawn lines = draw_lines(keys);
    RecordingWindow w;
    PauseLog pauses;
    run(s, [&] { halvora::structure::create_beam_loads(b.m, lines, w, pauses.pause()); });
    const Posts posts = w.posts();
    ASSERT_EQ(posts.size(), 102u);
    EXPECT_EQ(posts[30].second, 28);  // after the 0 before the loop
    EXPECT_EQ(posts[101].second, 100);
}

TEST(Loads, LocationsThatWereNotDrawnAreReportedAndSkipped) {
    ModelBuilder b;
    for (int k = 0; k < 10; ++k) b.line_load("B" + std::to_string(k) + "_S", 1, "Dead_");
    b.surface_load("F1_S", 1, "Dead_").surface_load("F2_S", 1, "Dead_");
    Session s;
    // B7 was not drawn; B8 and B9 hold fewer than three objects.
    LinesDrawn lines = draw_lines({"B0_S", "B1_S", "B2_S", "B3_S", "B4_S", "B5_S", "B6_S"});
    lines.insert_or_assign("B8_S", TV(std::vector<TV>{}));
    lines.insert_or_assign("B9_S", TV(std::vector<TV>{lines.at("B0_S")[0], lines.at("B0_S")[1]}));
    const AreasDrawn areas = draw_areas({"F2_S"});
    RecordingWindow w;
    PauseLog pauses;
    auto r = run(s, [&] {
        halvora::structure::create_beam_loads(b.m, lines, w, pauses.pause());
        halvora::structure::create_floor_loads(b.m, areas, w, pauses.pause());
    });
    EXPECT_EQ(r.printed,
              "Creating beam/line loads...\n"
              "Line load error :  'B7_S'\n"
              "Line load error :  List index 2 out of range for 0 items\n"
              "Line load error :  List index 2 out of range for 2 items\n"
              "Creating floor loads...\n"
              "Floor load error :  'F1_S'\n");
    const Posts line_posts = w.posts_of("Importing Beam/Line loads to TERVANO...");
    ASSERT_EQ(line_posts.size(), 9u);
    EXPECT_EQ(line_posts[7].second, 60);
    EXPECT_EQ(s.server().objects("LineLoad").size(), 7u);
    EXPECT_EQ(s.server().objects("SurfaceLoad").size(), 1u);
}

}  // namespace
}  // namespace structure_test
