/*
 * Turns the results of the ETABS reader, the full model and the quick scan, into Json values. Both
 * go through map_json for their named maps, with a small lambda per record type, and both share
 * the PlanBounds overload for plan limits. Keys appear in the order in which they are added here.
 */
#include "tools/etabs-dump/model_json.h"

namespace halvora::tools {
namespace {

using namespace halvora::etabs;

template <class V, class F>
Json map_json(const NameMap<V>& map, F&& encode) {
    // Keys of a NameMap are unique, so append directly: ordered_json's own
    // insertion searches the object linearly, which is quadratic here.
    Json out = Json::object();
    // In ordered_json an object is stored as a vector of key and value pairs, which is why reserve
    // and emplace_back are available on it.
    auto& members = out.get_ref<Json::object_t&>();
    members.reserve(map.size());
    for (const auto& [key, value] : map) members.emplace_back(key, encode(value));
    return out;
}

// Encodes the loads held under one name. They stay in list order, and an empty list gives [].
Json load_list(const std::vector<ETABSLoad>& loads) {
    Json out = Json::array();
    for (const auto& l : loads)
        out.push_back(Json{{"story", l.story}, {"type", l.type}, {"load_case", l.load_case}, {"value", l.value}});
    return out;
}

}  // namespace

Json to_json(const PlanBounds& b) {
    Json out = Json::array();
    // Each of the four values is decided by its own flag, so one array can mix both kinds: a
    // flagged 1000 is written as 1000, an unflagged one as 1000.0.
    for (std::size_t i = 0; i < 4; ++i) {
        if (b.is_start[i])
            out.push_back(static_cast<std::int64_t>(b[i]));
        else
            out.push_back(b[i]);
    }
    return out;
}

Json to_json(const ETABSModel& m) {
    Json out = Json::object();
    out["stories"] = map_json(m.stories, [](const ETABSStorey& s) {
        return Json{{"height", s.height}, {"elevation", s.elevation}, {"nextElev", s.nextElev}};
    });
    Json grids = Json::array();
    // Json::array fixes the result as an array; a bare braced list leaves the choice between array
    // and object to its contents.
    for (const auto& g : m.grids) grids.push_back(Json::array({g.system, g.label, g.direction, g.coordinate, g.visible}));
    out["grids"] = grids;
    out["materials"] = map_json(m.materials, [](const ETABSMaterial& x) {
        return Json{{"type", x.type}, {"Emod", x.Emod}, {"weight", x.weight}};
    });
    out["frame_sections"] = map_json(m.frame_sections, [](const ETABSFrameSection& f) {
        Json j{{"material", f.material}, {"shape", f.shape}, {"D", f.D}, {"B", f.B}};
        // A modifier that is not set leaves its key out, so a reader can tell "not given" from a
        // given value. A section with only JMOD gets one extra key after B.
        if (f.JMOD) j["JMOD"] = *f.JMOD;
        if (f.I2MOD) j["I2MOD"] = *f.I2MOD;
        if (f.I3MOD) j["I3MOD"] = *f.I3MOD;
        return j;
    });
    out["shell_properties"] = map_json(m.shell_properties, [](const ETABSShellProperty& s) {
        return Json{{"slab_thickness", s.slab_thickness}, {"material", s.material}};
    });
    out["points"] = map_json(m.points, [](const ETABSPoint& p) { return Json{{"x", p.x}, {"y", p.y}}; });
    out["lines"] = map_json(m.lines, [](const ETABSLine& l) {
        return Json{{"type", l.type}, {"start", l.start}, {"end", l.end}, {"storey", l.storey}};
    });
    out["areas"] = map_json(m.areas, [](const ETABSArea& a) {
        return Json{{"type", a.type}, {"num_points", a.num_points}, {"points", a.points}};
    });
    // One encoder serves both assignment maps, since frames and shells use the same record type.
    auto section = [](const ETABSSectionAssign& s) { return Json{{"section", s.section}}; };
    out["line_assign"] = map_json(m.line_assign, section);
    out["area_assign"] = map_json(m.area_assign, section);
    out["point_loads"] = map_json(m.point_loads, load_list);
    out["line_loads"] = map_json(m.line_loads, load_list);
    out["area_loads"] = map_json(m.area_loads, load_list);
    out["load_patterns"] = map_json(m.load_patterns, [](const ETABSLoadPattern& p) {
        return Json{{"type", p.type}, {"selfweight", p.selfweight}};
    });
    Json bounds = Json::array();
    for (const auto& b : m.bounds) bounds.push_back(to_json(b));
    out["bounds"] = bounds;
    return out;
}

Json to_json(const PreScan& scan) {
    Json out = Json::object();
    // The level is either a text or an integer, and the JSON keeps that difference: a text is
    // quoted, an integer is not. std::get throws if the variant holds neither.
    if (const auto* level = std::get_if<std::string>(&scan.bottom_etabs))
        out["bottom_etabs"] = *level;
    else
        out["bottom_etabs"] = std::get<std::int64_t>(scan.bottom_etabs);
    out["data_layout"] = map_json(scan.data_layout, [](const LoadFactorRow& r) {
        return Json::array({r.load_pattern, r.factor});
    });
    out["bottom_bounds"] = to_json(scan.bottom_bounds);
    return out;
}

}  // namespace halvora::tools
