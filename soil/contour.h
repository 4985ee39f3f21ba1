// The soil contour: the building footprint scaled about its centre.
#pragma once

#include <cstdint>

#include "etabs/etabs.h"

namespace halvora::soil::detail {

struct SoilContour {
    double x0 = 0.0;  // footprint centre, also the borehole position
    double y0 = 0.0;
    std::int64_t xmin = 0;
    std::int64_t xmax = 0;
    std::int64_t ymin = 0;
    std::int64_t ymax = 0;
};

// Each corner is factor * (b - centre) + centre, truncated toward zero; no
// ordering of the minima and maxima. A corner that is not finite or does not
// fit a whole number is an error naming it.
SoilContour soil_contour(const etabs::PlanBounds& bounds, double factor = 3.0);

}  // namespace halvora::soil::detail
