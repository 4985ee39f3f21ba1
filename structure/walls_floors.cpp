/*
 * Draws the model's walls and floors as surfaces, puts interfaces on the base slabs and perimeter
 * walls, and turns the surfaces into named plates with materials. Areas first become vertex lists,
 * which are then grouped by section and material into slab types. Walking the slab types in order
 * gives every area one flat position, and the interface choice, the surface list and the plate
 * list are all indexed by it. The groups and their order must therefore stay unchanged from the
 * classification to the final renaming. An area with bad points is reported and left out, but an
 * exception in a later step ends the run and leaves what was already created in place.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "feedback/feedback.h"
#include "structure/detail.h"
#include "structure/structure.h"
#include "text/number.h"

namespace halvora::structure {

using tervano::g_i;
using tervano::Value;
using namespace detail;

namespace {

using VertexList = std::vector<Vertex>;
using PointTable = std::unordered_map<std::string, Vertex>;

// Levels are sums of storey heights; compare them with a little slack.
constexpr double kLevelTolerance = 1e-6;
// Plan distance from the base outline, in model units, below which a wall counts as perimeter; a
// wall at exactly 0.5 does not.
constexpr double kPerimeterTolerance = 0.5;

// An infinite level, as base_level gives for a model without points, matches no finite z.
bool at_level(double z, double level) { return std::fabs(z - level) <= kLevelTolerance; }

// Looks up the record's point names in their given order and throws the quoted name of the first
// unknown one, which the caller reports for that area.
VertexList corners(const PointTable& points, const conversion::StoreySurface& record) {
    VertexList out;
    out.reserve(record.points.size());
    for (const auto& name : record.points) {
        auto it = points.find(name);
        if (it == points.end()) throw std::runtime_error(quoted(name));
        out.push_back(it->second);
    }
    return out;
}

// A wall panel's lower corners stand at the storey below.
std::optional<VertexList> panel(const PointTable& points, const conversion::StoreySurface& record) {
    VertexList c = corners(points, record);
    // Other corner counts give no list and no message; assigns to such a panel are later passed
    // over.
    if (c.size() != 4 && c.size() != 3) return std::nullopt;
    const double nz = float_of(record.nextElev);
    // The first two corners keep their height and the last two drop: corners at z = 6 with
    // nextElev "3" give heights 6, 6, 3, 3. A triangle keeps only its first corner up.
    if (c.size() == 4) return VertexList{c[0], c[1], {c[2].x, c[2].y, nz}, {c[3].x, c[3].y, nz}};
    return VertexList{c[0], {c[1].x, c[1].y, nz}, {c[2].x, c[2].y, nz}};
}

// One group of areas that share a section and a material, and so one plate material. The material
// stays none until the first area assign creates it.
struct SlabType {
    OrderedMap<std::string, VertexList> areas;  // assignment key -> vertex list
    Value material;
};

// The raft slabs and perimeter walls among the areas, in flattening order.
struct InterfaceChoice {
    std::vector<std::int64_t> raftindex;  // position, or -1
    std::vector<PlanPoint> boundpoints;   // wall corners at the base level
    std::vector<std::string> keys;        // assignment key per position
    std::vector<PlanPoint> first_vertex;
};

// Records one area at flat position i. Calls must come with i = 0, 1, 2 and so on, because
// raftindex, keys and first_vertex are later read by surface position; boundpoints has no such
// alignment.
void classify(InterfaceChoice& choice, std::int64_t i, const std::string& key0, const VertexList& nested,
              double raft_level) {
    const char first = key0.empty() ? '\0' : key0[0];
    // The key's first letter decides the kind: F for a floor slab, W for a wall. A slab counts as
    // raft by the height of its first vertex alone.
    choice.raftindex.push_back(first == 'F' && !nested.empty() && at_level(nested[0].z, raft_level) ? i : -1);
    if (first == 'W')
        for (const auto& v : nested)
            if (at_level(v.z, raft_level)) choice.boundpoints.push_back({v.x, v.y});
    choice.keys.push_back(key0);
    // An area without vertices still gets an entry, which keeps the positions aligned.
    choice.first_vertex.push_back(nested.empty() ? PlanPoint{} : PlanPoint{nested[0].x, nested[0].y});
}

// Needs surfaces in the same flat order as choice. Both interface commands are sent even when
// their list is empty.
void create_interfaces(const InterfaceChoice& choice, const std::vector<Value>& surfaces, double raft_level,
                       Window& window) {
    update_progress(window, "Creating the Interfaces...", 0);
    std::vector<Value> raftsurfaces;
    for (std::size_t n = 0; n < surfaces.size(); ++n)
        if (choice.raftindex[n] == static_cast<std::int64_t>(n)) raftsurfaces.push_back(surfaces[n]);
    g_i.call("neginterface", {Value(std::move(raftsurfaces))});
    update_progress(window, "Creating the Interfaces...", 50);

    std::vector<Value> sidesurfaces;
    // The outline comes from wall corners at the base level only, so slab edges do not widen it.
    const std::vector<PlanPoint> line = hull_outline(choice.boundpoints);
    if (line.empty()) {
        // A model without points has no base level to name.
        print_line(std::isfinite(raft_level)
                       ? "Note: fewer than three wall corners off one line lie at the base level " +
                             text::format_number(raft_level) + "; no wall gets a positive interface"
                       : std::string("Note: the model has no points; no wall gets a positive interface"));
    } else {
        for (std::size_t n = 0; n < surfaces.size(); ++n) {
            const bool wall = !choice.keys[n].empty() && choice.keys[n][0] == 'W';
            // Only the first vertex is measured, and in plan, so its height does not matter. With
            // an outline from (0, 0) to (10, 10), a wall starting at (10, 5) is 0 away and
            // qualifies; one starting at (5, 5) is 5 away and does not.
            if (wall && distance_to_outline(choice.first_vertex[n], line) < kPerimeterTolerance)
                sidesurfaces.push_back(surfaces[n]);
        }
    }
    g_i.call("posinterface", {Value(std::move(sidesurfaces))});
    update_progress(window, "Creating the Interfaces...Done", 100);
}

// The base level is the bottom storey's, wherever the user put it; infinite without points.
double base_level(const conversion::Geometry& geometry) {
    // Starting at infinity lets the first point set the level.
    double level = std::numeric_limits<double>::infinity();
    for (const auto& p : geometry.points) level = std::min(level, p.z);
    return level;
}

}  // namespace

AreasDrawn create_walls_floors(const conversion::TervanoModel& tervano_model, Window& window, const Pause& pause) {
    const conversion::Geometry& geometry = tervano_model.geometry;
    const auto& plate_sections = tervano_model.structural_elements.plates;
    print_line("Creating walls and floors...");

    PointTable points;
    points.reserve(geometry.points.size());
    // When a point name repeats, the later point wins.
    for (const auto& p : geometry.points) points.insert_or_assign(p.name, Vertex{p.x, p.y, p.z});

    // Vertex lists of the drawable areas.
    update_progress(window, "Creating surfaces for TERVANO...", 0);
    std::unordered_map<std::string, VertexList> surfaces;
    surfaces.reserve(geometry.surfaces.size());
    std::size_t total_length = geometry.surfaces.size(), i = 0;
    for (const auto& record : geometry.surfaces) {
        if (record.type == "FLOOR" || record.type == "AREA" || record.type == "PANEL") {
            // The guard sits inside the loop, so an unknown point or an unreadable nextElev loses
            // one area and the rest go on.
            try {
                if (record.type != "PANEL") surfaces.insert_or_assign(record.name, corners(points, record));
                else if (auto list = panel(points, record)) surfaces.insert_or_assign(record.name, std::move(*list));
            } catch (const std::exception& e) {
                print_line(std::string("error: ") + e.what());
            }
        }
        update_progress(window, "Creating surfaces for TERVANO...", progress_value(i, total_length, 100));
        ++i;
    }
    update_progress(window, "Creating surfaces for TERVANO...is Done!", 100);

    // Slab types, each with its plate material from its first area assign.
    AreasDrawn areas_drawn;
    OrderedMap<std::string, SlabType> slabtypes;
    MissingSections missing("shell property", "area assigns");
    update_progress(window, "Importing AreaAssigns to TERVANO...", 0);
    total_length = geometry.area_assigns.size();
    i = 0;
    for (const auto& assign : geometry.area_assigns) {
        auto found = surfaces.find(assign.name);
        // Assigns to areas that have no vertex list, for example a record type not handled above,
        // are passed over without a message.
        if (found == surfaces.end()) continue;
        auto section = plate_sections.find(assign.section);
        if (section == plate_sections.end()) {
            // Slab records the reader skips: leave out the area, not the model.
            missing.skip(assign.section, assign.name);
            continue;
        }
        const conversion::PlateSection& s = section->second;
        // Section "S20" with material "C30" gives the key "S20_C30", which both names the material
        // and later ends each plate's name.
        const std::string key = assign.section + "_" + s.material;
        SlabType& type = slabtypes[key];
        // A repeated assign of the same area to the same type adds nothing, so the area is drawn
        // once in that type.
        if (!type.areas.contains(assign.name)) type.areas.insert_or_assign(assign.name, found->second);
        // The none check makes this one call per slab type. A thickness that is not a number
        // throws here, outside any guard, and ends the import.
        if (type.material.is_none())
            type.material = g_i.call("platemat", {"Identification", key, "MaterialType", "Elastic", "Gamma", s.gamma,
                                                  "E1", s.Emod, "D3d", float_of(s.thickness)});
        update_progress(window, "Importing AreaAssigns to TERVANO...", progress_value(i, total_length, 100));
        ++i;
    }
    update_progress(window, "Importing AreaAssigns to TERVANO...is Done!", 100);

    print_line("Creating Surfaces, plates....");
    update_progress(window, "Importing Slabs/Walls to TERVANO...", 0);
    total_length = 0;
    // Counts areas per slab type, so an area assigned to two types counts twice.
    for (const auto& [key, type] : slabtypes) total_length += type.areas.size();
    print_line("total_length of surfaces= " + std::to_string(total_length));

    // Flattening order: slab type after slab type, so each type's plates are one run.
    const double raft_level = base_level(geometry);
    // Starts with 0 and collects each type's area count; the running sums below turn these into
    // positions.
    std::vector<std::size_t> mlist{0};
    InterfaceChoice choice;
    i = 0;
    for (const auto& [key, type] : slabtypes) {
        mlist.push_back(type.areas.size());
        // i is the flat position and must advance exactly as surface_list grows below.
        for (const auto& [name, list] : type.areas) classify(choice, static_cast<std::int64_t>(i++), name, list, raft_level);
    }

    std::vector<Value> surface_list;
    surface_list.reserve(total_length);
    std::size_t n = 0;
    for (const auto& [key, type] : slabtypes) {
        for (const auto& [name, list] : type.areas) {
            std::vector<Value> vertices;
            vertices.reserve(list.size());
            for (const auto& v : list) vertices.push_back(Value::point(v.x, v.y, v.z));
            surface_list.push_back(g_i.call("surface", std::move(vertices)));
            // The scale of 30 keeps the surfaces in the first part of the bar; plates, materials
            // and names take the rest up to 100.
            update_progress(window, "Importing Slabs/Walls surfaces to TERVANO...",
                            progress_value(n++, total_length, 30));
        }
    }

    create_interfaces(choice, surface_list, raft_level, window);

    update_progress(window, "Creating Slabs/Walls plates in TERVANO...", 32);
    const Value plates = g_i.call("plate", {Value(surface_list)});
    // The loops below index plates by surface position, so a single object or a shorter list must
    // stop here, before they read past its end.
    if (plates.kind() != Value::Kind::list || plates.size() < surface_list.size())
        throw std::runtime_error("plate returned " + plates.repr() + " for " + std::to_string(surface_list.size()) +
                                 " surfaces, not one plate per surface");
    const std::vector<Value>& plate_list = plates.as_list();
    update_progress(window, "Creating Slabs/Walls plates in TERVANO...Done!", 50);

    // Running sums: mlist[k] becomes the first position of slab type k.
    for (std::size_t k = 0; k + 1 < mlist.size(); ++k) mlist[k + 1] += mlist[k];
    std::size_t k = 0;
    for (const auto& [key, type] : slabtypes) {
        std::vector<Value> run(plate_list.begin() + static_cast<std::ptrdiff_t>(mlist[k]),
                               plate_list.begin() + static_cast<std::ptrdiff_t>(mlist[k + 1]));
        g_i.call("setmaterial", {Value(std::move(run)), type.material});
        ++k;
        update_progress(window, "Creating Slabs/Walls materials to TERVANO...",
                        50 + progress_value(k, mlist.size(), 30));
    }

    i = 0;
    for (const auto& [key, type] : slabtypes) {
        const std::string type_name = sanitize_object_name(key);
        for (const auto& [name, list] : type.areas) {
            // Area "W-1" of type "S 20_C30" becomes "Wd1_S__20_C30".
            plate_list[i].rename(sanitize_object_name(name) + "_" + type_name);
            // Keyed by the raw area name, not the sanitized one, because create_floor_loads looks
            // surfaces up by the load's location.
            areas_drawn.insert_or_assign(name, surface_list[i]);
            ++i;
            update_progress(window, "Renaming Slabs/Walls to TERVANO...", 80 + progress_value(i, total_length, 20));
        }
    }
    update_progress(window, "Importing Slabs/Walls to TERVANO...is Done!", 100);
    pause(std::chrono::seconds(1));
    return areas_drawn;
}

}  // namespace halvora::structure
