/*
 * Turns the converted model, the ground tables and single cells into Json values. Two templates
 * carry the containers, map_json for named maps and list_json for vectors, and each takes a
 * function that encodes one element. The to_json overloads build their objects from these, and
 * nested types go through further overloads. Json keeps keys in insertion order, so the order of
 * the assignments is the order of the output.
 */
#include "tools/etabs-dump/conversion_commands.h"
#include "tools/etabs-dump/model_json.h"

namespace halvora::tools {
namespace {

using namespace halvora::conversion;

template <class V, class F>
Json map_json(const NameMap<V>& map, F&& encode) {
    // Starting from object() makes an empty map come out as {}; a default Json would be null.
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = encode(value);
    return out;
}

template <class V, class F>
Json list_json(const std::vector<V>& list, F&& encode) {
    // An empty list comes out as [] for the same reason.
    Json out = Json::array();
    for (const auto& value : list) out.push_back(encode(value));
    return out;
}

// A braced list whose items are all pairs that begin with a string becomes an object, here with
// the keys name and section.
Json assign_json(const SectionAssign& a) { return Json{{"name", a.name}, {"section", a.section}}; }

// The lambda is needed because to_json is overloaded: its bare name could not be deduced as the
// template's function argument.
Json cells_json(const CellList& cells) { return list_json(cells, [](const CellValue& c) { return to_json(c); }); }

}  // namespace

Json to_json(const CellValue& cell) {
    const auto& s = cell.storage();
    // get_if matches the exact stored type, so a bool stays true or false and is not turned into a
    // number. A state that matches none of the four types falls through to null.
    if (const auto* b = std::get_if<bool>(&s)) return *b;
    if (const auto* i = std::get_if<std::int64_t>(&s)) return *i;
    if (const auto* d = std::get_if<double>(&s)) return *d;
    if (const auto* t = std::get_if<std::string>(&s)) return *t;
    return nullptr;
}

Json to_json(const SoilData& soil_data) {
    Json out = Json::object();
    // An unset table is written as {}, so both keys are present in the output, but an unset table
    // and an empty one look the same.
    out["layer_data"] = soil_data.layer_data ? map_json(*soil_data.layer_data, cells_json) : Json::object();
    out["pile_data"] = soil_data.pile_data ? map_json(*soil_data.pile_data, cells_json) : Json::object();
    return out;
}

Json to_json(const TervanoModel& t) {
    Json out = Json::object();
    out["soil_materials"] = map_json(t.soil_materials, [](const StructuralMaterial& m) {
        return Json{{"name", m.name}, {"type", m.type}, {"weight", m.weight}, {"Emod", m.Emod}};
    });

    Json elements = Json::object();
    elements["beams"] = map_json(t.structural_elements.beams, [](const BeamSection& b) {
        return Json{{"material", b.material}, {"shape", b.shape}, {"D", b.D},
                    {"B", b.B},               {"Emod", b.Emod},   {"gamma", b.gamma}};
    });
    elements["plates"] = map_json(t.structural_elements.plates, [](const PlateSection& p) {
        return Json{{"material", p.material}, {"thickness", p.thickness}, {"Emod", p.Emod}, {"gamma", p.gamma}};
    });
    // Only the names of embedded beams are written; each maps to an empty object.
    elements["embedded_beams"] = map_json(t.structural_elements.embedded_beams, [](const EmbeddedBeam&) {
        return Json::object();
    });
    out["structural_elements"] = elements;

    Json geometry = Json::object();
    geometry["points"] = list_json(t.geometry.points, [](const StoreyPoint& p) {
        return Json{{"name", p.name}, {"x", p.x}, {"y", p.y}, {"z", p.z}};
    });
    geometry["lines"] = list_json(t.geometry.lines, [](const StoreyLine& l) {
        return Json{{"name", l.name}, {"start", l.start}, {"end", l.end}, {"type", l.type}, {"nextElev", l.nextElev}};
    });
    geometry["surfaces"] = list_json(t.geometry.surfaces, [](const StoreySurface& s) {
        return Json{{"name", s.name}, {"points", s.points}, {"type", s.type}, {"nextElev", s.nextElev}};
    });
    geometry["line_assigns"] = list_json(t.geometry.line_assigns, assign_json);
    geometry["area_assigns"] = list_json(t.geometry.area_assigns, assign_json);
    out["geometry"] = geometry;

    Json loads = Json::object();
    loads["point_loads"] = list_json(t.loads.point_loads, [](const StoreyPointLoad& p) {
        return Json{{"point", p.point}, {"load_case", p.load_case}, {"type", p.type}, {"value", p.value}};
    });
    // The key for the location differs between line and surface loads, so it is passed in. The
    // auto parameter lets one lambda serve both record types, as both have load_case, type and
    // value.
    auto factored = [](const char* location_field, const std::string& location, const auto& l) {
        return Json{{location_field, location}, {"load_case", l.load_case}, {"type", l.type}, {"value", l.value}};
    };
    loads["line_loads"] = map_json(t.loads.line_loads, [&](const FactoredLineLoad& l) {
        return factored("line_load_location", l.line_load_location, l);
    });
    loads["surface_loads"] = map_json(t.loads.surface_loads, [&](const FactoredSurfaceLoad& s) {
        return factored("surface_load_loc", s.surface_load_loc, s);
    });
    out["loads"] = loads;

    out["load_cases"] = map_json(t.load_cases, [](const LoadCaseRecord& c) {
        return Json{{"type", c.type}, {"self_weight", c.self_weight}};
    });
    out["bounds"] = list_json(t.bounds, [](const etabs::PlanBounds& b) { return to_json(b); });
    return out;
}

}  // namespace halvora::tools
