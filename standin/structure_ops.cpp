// Beams, surfaces, plates, interfaces and loads of the Input server; the
// object model is written down in standin/STRUCTURE.md.
#include <algorithm>
#include <string>

#include "standin/commands.h"

namespace halvora::standin::detail {
namespace {

Value line_ref(const Project& p, std::uint64_t num) { return ObjectRef{p.at(num).id, "", ""}; }

Value make_beam(Project& p, Value line) {
    Object& beam = p.create("Beam", "Beam");
    beam.props.insert_or_assign("Line", std::move(line));
    beam.props.insert_or_assign("Material", Value());
    return p.ref(beam.id);
}

Value beam(Project& p, const Call& c) {
    const std::vector<std::uint64_t> lines = objects_arg(p, c.args[0], c.who, "Line");
    if (lines.empty()) throw CallError(c.who + " needs at least one line, got an empty list");
    if (c.args[0].kind() != Value::Kind::list || lines.size() == 1) return make_beam(p, line_ref(p, lines.at(0)));
    if (p.beam_returns_one()) {
        std::vector<Value> all;
        for (auto num : lines) all.push_back(line_ref(p, num));
        return make_beam(p, std::move(all));
    }
    std::vector<Value> beams;
    beams.reserve(lines.size());
    for (auto num : lines) beams.push_back(make_beam(p, line_ref(p, num)));
    return beams;
}

// Vertices given as coordinates become points of their own, as lines' ends do.
Value surface(Project& p, const Call& c) {
    std::vector<Value> corners;
    corners.reserve(c.args.size());
    for (const auto& a : c.args) {
        double xyz[3];
        std::string id = as_triple(a, xyz) ? make_point(p, xyz[0], xyz[1], xyz[2]).id : a.as_object().id;
        corners.push_back(ObjectRef{id, "", ""});
    }
    Object& s = p.create("Surface", "Polygon");
    s.props.insert_or_assign("Points", std::move(corners));
    return p.ref(s.id);
}

// One object of `type` per surface, each holding its surface; plate adds an
// empty material.
Handler per_surface(std::string type, bool material) {
    return [type = std::move(type), material](Project& p, const Call& c) -> Value {
        std::vector<Value> made;
        for (auto num : objects_arg(p, c.args[0], c.who, "Surface")) {
            std::string surface = p.at(num).id;
            Object& o = p.create(type, type);
            o.props.insert_or_assign("Surface", ObjectRef{surface, "", ""});
            if (material) o.props.insert_or_assign("Material", Value());
            made.push_back(p.ref(o.id));
        }
        return made;
    };
}

// lineload(line, name, value, ...) and surfload(surface, name, value, ...):
// every component of the row, 0.0 unless sent; which were sent is kept, since
// a line load sent no end is uniform.
Command load(const char* command, const char* on, const char* noun, std::vector<std::string> components) {
    Signature sig;
    sig.params = {{noun, ArgKind::object, on}};
    sig.shape = noun == std::string("line") ? "a line, then component names each followed by a number"
                                            : "a surface, then component names each followed by a number";
    sig.named_numbers = components;
    return {kGlobal, command, {Mode::structures}, std::move(sig),
            [type = std::string(on) + "Load", on, components](Project& p, const Call& c) {
                const std::string target = c.args[0].as_object().id;
                Object& load = p.create(type, type);
                load.props.insert_or_assign(on, ObjectRef{target, "", ""});
                for (const auto& name : components) load.props.insert_or_assign(name, Value(0.0));
                for (std::size_t k = 1; k < c.args.size(); k += 2) {
                    load.props.insert_or_assign(c.args[k].as_text(), c.args[k + 1]);
                    load.sent.push_back(c.args[k].as_text());
                }
                return p.ref(load.id);
            }};
}

}  // namespace

CommandGroup superstructure_commands() {
    const std::vector<Mode> structures = {Mode::structures};
    Signature surfaces;
    surfaces.params = {{"surfaces", ArgKind::objects, "Surface"}};
    surfaces.shape = "a surface or a list of surfaces";
    Signature interfaces = surfaces;
    interfaces.shape = "a surface or a list of surfaces, possibly empty";
    Signature vertices;
    vertices.params = {{"vertex", ArgKind::point_or_xyz}};
    vertices.shape = "vertices, each a point or (x, y, z)";
    vertices.repeat = true;
    vertices.at_least = 3;
    return {
        {
            {kGlobal, "beam", structures,
             {.params = {{"lines", ArgKind::objects, "Line"}}, .shape = "a line or a list of lines"},
             beam},
            {kGlobal, "surface", structures, vertices, surface},
            {kGlobal, "plate", structures, surfaces, per_surface("Plate", true)},
            {kGlobal, "neginterface", structures, interfaces, per_surface("NegativeInterface", false)},
            {kGlobal, "posinterface", structures, interfaces, per_surface("PositiveInterface", false)},
            load("lineload", "Line", "line", {"qx_start", "qy_start", "qz_start", "qx_end", "qy_end", "qz_end"}),
            load("surfload", "Surface", "surface", {"sigx", "sigy", "sigz"}),
        },
        {
            {"Surfaces", {"Surface"}},
            {"Plates", {"Plate"}},
            {"Beams", {"Beam"}},
            {"Interfaces", {"NegativeInterface", "PositiveInterface"}},
            {"LineLoads", {"LineLoad"}},
            {"SurfaceLoads", {"SurfaceLoad"}},
        },
    };
}

}  // namespace halvora::standin::detail
