// The plan extent of a building model's points, and the check that a model
// carries one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace halvora::etabs {

// Plan extent of the points. A bound no point has reached still holds its
// whole-number start value (is_start true) and is written without a decimal
// point; the index order is xmin, xmax, ymin, ymax.
struct PlanBounds {
    double xmin = 1000000;
    double xmax = 0;
    double ymin = 1000000;
    double ymax = 0;
    std::array<bool, 4> is_start{true, true, true, true};

    double operator[](std::size_t i) const;
    friend bool operator==(const PlanBounds&, const PlanBounds&) = default;
};

// The one extent of a bounds list (ETABSModel::bounds, the FE model's bounds).
// Throws std::runtime_error with `missing` when the list holds none.
const PlanBounds& plan_bounds(const std::vector<PlanBounds>& bounds, const std::string& missing);

}  // namespace halvora::etabs
