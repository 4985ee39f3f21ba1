// The pile task: pile geometry, the one material, the outline and the cells
// that stop it.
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
using halvora::soil::PilecapBoundary;
using testing::ElementsAre;
using testing::HasSubstr;

// Piles go into Structures mode, where the soil task leaves the project.
void enter_structures() { halvora::tervano::g_i.call("gotostructures"); }

// Only the levels are kept, as plan positions play no part in the test that uses this.
struct Ends {
    double head_z, tip_z;
};

// Head and tip levels of every line, in creation order.
std::vector<Ends> line_ends(const halvora::standin::StandIn& server) {
    std::vector<Ends> out;
    for (const auto& line : server.lines()) {
        // A line does not hold coordinates, it refers to two point objects. Each is looked up by
        // name to reach its z. First is the head and Second the tip, in the order the line call
        // received them.
        const auto first = server.object_named(line.prop("First").as_object().name);
        const auto second = server.object_named(line.prop("Second").as_object().name);
        out.push_back({first->number("z"), second->number("z")});
    }
    return out;
}

// The head always lies at Zdepth, and z1 and z2 only give the length, with their signs dropped:
// tip = Zdepth - (|z2| - |z1|). With Zdepth -14.7, z1 = 2 and z2 = 20 the length is 18 and the tip
// -32.7. When |z1| is the larger the length turns negative and the tip lies above the head: -10 -
// (5 - 20) = 5.
TEST(Piles, TipLiesTheLengthBelowTheHeadWhateverTheSigns) {
    const struct {
        const char* what;
        double Zdepth;
        CellValue z1, z2;
        double tip;
    } cases[] = {
        {"head at 0, tip at 20", -14.7, 0, 20, -34.7},
        {"both negative", -14.7, -1.5, -21.5, -34.7},
        {"head below the cap", -14.7, 2, 20, -32.7},
        {"signs do not count", -14.7, -2, -20.0, -32.7},
        // A positive base level used to double the length; the tip is still 20 below the head.
        {"positive base level", 3.0, 0, 20, -17.0},
        {"zero base level", 0.0, 0, 20, -20.0},
        {"tip above head", -10.0, 20, 5, 5.0},
        {"zero length", -10.0, 5, -5, -10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        enter_structures();
        auto piles = pile_table({pile("P1", 1, 2, c.z1, c.z2)});
        auto layers = layer_table({});
        RecordingWindow window;
        create_raft_pile(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, c.Zdepth, window);
        const auto ends = line_ends(session.server());
        ASSERT_EQ(ends.size(), 1u);
        // The head level is passed on unchanged, so it is compared exactly. The tip comes out of a
        // calculation and is allowed the rounding tolerance of EXPECT_DOUBLE_EQ.
        EXPECT_EQ(ends[0].head_z, c.Zdepth);
        EXPECT_DOUBLE_EQ(ends[0].tip_z, c.tip);
    }
}

// The second row differs in diameter, stiffness, weight and capacity, and none of that may reach
// the project. Only geometry and name are taken from each row.
TEST(Piles, EveryPileCarriesTheOneMaterialMadeFromTheFirstRow) {
    Session session;
    enter_structures();
    auto first = pile("A-1", 0, 0, 0, 18);
    auto second = pile("A-2", 3, 0, 0, 24);
    second.D = 1.2;
    second.Emod = 1;
    second.gamma = 99;
    second.Fmax = 0;
    second.x2 = 3.5;  // raked
    auto piles = pile_table({first, second, pile("A-3", 6, 0, 0, 12)});
    auto layers = layer_table({});
    RecordingWindow window;
    create_raft_pile(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, -14.7, window);

    auto& server = session.server();
    const auto mats = server.embedded_beam_materials();
    // The material is created once, while the first pile is handled, and then reused. A second
    // embeddedbeammat call would show up as a second entry here.
    ASSERT_EQ(mats.size(), 1u);
    EXPECT_EQ(mats[0].name, "Piles");
    EXPECT_EQ(mats[0].prop("MaterialType").as_text(), "Elastic");
    EXPECT_EQ(mats[0].number("Diameter"), 0.8);
    EXPECT_EQ(mats[0].number("E"), 30000000);
    EXPECT_EQ(mats[0].number("Gamma"), 25);
    EXPECT_EQ(mats[0].number("FMax"), 1500);
    EXPECT_EQ(mats[0].prop("AxialSkinResistance").as_text(), "Layer dependent");

    const auto beams = server.embedded_beams();
    ASSERT_EQ(beams.size(), 3u);
    std::vector<std::string> names;
    for (const auto& b : beams) {
        names.push_back(b.name);
        // Compares object ids, so each beam must refer to this very material and not to one that
        // merely has equal values.
        EXPECT_EQ(b.prop("Material").as_object().id, mats[0].id);
    }
    EXPECT_THAT(names, ElementsAre("A-1", "A-2", "A-3"));
    // Index 1 is the second pile's line. Its head stays at x = 3 while the tip takes x2, which
    // makes the pile slant.
    const auto tip = server.object_named(server.lines()[1].prop("Second").as_object().name);
    EXPECT_EQ(tip->number("x"), 3.5);
}

TEST(Piles, NoPileRowsMakeNoCallAndNeedNoConnection) {
    // Replaces the global with one that has no connection, on which any call throws. The test can
    // therefore only pass if the task makes no call at all.
    halvora::tervano::g_i = halvora::tervano::TervanoGlobal();
    auto piles = pile_table({});
    auto layers = layer_table({});
    RecordingWindow window;
    const PilecapBoundary cap = create_raft_pile(model_with_bounds(0.0, 30.0, 0.0, 20.0), {&layers, &piles}, -14.7,
                                                 window);
    // The corners start at the lower bounds of x and y, run along x first and then go round:
    // (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax).
    const PilecapBoundary expected = {{{0.0, 0.0, -14.7}, {30.0, 0.0, -14.7}, {30.0, 20.0, -14.7}, {0.0, 20.0, -14.7}}};
    EXPECT_EQ(cap, expected);
    // Unlike the soil task, which closes with 100, the pile task posts 0 with both of its
    // messages.
    EXPECT_THAT(window.posts(), ElementsAre(std::pair<std::string, int>{"Create the piles under the raft...", 0},
                                            std::pair<std::string, int>{"Create the piles under the raft...Done!", 0}));
}

TEST(Piles, OutlineTakesTheBoundsUnchangedAtTheBaseLevelItself) {
    auto piles = pile_table({});
    auto layers = layer_table({});
    RecordingWindow window;
    // Start values of a model without points come through as they are, unordered.
    const PilecapBoundary cap =
        create_raft_pile(model_with_bounds(1000000, 0, 1000000, 0), {&layers, &piles}, 2.5, window);
    // Here the lower bound is 1000000 and the upper one 0, so the usual corner order starts at the
    // large values. Sorting or swapping the bounds inside the task would change this result.
    const PilecapBoundary expected = {
        {{1000000, 1000000, 2.5}, {0, 1000000, 2.5}, {0, 0, 2.5}, {1000000, 0, 2.5}}};
    EXPECT_EQ(cap, expected);
}

// The outline is built last, so a model without plan bounds fails only after
// every pile exists.
TEST(Piles, MissingBoundsFailAfterThePiles) {
    Session session;
    enter_structures();
    auto piles = pile_table({pile("C1", 0, 0, 0, 20), pile("C2", 3, 0, 0, 20)});
    auto layers = layer_table({});
    RecordingWindow window;
    // A default-built TervanoModel has no plan bounds. The piles do not need them, since their
    // positions come from the pile rows.
    EXPECT_THROW(create_raft_pile(halvora::conversion::TervanoModel{}, {&layers, &piles}, -14.7, window),
                 std::runtime_error);
    EXPECT_EQ(session.server().embedded_beams().size(), 2u);
    EXPECT_EQ(session.server().embedded_beam_materials().size(), 1u);
    // The start message alone: the closing one is not posted when the outline fails.
    EXPECT_EQ(window.posts().size(), 1u);
}

// Both levels are turned into numbers before the pile's line is drawn, so a bad pile leaves no
// line behind. An empty cell and a truth value are refused, not read as 0.
TEST(Piles, LevelThatIsNoNumberStopsTheTaskBeforeThatPile) {
    const struct {
        const char* column;
        CellValue value;
        const char* says;
    } cases[] = {
        {"z1", "top", R"(column "z1" holds the text "top", where a number is needed)"},
        {"z2", CellValue(), R"(column "z2" holds no value, where a number is needed)"},
        {"z2", false, R"(column "z2" holds the truth value FALSE, where a number is needed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Session session;
        enter_structures();
        auto bad = pile("B2", 3, 0, 0, 20);
        (std::string(c.column) == "z1" ? bad.z1 : bad.z2) = c.value;
        auto piles = pile_table({pile("B1", 0, 0, 0, 20), bad, pile("B3", 6, 0, 0, 20)});
        auto layers = layer_table({});
        RecordingWindow window;
        try {
            create_raft_pile(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, -14.7, window);
            // Reached only if nothing was thrown. Without it a run that accepts the bad cell would
            // skip the catch block and its checks.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(R"(pile "B2" (pile 2 of 3): )"));
            EXPECT_THAT(e.what(), HasSubstr(c.says));
        }
        // B1 is complete, B2 has nothing and B3 was never started.
        EXPECT_EQ(session.server().lines().size(), 1u);
        EXPECT_EQ(session.server().embedded_beams().size(), 1u);
        EXPECT_EQ(window.posts().size(), 1u);
    }
}

// A pile list shorter than x1 fails at the first pile it lacks, where that
// pile reads it: the name only after its line and embedded beam exist.
TEST(Piles, ListShorterThanX1FailsWhereThePileReadsIt) {
    // x1 sets the number of piles, and the other columns are read as they are needed. Coordinates
    // and levels are read before the line, so one object remains from the first pile. The name is
    // read afterwards, so the second pile's line and beam are already there: two of each.
    const struct {
        const char* column;
        std::size_t lines;
    } cases[] = {{"z2", 1}, {"y2", 1}, {"name", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        Session session;
        enter_structures();
        auto piles = pile_table({pile("B1", 0, 0, 0, 20), pile("B2", 3, 0, 0, 20)});
        piles.at(c.column).pop_back();
        auto layers = layer_table({});
        RecordingWindow window;
        try {
            create_raft_pile(model_with_bounds(0, 10, 0, 10), {&layers, &piles}, -14.7, window);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The pile's own name is left out of the expected text, because in the last case the
            // name is the very entry that is missing.
            EXPECT_THAT(e.what(), HasSubstr("(pile 2 of 2): column \"" + std::string(c.column) + "\" has no entry"));
        }
        EXPECT_EQ(session.server().lines().size(), c.lines);
        EXPECT_EQ(session.server().embedded_beams().size(), c.lines);
    }
}

}  // namespace
