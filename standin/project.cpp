#include "standin/project.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "text/number.h"

namespace halvora::standin::detail {

using Args = std::vector<Value>;

std::string arg_text(const Value& v) { return std::string(kind_name(v.kind())) + " (" + v.text() + ")"; }

void expect_count(const std::string& command, const Args& args, std::size_t n, const char* shape) {
    if (args.size() != n)
        throw CallError(command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + " (" + shape +
                        "), got " + std::to_string(args.size()));
}

double number_arg(const std::string& command, const Args& args, std::size_t pos, const char* what) {
    const Value& v = args[pos];
    if (!v.is_number())
        throw CallError(command + ": argument " + std::to_string(pos + 1) + " (" + what + ") must be a number, got " +
                        arg_text(v));
    return v.as_number();
}

// (x, y, z) as a list of three numbers.
bool as_triple(const Value& v, double out[3]) {
    if (v.kind() != Value::Kind::list || v.as_list().size() != 3) return false;
    for (int k = 0; k < 3; ++k) {
        if (!v.as_list()[k].is_number()) return false;
        out[k] = v.as_list()[k].as_number();
    }
    return true;
}

namespace {

// Property arguments come either as one flat run name, value, name, value, ...
// or as one (name, value) pair per argument.
std::vector<std::pair<std::string, Value>> property_args(const std::string& command, const Args& args) {
    std::vector<std::pair<std::string, Value>> out;
    if (args.empty()) throw CallError(command + " needs property names and values, got no arguments");
    bool pairs = std::all_of(args.begin(), args.end(), [](const Value& v) {
        return v.kind() == Value::Kind::list && v.as_list().size() == 2 &&
               v.as_list()[0].kind() == Value::Kind::text;
    });
    if (pairs) {
        for (const auto& v : args) out.emplace_back(v.as_list()[0].as_text(), v.as_list()[1]);
        return out;
    }
    if (args.size() % 2 != 0)
        throw CallError(command + " takes (name, value) pairs or a flat run of names and values; got " +
                        std::to_string(args.size()) + " arguments, an odd count");
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i].kind() != Value::Kind::text)
            throw CallError(command + ": argument " + std::to_string(i + 1) + " must be a property name, got " +
                            arg_text(args[i]));
        out.emplace_back(args[i].as_text(), args[i + 1]);
    }
    return out;
}

enum class PropKind { text, integer, number, integer_or_text, flag };

struct PropSpec {
    const char* name;
    PropKind kind;
    std::vector<const char*> choices = {};  // for text kinds; empty: any text
};

const std::vector<PropSpec>& soilmat_props() {
    static const std::vector<PropSpec> specs = {
        {"Identification", PropKind::text},
        {"Comments", PropKind::text},
        {"Colour", PropKind::integer},
        {"SoilModel", PropKind::integer},
        {"DrainageType", PropKind::integer_or_text},
        {"gammaUnsat", PropKind::number},
        {"gammaSat", PropKind::number},
        {"einit", PropKind::number},
        {"ERef", PropKind::number},
        {"nu", PropKind::number},
        {"E50Ref", PropKind::number},
        {"EOedRef", PropKind::number},
        {"EURRef", PropKind::number},
        {"PowerM", PropKind::number},
        {"G0ref", PropKind::number},
        {"gamma07", PropKind::number},
        {"cRef", PropKind::number},
        {"phi", PropKind::number},
        {"psi", PropKind::number},
        {"nuUR", PropKind::number},
        {"OCR", PropKind::number},
        {"POP", PropKind::number},
        {"InterfaceStrengthDetermination", PropKind::flag},
        {"Rinter", PropKind::number},
        {"K0Determination", PropKind::flag},
        {"K0Primary", PropKind::number},
        {"K0Secondary", PropKind::number},
    };
    return specs;
}

