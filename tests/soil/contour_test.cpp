#include <cmath>
#include <limits>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "soil/contour.h"
#include "soil/materials.h"
#include "soil/soil.h"

namespace {

using halvora::soil::rgb_to_color_number;
using halvora::soil::detail::soil_contour;

halvora::etabs::PlanBounds bounds(double xmin, double xmax, double ymin, double ymax) {
    halvora::etabs::PlanBounds b;
    b.xmin = xmin;
    b.xmax = xmax;
    b.ymin = ymin;
    b.ymax = ymax;
    return b;
}

struct ContourCase {
    const char* what;
    halvora::etabs::PlanBounds b;
    double x0, y0;
    std::int64_t xmin, ymin, xmax, ymax;
};

TEST(SoilContour, ScalesByThreeAboutTheCentreAndTruncatesTowardZero) {
    const ContourCase cases[] = {
        {"plain footprint", bounds(0.0, 20.0, 0.0, 10.0), 10.0, 5.0, -20, -10, 40, 20},
        // -14.6 and 23.75 truncate toward zero; 3 * (7.8 - 2.2) + 2.2 is just below 19.
        {"truncation", bounds(1.25, 12.5, -3.4, 7.8), 6.875, 2.2, -10, -14, 23, 18},
        {"one point", bounds(5.0, 5.0, 5.0, 5.0), 5.0, 5.0, 5, 5, 5, 5},
        // A model without points keeps the start values: minima above maxima, sent as they come.
        {"no points", bounds(1000000, 0, 1000000, 0), 500000.0, 500000.0, 2000000, 2000000, -1000000, -1000000},
        {"negative side", bounds(-7.9, -1.1, -0.5, 0.5), -4.5, 0.0, -14, -1, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = soil_contour(c.b);
        EXPECT_EQ(r.x0, c.x0);
        EXPECT_EQ(r.y0, c.y0);
        EXPECT_EQ(r.xmin, c.xmin);
        EXPECT_EQ(r.ymin, c.ymin);
        EXPECT_EQ(r.xmax, c.xmax);
        EXPECT_EQ(r.ymax, c.ymax);
    }
}

TEST(SoilContour, ValueThatCannotBeAWholeCornerIsAnErrorNamingIt) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        halvora::etabs::PlanBounds b;
        const char* corner;
    } cases[] = {
        {bounds(0.0, inf, 0.0, 1.0), "xmin"},  // the centre is infinite too
        {bounds(0.0, 1.0, nan, 1.0), "ymin"},
        {bounds(-4e18, 4e18, 0.0, 1.0), "xmin"},  // three times it leaves the whole-number range
        {bounds(0.0, 1.0, 0.0, 5e18), "ymax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corner);
        try {
            soil_contour(c.b);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("Soil contour: corner " + std::string(c.corner)));
        }
    }
}

TEST(ColourNumber, PacksWithoutMasking) {
    EXPECT_EQ(rgb_to_color_number(0, 0, 0), 0);
    EXPECT_EQ(rgb_to_color_number(255, 255, 255), 16777215);
    EXPECT_EQ(rgb_to_color_number(81, 242, 245), 5370613);
    EXPECT_EQ(rgb_to_color_number(0, 256, 0), 65536);
    EXPECT_EQ(rgb_to_color_number(1, 0, 0), 65536);
}

TEST(ColourNumber, PaletteStartsAndEndsWithItsListedColours) {
    const auto& colors = halvora::soil::detail::layer_colors();
    EXPECT_EQ(colors.front(), 5370613);
    EXPECT_EQ(colors[1], rgb_to_color_number(35, 197, 199));
    EXPECT_EQ(colors.back(), rgb_to_color_number(147, 197, 251));
}

}  // namespace
