/*
 * Reads the four bounds by index and hands out the first extent of a list by reference, which
 * holds only while the list keeps that element in place.
 */
#include "etabs/plan_bounds.h"

#include <stdexcept>

namespace halvora::etabs {

double PlanBounds::operator[](std::size_t i) const {
    switch (i) {
        case 0: return xmin;
        case 1: return xmax;
        case 2: return ymin;
        case 3: return ymax;
    }
    throw std::out_of_range("PlanBounds index " + std::to_string(i));
}

const PlanBounds& plan_bounds(const std::vector<PlanBounds>& bounds, const std::string& missing) {
    if (bounds.empty()) throw std::runtime_error(missing);
    return bounds.front();
}

}  // namespace halvora::etabs