const std::vector<PropSpec>& embeddedbeammat_props() {
    static const std::vector<PropSpec> specs = {
        {"Identification", PropKind::text},
        {"Comments", PropKind::text},
        {"Colour", PropKind::integer},
        {"MaterialType", PropKind::text, {"Elastic", "Elastoplastic"}},
        {"Gamma", PropKind::number},
        {"E", PropKind::number},
        {"Diameter", PropKind::number},
        {"AxialSkinResistance", PropKind::text, {"Linear", "Multi-linear", "Layer dependent"}},
        {"TSkinStartMax", PropKind::number},
        {"TSkinEndMax", PropKind::number},
        {"FMax", PropKind::number},
    };
    return specs;
}

const std::vector<PropSpec>& beammat_props() {
    static const std::vector<PropSpec> specs = {
        {"Identification", PropKind::text},
        {"Comments", PropKind::text},
        {"Colour", PropKind::integer},
        {"MaterialType", PropKind::text, {"Elastic", "Elastoplastic"}},
        {"Gamma", PropKind::number},
        {"E", PropKind::number},
        {"nu", PropKind::number},
        {"CrossSectionType", PropKind::text, {"Predefined", "Custom"}},
        {"PredefinedCrossSectionType", PropKind::integer},
        {"Height", PropKind::number},
        {"Width", PropKind::number},
        {"Diameter", PropKind::number},
    };
    return specs;
}

const std::vector<PropSpec>& platemat_props() {
    static const std::vector<PropSpec> specs = {
        {"Identification", PropKind::text},
        {"Comments", PropKind::text},
        {"Colour", PropKind::integer},
        {"MaterialType", PropKind::text, {"Elastic", "Elastoplastic"}},
        {"Gamma", PropKind::number},
        {"E1", PropKind::number},
        {"E2", PropKind::number},
        {"nu12", PropKind::number},
        {"D3d", PropKind::number},
    };
    return specs;
}

const std::vector<PropSpec>& project_props() {
    static const std::vector<PropSpec> specs = {
        {"Title", PropKind::text},
        {"Company", PropKind::text},
        {"Comments", PropKind::text},
        {"UnitLength", PropKind::text, {"mm", "cm", "m", "km", "in", "ft", "yd"}},
        {"UnitForce", PropKind::text, {"N", "kN", "MN", "lbf", "kip"}},
        {"UnitTime", PropKind::text, {"s", "min", "h", "day"}},
    };
    return specs;
}

std::string choices_text(const PropSpec& spec) {
    std::string out;
    for (std::size_t i = 0; i < spec.choices.size(); ++i) out += (i ? ", " : "") + std::string(spec.choices[i]);
    return out;
}

// Checks every property against its spec; the caller's words name the command.
void check_props(const std::string& command, const std::vector<std::pair<std::string, Value>>& props,
                 const std::vector<PropSpec>& specs, const char* what) {
    for (const auto& [name, value] : props) {
        auto spec = std::find_if(specs.begin(), specs.end(), [&](const PropSpec& s) { return name == s.name; });
        if (spec == specs.end()) throw CallError(command + ": " + what + " has no property '" + name + "'");
        auto bad = [&](const char* wanted) {
            return CallError(command + ": property '" + name + "' needs " + wanted + ", got " + arg_text(value));
        };
        switch (spec->kind) {
            case PropKind::text:
                if (value.kind() != Value::Kind::text) throw bad("a text");
                if (!spec->choices.empty() &&
                    std::none_of(spec->choices.begin(), spec->choices.end(),
                                 [&](const char* c) { return value.as_text() == c; }))
                    throw CallError(command + ": property '" + name + "' must be one of " + choices_text(*spec) +
                                    ", got " + value.text());
                break;
            case PropKind::integer:
                if (value.kind() != Value::Kind::integer) throw bad("a whole number");
                break;
            case PropKind::number:
                if (!value.is_number()) throw bad("a number");
                break;
            case PropKind::integer_or_text:
                if (value.kind() != Value::Kind::integer && value.kind() != Value::Kind::text)
                    throw bad("a whole number or a text");
                break;
            case PropKind::flag:
                if (value.kind() != Value::Kind::integer || (value.as_int() != 0 && value.as_int() != 1))
                    throw bad("0 or 1");
                break;
        }
    }
}

std::string text_prop(const std::vector<std::pair<std::string, Value>>& props, const char* key) {
    for (const auto& [name, value] : props)
        if (name == key) return value.as_text();
    return {};
}

