// Which areas of create_walls_floors get interfaces: raft slabs at the base
// level, walls near the outline of the wall corners at that level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "fixture.h"

namespace structure_test {
namespace {

using halvora::structure::create_walls_floors;
using ::testing::HasSubstr;

struct V {
    double x, y, z;
};

// Each area gets corner points of its own, named after it.
void add_area(ModelBuilder& b, const std::string& key, const std::string& section, const std::vector<V>& corners,
              const std::string& type = "FLOOR", const std::string& nextElev = "0.0") {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        names.push_back(key + "#" + std::to_string(k));
        b.point(names.back(), corners[k].x, corners[k].y, corners[k].z);
    }
    b.area(key, names, type, nextElev).area_assign(key, section);
}

// A basement wall panel from (x0, y0) to (x1, y1): top at 0.0, foot at the base.
void add_wall(ModelBuilder& b, const std::string& key, double x0, double y0, double x1, double y1,
              double top = 0.0, const std::string& foot = "-3.0") {
    add_area(b, key, "Wall", {{x0, y0, top}, {x1, y1, top}, {x1, y1, top}, {x0, y0, top}}, "PANEL", foot);
}

struct Chosen {
    std::set<std::string> negative, positive;
    std::string printed;
    std::size_t plates = 0;
};

// The assignment keys whose surfaces got each kind of interface.
Chosen run(const ModelBuilder& b) {
    Session s;
    RecordingWindow w;
    PauseLog pauses;
    Chosen c;
    ::testing::internal::CaptureStdout();
    auto areas = create_walls_floors(b.m, w, pauses.pause());
    c.printed = ::testing::internal::GetCapturedStdout();
    std::map<std::string, std::string> key_of;
    for (const auto& [key, surface] : areas) key_of[surface.attr("Name").as_text()] = key;
    for (const auto& i : s.server().objects("NegativeInterface"))
        c.negative.insert(key_of.at(i.prop("Surface").as_object().name));
    for (const auto& i : s.server().objects("PositiveInterface"))
        c.positive.insert(key_of.at(i.prop("Surface").as_object().name));
    c.plates = s.server().plates().size();
    return c;
}

// A 10 x 10 basement whose bottom storey lies at -3.0: not the level -14.7.
ModelBuilder basement() {
    ModelBuilder b;
    b.plate_section("Raft", "C40", "1.0").plate_section("Wall", "C40", "0.3");
    const double base = -3.0;
    add_area(b, "F1_Base", "Raft", {{0, 0, base}, {10, 0, base}, {10, 10, base}, {0, 10, base}});
    add_area(b, "F2_Base", "Raft", {{0, 0, base + 5e-7}, {5, 0, base}, {5, 5, base}});  // within 1e-6
    add_area(b, "F3_Base", "Raft", {{0, 0, base + 0.001}, {5, 0, base}, {5, 5, base}});
    add_area(b, "f4_Base", "Raft", {{0, 0, base}, {5, 0, base}, {5, 5, base}});
    add_area(b, "F5_B1", "Raft", {{1, 1, base}, {5, 1, 0.0}, {5, 5, 0.0}});  // only vertex 0 counts
    add_area(b, "G6_Base", "Raft", {{0, 0, base}, {5, 0, base}, {5, 5, base}});
    add_wall(b, "W1_B1", 0, 0, 10, 0);
    add_wall(b, "W2_B1", 10, 0, 10, 10);
    add_wall(b, "W3_B1", 10, 10, 0, 10);
    add_wall(b, "W4_B1", 0, 10, 0, 0);
    add_wall(b, "W5_B1", 5, 0.4, 5, 3);     // interior, 0.4 inside the outline
    add_wall(b, "W6_B1", 5, 0.5, 5, 3);     // exactly 0.5: not a perimeter wall
    add_wall(b, "W7_B1", 5, 5, 7, 5);       // interior
    add_wall(b, "W8_S1", 0, 0, 10, 0, 3.0, "0.0");  // upper storey, above the outline
    add_wall(b, "W9_S1", 5, 10.3, 7, 10.3, 3.0, "0.0");  // outside, 0.3 away
    add_wall(b, "w10_B1", 0, 0, 10, 0);     // lower case: no wall
    return b;
}

TEST(Interfaces, RaftSlabsAndPerimeterWallsAtTheModelsBaseLevel) {
    const Chosen c = run(basement());
    EXPECT_EQ(c.negative, (std::set<std::string>{"F1_Base", "F2_Base", "F5_B1"}));
    EXPECT_EQ(c.positive, (std::set<std::string>{"W1_B1", "W2_B1", "W3_B1", "W4_B1", "W5_B1", "W8_S1", "W9_S1"}));
    EXPECT_EQ(c.plates, 16u);
    EXPECT_THAT(c.printed, ::testing::Not(HasSubstr("Note:")));
}

TEST(Interfaces, ThreeBaseCornersOffOneLineMakeATriangularOutline) {
    ModelBuilder b;
    b.plate_section("Wall", "C40", "0.3");
    add_wall(b, "W1_B1", 0, 0, 10, 0);
    add_wall(b, "W2_B1", 10, 0, 0, 10);
    add_wall(b, "W3_B1", 6, 0.3, 8, 1);  // near the long edge only
    add_wall(b, "W4_B1", 2, 2, 3, 3);    // inside, far from every edge
    EXPECT_EQ(run(b).positive, (std::set<std::string>{"W1_B1", "W2_B1", "W3_B1"}));
}

TEST(Interfaces, WallsOnOneLineGiveNoOutlineAndThePlatesAreStillMade) {
    for (bool with_walls : {true, false}) {
        ModelBuilder b;
        b.plate_section("Raft", "C40", "1.0").plate_section("Wall", "C40", "0.3");
        add_area(b, "F1_Base", "Raft", {{0, 0, -3.0}, {10, 0, -3.0}, {10, 10, -3.0}});
        if (with_walls) {
            add_wall(b, "W1_B1", 0, 0, 10, 0);
            add_wall(b, "W2_B1", 10, 0, 20, 0);  // its corner repeats W1's
        }
        const Chosen c = run(b);
        SCOPED_TRACE(with_walls);
        EXPECT_EQ(c.negative, (std::set<std::string>{"F1_Base"}));
        EXPECT_TRUE(c.positive.empty());
        EXPECT_THAT(c.printed, HasSubstr("Note: fewer than three wall corners off one line lie at the base level "
                                         "-3.0; no wall gets a positive interface\n"));
        EXPECT_EQ(c.plates, with_walls ? 3u : 1u);
    }
    // Without points there is no base level to name.
    const Chosen empty = run(ModelBuilder{});
    EXPECT_THAT(empty.printed, HasSubstr("Note: the model has no points; no wall gets a positive interface\n"));
}

}  // namespace
}  // namespace structure_test
