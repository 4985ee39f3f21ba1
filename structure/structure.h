// Superstructure and load builder: beams and columns, walls and floors with
// their plates and interfaces, and the line and surface loads, built into the
// open TERVANO Input project through tervano::g_i in Structures mode.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "ordered/ordered_map.h"
#include "tervano/tervano.h"

namespace halvora {
class Window;
}

namespace halvora::structure {

// Assignment key -> what `line` returned for it: [start point, end point, line].
using LinesDrawn = OrderedMap<std::string, tervano::Value>;
// Assignment key -> the TERVANO surface (not the plate) drawn for the area.
using AreasDrawn = OrderedMap<std::string, tervano::Value>;

// The tasks end with a one-second pause; tests and benchmarks pass their own.
using Pause = std::function<void(std::chrono::milliseconds)>;
void sleep_pause(std::chrono::milliseconds duration);

// " " -> "__", then "-" -> "d", then "." -> "p".
std::string sanitize_object_name(std::string_view name);

// Lines for the BEAM and COLUMN assigns, one beam material and one beam call
// per beam type (section + "_" + material), then the beams' names. Throws on
// a missing point, a number that is not one, or a refused call; what was
// created stays.
LinesDrawn create_beams(const conversion::TervanoModel& tervano_model, Window& window,
                        const Pause& pause = sleep_pause);

// One surface per drawn area, grouped by slab type; negative interfaces under
// the raft slabs and positive ones along the perimeter walls at the model's
// base level; one plate call over all surfaces, materials and names.
AreasDrawn create_walls_floors(const conversion::TervanoModel& tervano_model, Window& window,
                               const Pause& pause = sleep_pause);

// One load per factored line load on its drawn line (value negated, "qz_start"),
// and one per factored surface load on its drawn surface ("sigz"). A location
// that was not drawn is reported and skipped.
void create_beam_loads(const conversion::TervanoModel& tervano_model, const LinesDrawn& lines_drawn,
                       Window& window, const Pause& pause = sleep_pause);
void create_floor_loads(const conversion::TervanoModel& tervano_model, const AreasDrawn& areas_drawn,
                        Window& window, const Pause& pause = sleep_pause);

}  // namespace halvora::structure