struct CollectionDef {
    const char* name;
    std::vector<const char*> types;
};

// The collections of the Input global, each a live view over these types.
const std::vector<CollectionDef>& global_collections() {
    static const std::vector<CollectionDef> defs = {
        {"Boreholes", {"Borehole"}},
        {"Soillayers", {"SoilLayer"}},
        {"Points", {"Point"}},
        {"Lines", {"Line"}},
        {"Surfaces", {"Surface"}},
        {"Plates", {"Plate"}},
        {"Beams", {"Beam"}},
        {"Interfaces", {"NegativeInterface", "PositiveInterface"}},
        {"LineLoads", {"LineLoad"}},
        {"SurfaceLoads", {"SurfaceLoad"}},
        {"EmbeddedBeams", {"EmbeddedBeam"}},
        {"Materials", {"SoilMat", "EmbeddedBeamMat", "BeamMat", "PlateMat"}},
    };
    return defs;
}

constexpr const char* kContourId = "contour";

}  // namespace

void Project::reset() {
    mode_ = Mode::soil;
    properties_.clear();
    contour_.clear();
    objects_.clear();
    by_type_.clear();
    counters_.clear();
    kind_counters_.clear();
}

Object& Project::create(const std::string& type, const std::string& prefix) {
    std::uint64_t num = next_num_++;
    Object& o = objects_[num];
    o.num = num;
    o.id = "o" + std::to_string(num);
    o.type = type;
    if (!prefix.empty()) o.name = prefix + "_" + std::to_string(++counters_[prefix]);
    o.kind_number = ++kind_counters_[type];
    o.default_name = (prefix.empty() ? type : prefix) + "_" + std::to_string(o.kind_number);
    by_type_[type].push_back(num);
    return o;
}

Object* Project::find(const std::string& id) {
    if (id.size() < 2 || id[0] != 'o') return nullptr;
    std::uint64_t num = 0;
    auto [p, ec] = std::from_chars(id.data() + 1, id.data() + id.size(), num);
    if (ec != std::errc() || p != id.data() + id.size()) return nullptr;
    auto it = objects_.find(num);
    return it == objects_.end() ? nullptr : &it->second;
}

const Object* Project::find(const std::string& id) const { return const_cast<Project*>(this)->find(id); }

Object& Project::object_arg(const Value& v, const std::string& command, std::size_t pos, std::string_view type) {
    const std::string where = command + ": argument " + std::to_string(pos + 1);
    Object* o = v.kind() == Value::Kind::object ? find(v.as_object().id) : nullptr;
    if (o && o->type == type) return *o;
    if (o) throw CallError(where + " must be a " + std::string(type) + ", got the " + o->type + " " + o->name);
    if (v.kind() != Value::Kind::object)
        throw CallError(where + " must be a " + std::string(type) + ", got " + arg_text(v));
    ObjectRef r = ref(v.as_object().id);
    if (r.type.empty()) throw CallError(where + " is an object that no longer exists");
    throw CallError(where + " must be a " + std::string(type) + ", got the " + r.type + " " + r.name);
}

Project::Collection Project::collection(const std::string& id) const {
    std::string rest = id.substr(5);
    if (rest.rfind("Zones:", 0) == 0) {
        const Object* layer = find(rest.substr(6));
        if (!layer) throw CallError("The soil layer of this Zones collection no longer exists");
        return {layer->name + ".Zones", layer->children};
    }
    for (const auto& def : global_collections()) {
        if (rest != def.name) continue;
        Collection c{def.name, {}};
        if (def.types.size() == 1) {
            if (auto it = by_type_.find(def.types[0]); it != by_type_.end()) c.items = it->second;
        } else {
            // Numbers grow with creation, so sorting restores creation order.
            for (const char* type : def.types)
                if (auto it = by_type_.find(type); it != by_type_.end())
                    c.items.insert(c.items.end(), it->second.begin(), it->second.end());
            std::sort(c.items.begin(), c.items.end());
        }
        return c;
    }
    throw CallError("Unknown collection " + rest);
}

