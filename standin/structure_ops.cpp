// Beams, surfaces, plates, interfaces and loads of the Input server; the
// object model is written down in standin/STRUCTURE.md.
#include <algorithm>
#include <string>

#include "standin/project.h"

namespace halvora::standin::detail {

using Args = std::vector<Value>;

std::vector<std::uint64_t> Project::objects_arg(const Value& v, const std::string& command, std::string_view type) {
    std::vector<std::uint64_t> out;
    if (v.kind() != Value::Kind::list) {
        out.push_back(object_arg(v, command, 0, type).num);
        return out;
    }
    const auto& items = v.as_list();
    out.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        try {
            out.push_back(object_arg(items[k], command, 0, type).num);
        } catch (const CallError&) {
            throw CallError(command + ": item " + std::to_string(k + 1) + " of the list must be a " +
                            std::string(type) + ", got " + arg_text(items[k]));
        }
    }
    return out;
}

Value Project::cmd_beam(const Args& args) {
    require_mode(Mode::structures, "beam");
    expect_count("beam", args, 1, "a line or a list of lines");
    const std::vector<std::uint64_t> lines = objects_arg(args[0], "beam", "Line");
    if (lines.empty()) throw CallError("beam needs at least one line, got an empty list");
    auto make = [&](Value line) -> Value {
        Object& beam = create("Beam", "Beam");
        beam.props.insert_or_assign("Line", std::move(line));
        beam.props.insert_or_assign("Material", Value());
        return ref(beam.id);
    };
    auto line_ref = [&](std::uint64_t num) { return Value(ObjectRef{objects_.at(num).id, "", ""}); };
    if (args[0].kind() != Value::Kind::list || lines.size() == 1) return make(line_ref(lines.at(0)));
    if (beam_returns_one_ && lines.size() > 1) {
        std::vector<Value> all;
        for (auto num : lines) all.push_back(line_ref(num));
        return make(std::move(all));
    }
    std::vector<Value> beams;
    beams.reserve(lines.size());
    for (auto num : lines) beams.push_back(make(line_ref(num)));
    return beams;
}

Value Project::cmd_surface(const Args& args) {
    require_mode(Mode::structures, "surface");
    if (args.size() < 3)
        throw CallError("surface takes at least 3 vertices, each a point or (x, y, z), got " +
                        std::to_string(args.size()) + (args.size() == 1 ? " argument" : " arguments"));
    for (std::size_t k = 0; k < args.size(); ++k) {
        double xyz[3];
        if (as_triple(args[k], xyz)) continue;
        if (args[k].kind() != Value::Kind::object)
            throw CallError("surface: argument " + std::to_string(k + 1) + " must be a point or (x, y, z), got " +
                            arg_text(args[k]));
        object_arg(args[k], "surface", k, "Point");
    }
    // Vertices given as coordinates become points of their own, as lines' ends do.
    std::vector<Value> corners;
    corners.reserve(args.size());
    for (const auto& a : args) {
        double xyz[3];
        std::string id = as_triple(a, xyz) ? make_point(xyz[0], xyz[1], xyz[2]).id : a.as_object().id;
        corners.push_back(ObjectRef{id, "", ""});
    }
    Object& s = create("Surface", "Polygon");
    s.props.insert_or_assign("Points", std::move(corners));
    return ref(s.id);
}

Value Project::cmd_plate(const Args& args) {
    require_mode(Mode::structures, "plate");
    expect_count("plate", args, 1, "a surface or a list of surfaces");
    std::vector<Value> plates;
    for (auto num : objects_arg(args[0], "plate", "Surface")) {
        std::string surface = objects_.at(num).id;
        Object& p = create("Plate", "Plate");
        p.props.insert_or_assign("Surface", ObjectRef{surface, "", ""});
        p.props.insert_or_assign("Material", Value());
        plates.push_back(ref(p.id));
    }
    return plates;
}

Value Project::cmd_interface(const std::string& command, const Args& args) {
    require_mode(Mode::structures, command);
    expect_count(command, args, 1, "a surface or a list of surfaces, possibly empty");
    const bool negative = command == "neginterface";
    std::vector<Value> made;
    for (auto num : objects_arg(args[0], command, "Surface")) {
        std::string surface = objects_.at(num).id;
        Object& i = negative ? create("NegativeInterface", "NegativeInterface")
                             : create("PositiveInterface", "PositiveInterface");
        i.props.insert_or_assign("Surface", ObjectRef{surface, "", ""});
        made.push_back(ref(i.id));
    }
    return made;
}

// lineload(line, name, value, ...) and surfload(surface, name, value, ...).
Value Project::cmd_load(const std::string& command, const Args& args) {
    require_mode(Mode::structures, command);
    const bool line = command == "lineload";
    static const std::vector<std::string> line_components = {"qx_start", "qy_start", "qz_start",
                                                             "qx_end",   "qy_end",   "qz_end"};
    static const std::vector<std::string> surface_components = {"sigx", "sigy", "sigz"};
    const auto& components = line ? line_components : surface_components;
    const char* on = line ? "Line" : "Surface";
    if (args.size() < 3 || args.size() % 2 == 0)
        throw CallError(command + " takes a " + (line ? "line" : "surface") +
                        ", then component names each followed by a number; got " + std::to_string(args.size()) +
                        (args.size() == 1 ? " argument" : " arguments"));
    std::string target = object_arg(args[0], command, 0, on).id;
    for (std::size_t k = 1; k < args.size(); k += 2) {
        const Value& name = args[k];
        if (name.kind() != Value::Kind::text ||
            std::find(components.begin(), components.end(), name.as_text()) == components.end()) {
            std::string list;
            for (const auto& c : components) list += (list.empty() ? "" : ", ") + c;
            throw CallError(command + ": argument " + std::to_string(k + 1) + " must be one of " + list + ", got " +
                            arg_text(name));
        }
        number_arg(command, args, k + 1, name.as_text().c_str());
    }
    Object& load = line ? create("LineLoad", "LineLoad") : create("SurfaceLoad", "SurfaceLoad");
    load.props.insert_or_assign(on, ObjectRef{target, "", ""});
    for (const auto& c : components) load.props.insert_or_assign(c, Value(0.0));
    for (std::size_t k = 1; k < args.size(); k += 2) load.props.insert_or_assign(args[k].as_text(), args[k + 1]);
    return ref(load.id);
}

}  // namespace halvora::standin::detail
