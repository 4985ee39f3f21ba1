#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture_grid.h"
#include "results/contour.h"
#include "results/interpolate.h"

namespace halvora::results {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ReferenceGrids : public testing::TestWithParam<const char*> {};

// The grid agrees with the established cubic interpolation point by point,
// not-a-number exactly where it has none.
TEST_P(ReferenceGrids, MatchTheEstablishedInterpolation) {
    ReferenceGrid ref = read_reference_grid(GetParam());
    Grid g = interpolate_grid(ref.x, ref.y, ref.v);
    ASSERT_EQ(g.z.size(), ref.z.size());
    double scale = 0;
    for (double v : ref.v) scale = std::max(scale, std::fabs(v));
    std::size_t defined = 0;
    for (std::size_t k = 0; k < ref.z.size(); ++k) {
        if (std::isnan(ref.z[k])) {
            EXPECT_TRUE(std::isnan(g.z[k])) << "grid point " << k << " should have no value, got " << g.z[k];
            continue;
        }
        ++defined;
        ASSERT_FALSE(std::isnan(g.z[k])) << "grid point " << k << " has no value";
        EXPECT_NEAR(g.z[k], ref.z[k], 1e-9 * std::max(1.0, scale)) << "grid point " << k;
    }
    EXPECT_GT(defined, 5000u);
}

TEST_P(ReferenceGrids, LevelsAsTheCommonPlottingStackPlacesThem) {
    ReferenceGrid ref = read_reference_grid(GetParam());
    double lo = INFINITY, hi = -INFINITY;
    for (double z : ref.z)
        if (!std::isnan(z)) lo = std::min(lo, z), hi = std::max(hi, z);
    EXPECT_EQ(contour_levels(lo, hi), ref.levels);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceGrids,
                         testing::Values("grid_piles.txt", "grid_raft.txt", "grid_concave.txt"));

TEST(ContourLevels, EdgeRanges) {
    struct Case {
        double lo, hi;
        std::vector<double> want;
    };
    const Case cases[] = {
        // A constant column still gets a band around its value.
        {5.0, 5.0, {4.99999999999995, 5.0, 5.000000000000051}},
        {0.0, 0.0, {-9.999999999999995e-15, 0.0, 9.999999999999995e-15}},
    };
    for (const auto& c : cases) EXPECT_EQ(contour_levels(c.lo, c.hi), c.want) << c.lo << ".." << c.hi;
    // Large offset against a small range.
    auto lev = contour_levels(1e6 + 1, 1e6 + 2);
    ASSERT_EQ(lev.size(), 21u);
    EXPECT_EQ(lev.front(), 1000001.0);
    EXPECT_DOUBLE_EQ(lev[1], 1000001.05);
    EXPECT_EQ(lev.back(), 1000002.0);
}

TEST(TickLabels, PlainDecimalsThatTellNeighboursApart) {
    struct Case {
        double lo, hi;
        int intervals;
        double room;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        // A settlement bar: the tenths stay in the labels, no multiplier apart.
        {-0.1047, -0.0853, 10, 0, {"-0.104", "-0.102", "-0.100", "-0.098", "-0.096", "-0.094", "-0.092", "-0.090", "-0.088", "-0.086"}},
        {0, 16, 6, 0, {"0", "5", "10", "15"}},
        {-1500, -930, 10, 0, {"-1500", "-1400", "-1300", "-1200", "-1100", "-1000"}},
        // Multiples of a step that has no exact binary form.
        {0.1, 0.3, 2, 0, {"0.1", "0.2", "0.3"}},
        // Around zero: never "-0".
        {-1e-5, 1e-5, 4, 0, {"-0.000010", "-0.000005", "0.000000", "0.000005", "0.000010"}},
        // A large offset keeps its digits.
        {1e6 + 1, 1e6 + 2, 5, 0, {"1000001.0", "1000001.2", "1000001.4", "1000001.6", "1000001.8", "1000002.0"}},
        // Wide labels along a short axis take fewer ticks.
        {100000, 100100, 10, 30, {"100000", "100050", "100100"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tick_labels(c.lo, c.hi, c.intervals, c.room), c.want) << c.lo << ".." << c.hi;
}

TEST(FillGaps, LinearBetweenPresentValuesNearestAtTheEnds) {
    struct Case {
        std::vector<double> in, want;
    };
    const Case cases[] = {
        {{1, kNaN, 3}, {1, 2, 3}},
        {{0, kNaN, kNaN, 3}, {0, 1, 2, 3}},
        {{kNaN, 2, kNaN}, {2, 2, 2}},
        {{4, 5}, {4, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_gaps(c.in), c.want);
    auto none = fill_gaps({kNaN, kNaN});
    EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[1]));
}

TEST(CloughTocher, RefusesPointsThatCarryNoTriangle) {
    EXPECT_THROW(CloughTocher({0, 1}, {0, 1}, {1, 2}), TriangulationError);
    EXPECT_THROW(CloughTocher({0, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 4}), TriangulationError);
    EXPECT_THROW(CloughTocher({5, 5, 5}, {0, 1, 2}, {1, 2, 3}), TriangulationError);
}

TEST(CloughTocher, ReproducesALinearFieldAndKnowsItsHull) {
    // A plane's gradients minimise the curvature, so the interpolant is the plane.
    std::vector<double> x = {0, 4, 0, 4, 2, 1}, y = {0, 0, 3, 3, 1, 2}, v;
    for (std::size_t k = 0; k < x.size(); ++k) v.push_back(2 * x[k] - 3 * y[k] + 1);
    CloughTocher ct(x, y, v);
    int hint = 0;
    EXPECT_NEAR(ct(1.5, 2.5, hint), 2 * 1.5 - 3 * 2.5 + 1, 1e-6);  // to the sweeps' tolerance
    EXPECT_NEAR(ct(4, 3, hint), 0, 1e-6);  // a corner of the hull
    EXPECT_TRUE(std::isnan(ct(4.001, 1, hint)));
}

}  // namespace
}  // namespace halvora::results