ObjectRef Project::ref(const std::string& id) const {
    if (const Object* o = find(id)) return {o->id, o->type, o->name};
    if (id == kContourId) return {id, "SoilContour", "SoilContour"};
    if (id == "g") return {id, "Global", "g_i"};
    if (id == "s") return {id, "Server", "s_i"};
    if (is_collection(id)) {
        try {
            return {id, "Collection", collection(id).name};
        } catch (const CallError&) {
        }
    }
    return {id, "", id};
}

std::string Project::display_name(const std::string& id) const { return ref(id).name; }

Project::HandleTag Project::handle_tag(const std::string& id) const {
    if (const Object* o = find(id)) return {o->type, o->default_name, o->kind_number, true};
    ObjectRef r = ref(id);
    if (r.type == "Collection" && id.rfind("coll:Zones:", 0) == 0) {
        // Named after its layer's default name, so a renamed layer keeps its zones' name.
        if (const Object* layer = find(id.substr(11))) return {r.type, layer->default_name + ".Zones", 0, true};
    }
    return {r.type, r.name, 0, !r.type.empty()};
}

Value Project::resolved(const Value& v) const {
    if (v.kind() == Value::Kind::object) return ref(v.as_object().id);
    if (v.kind() == Value::Kind::list) {
        std::vector<Value> items;
        for (const auto& item : v.as_list()) items.push_back(resolved(item));
        return items;
    }
    return v;
}

ObjectInfo Project::info(const Object& o) const {
    ObjectInfo out{o.id, o.type, o.name, {}};
    for (const auto& [k, v] : o.props) out.props.insert_or_assign(k, resolved(v));
    return out;
}

void Project::require_mode(Mode needed, const std::string& what) const {
    if (mode_ != needed)
        throw CallError(what + " is not available in " + std::string(mode_name(mode_)) + " mode; it needs " +
                        std::string(mode_name(needed)) + " mode");
}

std::vector<ObjectInfo> Project::objects(std::string_view type) const {
    std::vector<ObjectInfo> out;
    if (auto it = by_type_.find(std::string(type)); it != by_type_.end())
        for (auto num : it->second) out.push_back(info(objects_.at(num)));
    return out;
}

std::optional<ObjectInfo> Project::object_named(std::string_view name) const {
    for (const auto& [num, o] : objects_)
        if (o.name == name) return info(o);
    return std::nullopt;
}

std::vector<ObjectInfo> Project::zones(std::size_t layer) const {
    auto it = by_type_.find("SoilLayer");
    if (it == by_type_.end() || layer >= it->second.size()) return {};
    std::vector<ObjectInfo> out;
    for (auto num : objects_.at(it->second[layer]).children) out.push_back(info(objects_.at(num)));
    return out;
}

// --- the four access operations ---

Value Project::get(const std::string& target, const std::string& name) {
    if (target == "g") {
        for (const auto& def : global_collections())
            if (name == def.name) return ref(std::string("coll:") + def.name);
        if (name == "SoilContour") return ref(kContourId);
        if (name == "_trv_type") return Value("Global");
        throw CallError("TERVANO Input has no property '" + name + "'");
    }
    if (target == kContourId) {
        if (name == "_trv_type") return Value("SoilContour");
        if (name == "Name") return Value("SoilContour");
        throw CallError("SoilContour has no property '" + name + "'");
    }
    if (is_collection(target)) {
        // An attribute read on a collection reads it on every item.
        std::vector<Value> values;
        for (auto num : collection(target).items) values.push_back(get_object(objects_.at(num), name));
        return values;
    }
    Object* o = find(target);
    if (!o) throw CallError("The object " + target + " no longer exists in the project");
    return get_object(*o, name);
}

Value Project::get_object(const Object& o, const std::string& name) const {
    if (name == "Name") return Value(o.name);
    if (name == "_trv_type") return Value(o.type);
    if (o.type == "SoilLayer" && name == "Zones") return ref("coll:Zones:" + o.id);
    auto it = o.props.find(name);
    if (it == o.props.end()) throw CallError(o.name + " has no property '" + name + "'");
    return resolved(it->second);
}

