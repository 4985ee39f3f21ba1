// Soil model and pile builder: the first tasks that build in the TERVANO Input
// project. They use the module-level Input handle tervano::g_i at each call.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/conversion.h"

namespace halvora {
class Window;
}

namespace halvora::soil {

struct PilecapCorner {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const PilecapCorner&, const PilecapCorner&) = default;
};

// The building's plan rectangle at the base level, counter-clockwise from
// (xmin, ymin) seen from above.
using PilecapBoundary = std::array<PilecapCorner, 4>;

// Title, units, soil contour (the footprint scaled by 3 about its centre), one
// borehole at the centre, one soil layer per layer row with its levels and
// soil material; leaves Input in Structures mode. Reads element 0 of
// tervano_model.bounds and the layer table. Throws std::runtime_error naming
// the layer, column and value for a cell it cannot use, and passes on every
// failure of the scripting server; what was already created stays.
void initiate_tervano_model(const conversion::TervanoModel& tervano_model,
                            const conversion::SoilData& soil_data, Window& window);

// One embedded-beam pile per pile row, heads at Zdepth, all with the material
// "Piles" made from the first row; returns the pile-cap outline at Zdepth.
// Switches no mode: relies on the Structures mode the soil task leaves.
PilecapBoundary create_raft_pile(const conversion::TervanoModel& tervano_model,
                                 const conversion::SoilData& soil_data, double Zdepth, Window& window);

// (r << 16) + (g << 8) + b, unchecked: a component outside 0..255 runs into
// its neighbour's byte.
std::int64_t rgb_to_color_number(std::int64_t r, std::int64_t g, std::int64_t b);

}  // namespace halvora::soil
