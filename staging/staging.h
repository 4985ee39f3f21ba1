// Mesh, construction phase, activation and calculation: the tasks that turn
// the drawn model into a staged, calculated one. They use the module-level
// Input handle tervano::g_i at each call.
//
// Phase model: after geneate_mesh the project is in staged construction with
// the initial phase and one construction phase after it, which is current and
// returned as phase1_s (a tervano::TervanoObject). The activation tasks act in
// that phase and the last of them names it "Etabs_model_installed";
// run_your_model calculates whatever the project's last phase (Phases[-1]) is.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ordered/ordered_map.h"
#include "soil/soil.h"
#include "tervano/tervano.h"

namespace halvora {
class Window;
}

namespace halvora::staging {

// One cut object of TERVANO's geometric intersection.
struct MeshCut {
    std::array<double, 3> cgs{};  // centroid x, y, z
    double length = 0.0;          // plan diagonal of the bounding box
    double mid_depth = 0.0;       // height of the middle of the box
};

// Cut-object name -> MeshCut, in the order names first occur in the dump; a
// repeated name keeps its place and takes the later values.
using CutMap = OrderedMap<std::string, MeshCut>;

// Reads a cut-object dump: lines split at "\n" only, taken in pairs (header,
// data) by position. Throws std::runtime_error naming the data line (1-based)
// and what is wrong in it; nothing is returned then.
CutMap parse_cut_dump(std::string_view dump);

// The fields of each report line after the two header lines, split at runs of
// white space; a blank line is a row without fields. Never throws.
using ProximityRow = std::vector<std::string>;
std::vector<ProximityRow> parse_proximity_report(std::string_view report);

// What the clean-up reads of a row: field 1 (an object name) and field 3 (a
// distance), the distance also as the report writes it.
struct ProximityEntry {
    std::string name;
    std::string distance_text;
    double distance = 0.0;
};
// Throws std::runtime_error naming the row (1-based) for fewer than four
// fields or a distance that is not a number.
ProximityEntry proximity_entry(const ProximityRow& row, std::size_t row_number);

// The soil cuts to excavate: names holding "BoreholeVolume" whose centroid lies
// strictly inside the outline in plan, ascending by (diagonal, name), without
// those at the largest diagonal of all cuts.
std::vector<std::string> select_excavation(const CutMap& cuts, const soil::PilecapBoundary& outline);

// Asks TERVANO (in mesh mode) for its cut-object dump once and reads it.
CutMap process_meshcuts(const tervano::TervanoGlobal& g_i);

// Removes near-coincident geometry, intersects, meshes, resets the phases to
// the initial phase and one construction phase with the soil under the pile
// cap excavated, and returns that phase. Without an outline (the pile stage
// has not succeeded) it fails after reading the cut objects, before meshing.
tervano::TervanoObject geneate_mesh(const std::optional<soil::PilecapBoundary>& pilecap_boundary, Window& window);

// Activation in phase1_s; each task switches no mode.
void activate_beams_plates_interfaces(const tervano::TervanoObject& phase1_s, Window& window);
void activate_embedded_beams(const tervano::TervanoObject& phase1_s, Window& window);
void activate_beams_loads(const tervano::TervanoObject& phase1_s, Window& window);
// Also names phase1_s "Etabs_model_installed".
void activate_floor_loads(const tervano::TervanoObject& phase1_s, Window& window);

// Sets the numerical control of the project's last phase and calculates,
// waiting for as long as the calculation takes. phase1_s is not used: the
// last phase is always taken.
void run_your_model(const tervano::TervanoObject& phase1_s, Window& window);

}  // namespace halvora::staging