void Project::set(const std::string& target, const std::string& name, const Value& value) {
    Object* o = find(target);
    if (!o) {
        if (target == "g" || target == kContourId || is_collection(target))
            throw CallError("Property '" + name + "' of " + display_name(target) + " cannot be written");
        throw CallError("The object " + target + " no longer exists in the project");
    }
    set_object(*o, name, value);
}

void Project::set_object(Object& o, const std::string& name, const Value& value) {
    if (name == "Name") {
        if (value.kind() != Value::Kind::text || value.as_text().empty())
            throw CallError(o.name + ".Name needs a text that is not empty, got " + arg_text(value));
        o.name = value.as_text();
        return;
    }
    // Levels come from workbook cells as they stand; TERVANO takes an empty or
    // text cell too, so keep what was sent and link only real levels.
    auto level = [&]() -> Value {
        if (value.is_number()) return Value(value.as_number());
        if (value.is_none() || value.kind() == Value::Kind::text) return value;
        throw CallError(o.name + "." + name + " needs a level (a number, a text or None), got " + arg_text(value));
    };
    if (o.type == "Borehole" && name == "Head") {
        require_mode(Mode::soil, "Changing a borehole");
        o.props.insert_or_assign("Head", level());
        return;
    }
    if (o.type == "Zone" && (name == "Top" || name == "Bottom")) {
        require_mode(Mode::soil, "Changing a soil layer");
        Value v = level();
        o.props.insert_or_assign(name, v);
        if (v.is_number()) link_levels(o, name, v.as_number());
        return;
    }
    if (o.props.contains(name) || name == "_trv_type")
        throw CallError("Property '" + name + "' of " + o.name + " cannot be written");
    throw CallError(o.name + " has no property '" + name + "'");
}

// Layers in a borehole are contiguous: a bottom is the next layer's top.
void Project::link_levels(const Object& zone, const std::string& which, double level) {
    const auto& layers = by_type_["SoilLayer"];
    auto pos = std::find(layers.begin(), layers.end(), zone.owner);
    if (pos == layers.end()) return;
    const Object& layer = objects_.at(*pos);
    auto slot = std::find(layer.children.begin(), layer.children.end(), zone.num) - layer.children.begin();
    auto neighbour = [&](std::ptrdiff_t step) -> Object* {
        auto at = (pos - layers.begin()) + step;
        if (at < 0 || at >= static_cast<std::ptrdiff_t>(layers.size())) return nullptr;
        const Object& other = objects_.at(layers[static_cast<std::size_t>(at)]);
        if (slot >= static_cast<std::ptrdiff_t>(other.children.size())) return nullptr;
        return &objects_.at(other.children[static_cast<std::size_t>(slot)]);
    };
    if (which == "Bottom") {
        if (Object* below = neighbour(1)) below->props.insert_or_assign("Top", Value(level));
    } else if (Object* above = neighbour(-1)) {
        above->props.insert_or_assign("Bottom", Value(level));
    }
}

Value Project::index(const std::string& target, std::int64_t i) {
    if (!is_collection(target)) throw CallError(display_name(target) + " is not a collection and cannot be indexed");
    Collection c = collection(target);
    auto n = static_cast<std::int64_t>(c.items.size());
    std::int64_t k = i < 0 ? i + n : i;
    if (k < 0 || k >= n)
        throw CallError("Index " + std::to_string(i) + " is out of range for " + c.name + ", which holds " +
                        std::to_string(n) + (n == 1 ? " item" : " items"));
    return ref(objects_.at(c.items[static_cast<std::size_t>(k)]).id);
}

Value Project::slice(const std::string& target) {
    if (!is_collection(target)) throw CallError(display_name(target) + " is not a collection and cannot be sliced");
    std::vector<Value> out;
    for (auto num : collection(target).items) out.push_back(ref(objects_.at(num).id));
    return out;
}

std::int64_t Project::length(const std::string& target) {
    if (!is_collection(target)) throw CallError(display_name(target) + " is not a collection and has no length");
    return static_cast<std::int64_t>(collection(target).items.size());
}

// --- calls ---

