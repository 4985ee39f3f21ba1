/*
 * Pins the arithmetic behind the result tables with small hand-checked inputs: the extreme of a
 * list of values, the depth of a node, the average stiffness and the progress percentage. The
 * functions are called directly, with no server or workbook.
 */
#include <gtest/gtest.h>

#include "results/table_rules.h"

namespace halvora::results {
namespace {

TEST(PileExtremes, FirstNodeOfLargestMagnitudeWithItsSign) {
    struct Case {
        std::vector<double> values;
        std::size_t index;
        double value;
    };
    const Case cases[] = {
        {{-8, 3, 5}, 0, -8},
        {{1, -6, 2, 6}, 1, -6},  // a tie goes to the node that comes first
        {{0, 0, 0}, 0, 0},
        {{2.5}, 0, 2.5},
    };
    for (const auto& c : cases) {
        Extreme e = extreme_of(c.values);
        EXPECT_EQ(e.index, c.index);
        EXPECT_EQ(e.value, c.value);
    }
    EXPECT_THROW(extreme_of({}), std::runtime_error);
}

TEST(PileExtremes, DepthsAreNeverNegative) {
    // Depth is the distance from the first node: |-7 - (-3)| = 4, the same when the nodes run
    // upwards.
    EXPECT_EQ(depth_of({-3, -5, -7}, 2), 4);
    EXPECT_EQ(depth_of({-7, -5, -3}, 2), 4);
    EXPECT_EQ(depth_of({-3, -5}, 0), 0);
    EXPECT_THROW(depth_of({-3, -5}, 2), std::runtime_error);
}

TEST(PileExtremes, KzKeepsTheSignOfTheForces) {
    // The forces sum to -12 and the settlements to -0.4; dividing by the magnitude 0.4 gives -30.
    EXPECT_EQ(kz_avg({-2, -4, -6}, {-0.1, -0.1, -0.2}), -30.0);
    EXPECT_EQ(kz_avg({-12}, {0.4}), -30.0);
    EXPECT_EQ(kz_avg({-12}, {0.1, -0.1}), std::nullopt);  // no settlement: no stiffness
}

TEST(Progress, MultipliedFirstThenTruncated) {
    auto run = [](std::size_t n) {
        std::vector<int> out;
        for (std::size_t k = 1; k <= n; ++k) out.push_back(progress_of(k, n));
        return out;
    };
    EXPECT_EQ(run(3), (std::vector<int>{33, 66, 100}));
    // For k = 2 of 7, 200 / 7 truncates to 28.
    EXPECT_EQ(run(7), (std::vector<int>{14, 28, 42, 57, 71, 85, 100}));
    auto raft = run(81);
    EXPECT_EQ((std::vector<int>{raft[0], raft[1], raft[39], raft[79], raft[80]}), (std::vector<int>{1, 2, 49, 98, 100}));
}

}  // namespace
}  // namespace halvora::results