Value Project::call(const std::string& target, const std::string& name, const std::vector<Value>& args) {
    if (target == "s") {
        if (name == "new") {
            expect_count("new", args, 0, "none");
            reset();
            return {};
        }
        throw CallError("The TERVANO server has no command '" + name + "'");
    }
    if (target == "g") return call_global(name, args);
    if (target == kContourId) {
        if (name == "initializerectangular") return cmd_initializerectangular(args);
        throw CallError("SoilContour has no command '" + name + "'");
    }
    if (is_collection(target)) {
        Collection c = collection(target);
        throw CallError(c.name + " has no command '" + name + "'");
    }
    Object* o = find(target);
    if (!o) throw CallError("The object " + target + " no longer exists in the project");
    return call_object(*o, name, args);
}

Value Project::call_object(Object& o, const std::string& name, const std::vector<Value>& args) {
    if (name == "rename") {
        expect_count(o.name + ".rename", args, 1, "the new name");
        set_object(o, "Name", args[0]);
        return {};
    }
    throw CallError(o.name + " has no command '" + name + "'");
}

Value Project::call_global(const std::string& name, const std::vector<Value>& args) {
    struct ModeSwitch {
        const char* name;
        Mode mode;
    };
    static const ModeSwitch switches[] = {{"gotosoil", Mode::soil},
                                          {"gotostructures", Mode::structures},
                                          {"gotomesh", Mode::mesh},
                                          {"gotostages", Mode::stages}};
    for (const auto& s : switches) {
        if (name == s.name) {
            expect_count(name, args, 0, "none");
            mode_ = s.mode;
            return {};
        }
    }
    if (name == "setproperties") return cmd_setproperties(args);
    if (name == "borehole") return cmd_borehole(args);
    if (name == "soillayer") return cmd_soillayer(args);
    if (name == "soilmat") return cmd_soilmat(args);
    if (name == "embeddedbeammat") return cmd_embeddedbeammat(args);
    if (name == "setmaterial") return cmd_setmaterial(args);
    if (name == "point") return cmd_point(args);
    if (name == "line") return cmd_line(args);
    if (name == "embeddedbeam") return cmd_embeddedbeam(args);
    if (name == "beammat") return cmd_beammat(args);
    if (name == "platemat") return cmd_platemat(args);
    if (name == "beam") return cmd_beam(args);
    if (name == "surface") return cmd_surface(args);
    if (name == "plate") return cmd_plate(args);
    if (name == "neginterface" || name == "posinterface") return cmd_interface(name, args);
    if (name == "lineload" || name == "surfload") return cmd_load(name, args);
    throw CallError("TERVANO Input has no command '" + name + "'");
}

Value Project::cmd_setproperties(const Args& args) {
    auto props = property_args("setproperties", args);
    check_props("setproperties", props, project_props(), "the project");
    for (auto& [k, v] : props) properties_.insert_or_assign(k, v);
    return {};
}

Value Project::cmd_initializerectangular(const Args& args) {
    require_mode(Mode::soil, "SoilContour.initializerectangular");
    expect_count("initializerectangular", args, 4, "xmin, ymin, xmax, ymax");
    double xmin = number_arg("initializerectangular", args, 0, "xmin");
    double ymin = number_arg("initializerectangular", args, 1, "ymin");
    double xmax = number_arg("initializerectangular", args, 2, "xmax");
    double ymax = number_arg("initializerectangular", args, 3, "ymax");
    contour_ = {{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}};
    return {};
}

Object& Project::add_zone(Object& layer, const Object& borehole) {
    // The new zone continues from the zone above it in the same borehole.
    double top = 0.0;
    const auto& layers = by_type_["SoilLayer"];
    auto pos = std::find(layers.begin(), layers.end(), layer.num);
    std::size_t slot = layer.children.size();
    if (pos != layers.begin() && pos != layers.end()) {
        const Object& above = objects_.at(*(pos - 1));
        if (slot < above.children.size()) {
            const Value& bottom = objects_.at(above.children[slot]).props.at("Bottom");
            if (bottom.is_number()) top = bottom.as_number();
        }
    }
    double thickness = layer.props.at("Thickness").as_number();
    Object& zone = create("Zone", "");
    zone.name = layer.name + "_Zone_" + std::to_string(slot + 1);
    zone.owner = layer.num;
    zone.props.insert_or_assign("Borehole", ObjectRef{borehole.id, "", ""});
    zone.props.insert_or_assign("Top", Value(top));
    zone.props.insert_or_assign("Bottom", Value(top - thickness));
    objects_.at(layer.num).children.push_back(zone.num);
    return zone;
}

Value Project::cmd_borehole(const Args& args) {
    require_mode(Mode::soil, "borehole");
    expect_count("borehole", args, 2, "x, y");
    double x = number_arg("borehole", args, 0, "x");
    double y = number_arg("borehole", args, 1, "y");
    Object& b = create("Borehole", "Borehole");
    b.props.insert_or_assign("x", Value(x));
    b.props.insert_or_assign("y", Value(y));
    b.props.insert_or_assign("Head", Value(0.0));
    std::string id = b.id;
    for (auto num : std::vector<std::uint64_t>(by_type_["SoilLayer"])) add_zone(objects_.at(num), *find(id));
    return ref(id);
}

Value Project::cmd_soillayer(const Args& args) {
    require_mode(Mode::soil, "soillayer");
    if (args.size() != 1 && args.size() != 2)
        throw CallError("soillayer takes 1 or 2 arguments (optionally a borehole, then a thickness), got " +
                        std::to_string(args.size()));
    if (args.size() == 2) object_arg(args[0], "soillayer", 0, "Borehole");
    double thickness = number_arg("soillayer", args, args.size() - 1, "thickness");
    if (!(thickness >= 0.0)) throw CallError("soillayer: the thickness must not be negative, got " + args.back().text());
    Object& layer = create("SoilLayer", "Soillayer");
    layer.props.insert_or_assign("Thickness", Value(thickness));
    layer.props.insert_or_assign("Material", Value());
    std::string id = layer.id;
    if (auto it = by_type_.find("Borehole"); it != by_type_.end())
        for (auto num : std::vector<std::uint64_t>(it->second)) add_zone(*find(id), objects_.at(num));
    return ref(id);
}

Value Project::cmd_soilmat(const Args& args) {
    auto props = property_args("soilmat", args);
    check_props("soilmat", props, soilmat_props(), "a soil material");
    Object& m = create("SoilMat", "SoilMat");
    if (auto name = text_prop(props, "Identification"); !name.empty()) m.name = name;
    for (auto& [k, v] : props) m.props.insert_or_assign(k, v);
    return ref(m.id);
}

Value Project::cmd_embeddedbeammat(const Args& args) {
    auto props = property_args("embeddedbeammat", args);
    check_props("embeddedbeammat", props, embeddedbeammat_props(), "an embedded beam material");
    Object& m = create("EmbeddedBeamMat", "EmbeddedBeamMat");
    if (auto name = text_prop(props, "Identification"); !name.empty()) m.name = name;
    for (auto& [k, v] : props) m.props.insert_or_assign(k, v);
    return ref(m.id);
}

Value Project::cmd_beammat(const Args& args) {
    auto props = property_args("beammat", args);
    check_props("beammat", props, beammat_props(), "a beam material");
    Object& m = create("BeamMat", "BeamMat");
    if (auto name = text_prop(props, "Identification"); !name.empty()) m.name = name;
    for (auto& [k, v] : props) m.props.insert_or_assign(k, v);
    return ref(m.id);
}

Value Project::cmd_platemat(const Args& args) {
    auto props = property_args("platemat", args);
    check_props("platemat", props, platemat_props(), "a plate material");
    Object& m = create("PlateMat", "PlateMat");
    if (auto name = text_prop(props, "Identification"); !name.empty()) m.name = name;
    for (auto& [k, v] : props) m.props.insert_or_assign(k, v);
    return ref(m.id);
}

Value Project::cmd_setmaterial(const Args& args) {
    expect_count("setmaterial", args, 2, "the object or a list of objects, then the material");
    struct Pairing {
        const char* target;
        const char* material;
    };
    static const Pairing pairings[] = {{"SoilLayer", "SoilMat"},
                                       {"EmbeddedBeam", "EmbeddedBeamMat"},
                                       {"Beam", "BeamMat"},
                                       {"Plate", "PlateMat"}};
    const Value& mat_arg = args[1];
    Object* mat = mat_arg.kind() == Value::Kind::object ? find(mat_arg.as_object().id) : nullptr;
    if (!mat) throw CallError("setmaterial: argument 2 must be a material, got " + arg_text(mat_arg));
    std::vector<Value> targets = args[0].kind() == Value::Kind::list ? args[0].as_list() : Args{args[0]};
    std::vector<Object*> objs;
    for (const auto& t : targets) {
        Object* o = t.kind() == Value::Kind::object ? find(t.as_object().id) : nullptr;
        if (!o) throw CallError("setmaterial: argument 1 must be an object or a list of objects, got " + arg_text(t));
        auto p = std::find_if(std::begin(pairings), std::end(pairings),
                              [&](const Pairing& pr) { return o->type == pr.target; });
        if (p == std::end(pairings)) throw CallError("setmaterial: a " + o->type + " takes no material");
        if (mat->type != p->material)
            throw CallError("setmaterial: " + o->name + " needs a " + p->material + ", got the " + mat->type + " " +
                            mat->name);
        objs.push_back(o);
    }
    for (Object* o : objs) o->props.insert_or_assign("Material", ObjectRef{mat->id, "", ""});
    return {};
}

Object& Project::make_point(double x, double y, double z) {
    Object& p = create("Point", "Point");
    p.props.insert_or_assign("x", Value(x));
    p.props.insert_or_assign("y", Value(y));
    p.props.insert_or_assign("z", Value(z));
    return p;
}

Value Project::cmd_point(const Args& args) {
    require_mode(Mode::structures, "point");
    double xyz[3];
    if (args.size() == 1 && as_triple(args[0], xyz)) return ref(make_point(xyz[0], xyz[1], xyz[2]).id);
    expect_count("point", args, 3, "x, y, z");
    for (std::size_t k = 0; k < 3; ++k) xyz[k] = number_arg("point", args, k, k == 0 ? "x" : k == 1 ? "y" : "z");
    return ref(make_point(xyz[0], xyz[1], xyz[2]).id);
}

Value Project::cmd_line(const Args& args) {
    require_mode(Mode::structures, "line");
    expect_count("line", args, 2, "start and end, each a point or (x, y, z)");
    std::string ends[2];
    for (std::size_t k = 0; k < 2; ++k) {
        double xyz[3];
        if (as_triple(args[k], xyz)) continue;
        if (args[k].kind() != Value::Kind::object)
            throw CallError("line: argument " + std::to_string(k + 1) + " must be a point or (x, y, z), got " +
                            arg_text(args[k]));
        ends[k] = object_arg(args[k], "line", k, "Point").id;
    }
    // Points are created only after both arguments passed, so a refused call
    // leaves nothing behind.
    for (std::size_t k = 0; k < 2; ++k) {
        double xyz[3];
        if (ends[k].empty() && as_triple(args[k], xyz)) ends[k] = make_point(xyz[0], xyz[1], xyz[2]).id;
    }
    Object& line = create("Line", "Line");
    line.props.insert_or_assign("First", ObjectRef{ends[0], "", ""});
    line.props.insert_or_assign("Second", ObjectRef{ends[1], "", ""});
    return std::vector<Value>{ref(ends[0]), ref(ends[1]), ref(line.id)};
}

Value Project::cmd_embeddedbeam(const Args& args) {
    require_mode(Mode::structures, "embeddedbeam");
    expect_count("embeddedbeam", args, 1, "a line");
    Object& line = object_arg(args[0], "embeddedbeam", 0, "Line");
    std::string line_id = line.id;
    Object& beam = create("EmbeddedBeam", "EmbeddedBeam");
    beam.props.insert_or_assign("Line", ObjectRef{line_id, "", ""});
    beam.props.insert_or_assign("Material", Value());
    return ref(beam.id);
}

}  // namespace halvora::standin::detail
