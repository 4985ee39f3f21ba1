#include "standin/output.h"

#include <algorithm>

#include "standin/project.h"

namespace halvora::standin::detail {
namespace {

constexpr const char* kCollPrefix = "out:coll:";
constexpr const char* kNamePrefix = "out:name:";
constexpr const char* kTypesId = "out:ResultTypes";

struct ResultGroup {
    const char* name;
    std::vector<const char*> members;
};

const std::vector<ResultGroup>& result_groups() {
    static const std::vector<ResultGroup> groups = {
        {"Soil", {"Ux", "Uy", "Uz"}},
        {"Interface", {"InterfaceEffectiveNormalStress"}},
        {"Plate", {"M11", "M22"}},
        {"EmbeddedBeam", {kPileQuantities.begin(), kPileQuantities.end()}},
    };
    return groups;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

const char* collection_type(const std::string& name) {
    if (name == "Phases") return "Phase";
    if (name == "EmbeddedBeams") return "EmbeddedBeam";
    return nullptr;
}

Value texts_of(const std::vector<ObjectInfo>& objects) {
    std::vector<Value> out;
    for (const auto& o : objects) out.emplace_back(o.name);
    return out;
}

}  // namespace

ObjectRef OutputGlobal::ref(const std::string& id) const {
    if (id == "g") return {id, "Global", "g_o"};
    if (starts_with(id, "out:")) return {id, "", display_name(id)};
    return project_.ref(id);
}

std::string OutputGlobal::display_name(const std::string& id) const {
    if (id == "g") return "g_o";
    if (starts_with(id, kCollPrefix)) return id.substr(std::char_traits<char>::length(kCollPrefix));
    if (starts_with(id, kNamePrefix)) return display_name(id.substr(std::char_traits<char>::length(kNamePrefix))) + ".Name";
    if (starts_with(id, "out:")) return id.substr(4);
    return project_.display_name(id);
}

std::vector<ObjectInfo> OutputGlobal::collection(const std::string& id) const {
    const char* type = collection_type(id.substr(std::char_traits<char>::length(kCollPrefix)));
    if (!type) throw CallError(display_name(id) + " is not a collection of TERVANO Output");
    return project_.objects(type);
}

Value OutputGlobal::get(const std::string& target, const std::string& name) {
    if (target == "g") {
        if (collection_type(name)) return Value(ref(kCollPrefix + name));
        if (name == "ResultTypes") return Value(ref(kTypesId));
        if (name == "_trv_type") return Value("Global");
        throw CallError("TERVANO Output has no property '" + name + "'");
    }
    if (target == kTypesId) {
        for (const auto& g : result_groups())
            if (name == g.name) return Value(ref(std::string(kTypesId) + "." + name));
        throw CallError("ResultTypes has no group '" + name + "'");
    }
    if (starts_with(target, kTypesId) && std::count(target.begin(), target.end(), '.') == 1) {
        std::string group = target.substr(std::char_traits<char>::length(kTypesId) + 1);
        for (const auto& g : result_groups())
            if (group == g.name && std::find_if(g.members.begin(), g.members.end(),
                                                [&](const char* m) { return name == m; }) != g.members.end())
                return Value(ref(target + "." + name));
        throw CallError("ResultTypes." + group + " has no result type '" + name + "'");
    }
    if (starts_with(target, kNamePrefix)) {
        if (name != "value") throw CallError(display_name(target) + " has no property '" + name + "'");
        std::string of = target.substr(std::char_traits<char>::length(kNamePrefix));
        if (starts_with(of, kCollPrefix)) return texts_of(collection(of));
        ObjectRef r = project_.ref(of);
        if (r.type.empty()) throw CallError("The object " + of + " no longer exists in the project");
        return Value(r.name);
    }
    if (starts_with(target, kCollPrefix)) {
        collection(target);
        if (name == "Name") return Value(ref(kNamePrefix + target));
        throw CallError(display_name(target) + " has no property '" + name + "' on TERVANO Output");
    }
    ObjectRef r = project_.ref(target);
    if (r.type.empty() || starts_with(target, "out:"))
        throw CallError("The object " + target + " is not known to TERVANO Output");
    if (name == "Name") return Value(ref(kNamePrefix + target));
    if (name == "_trv_type") return Value(r.type);
    throw CallError(r.name + " has no property '" + name + "' on TERVANO Output");
}

Value OutputGlobal::index(const std::string& target, std::int64_t i) {
    if (!starts_with(target, kCollPrefix)) throw CallError(display_name(target) + " is not a collection and cannot be indexed");
    auto items = collection(target);
    auto n = static_cast<std::int64_t>(items.size());
    std::int64_t k = i < 0 ? i + n : i;
    if (k < 0 || k >= n)
        throw CallError("Index " + std::to_string(i) + " is out of range for " + display_name(target) + ", which holds " +
                        std::to_string(n) + (n == 1 ? " item" : " items"));
    return Value(project_.ref(items[static_cast<std::size_t>(k)].id));
}

Value OutputGlobal::slice(const std::string& target) {
    if (!starts_with(target, kCollPrefix)) throw CallError(display_name(target) + " is not a collection and cannot be sliced");
    std::vector<Value> out;
    for (const auto& o : collection(target)) out.emplace_back(project_.ref(o.id));
    return out;
}

std::int64_t OutputGlobal::length(const std::string& target) {
    if (!starts_with(target, kCollPrefix)) throw CallError(display_name(target) + " is not a collection and has no length");
    return static_cast<std::int64_t>(collection(target).size());
}

ObjectInfo OutputGlobal::object_arg(const Value& v, const std::string& command, std::size_t pos, const char* type) const {
    const std::string where = command + ": argument " + std::to_string(pos + 1);
    if (v.kind() == Value::Kind::object)
        for (const auto& o : project_.objects(type))
            if (o.id == v.as_object().id) return o;
    throw CallError(where + " must be an object of type " + type + ", got " + v.text());
}

std::string OutputGlobal::result_type_arg(const Value& v, const std::string& command, std::size_t pos,
                                          const char* group) const {
    const std::string prefix = std::string(kTypesId) + "." + group + ".";
    if (v.kind() == Value::Kind::object && starts_with(v.as_object().id, prefix.c_str()))
        return v.as_object().id.substr(prefix.size());
    throw CallError(command + ": argument " + std::to_string(pos + 1) + " must be a result type of ResultTypes." +
                    group + ", got " + v.text());
}

const ElasticModel& OutputGlobal::model(const ObjectInfo& phase) {
    auto calculated = phase.props.find("Calculated");
    if (calculated == phase.props.end() || calculated->second != Value(true))
        throw CallError("The phase " + phase.name + " has not been calculated, so it has no results");
    auto& slot = models_[phase.id];
    if (!slot) slot = std::make_unique<ElasticModel>(project_, phase, active_);
    return *slot;
}

Value OutputGlobal::call(const std::string& target, const std::string& name, const std::vector<Value>& args) {
    if (target != "g") throw CallError(display_name(target) + " has no command '" + name + "' on TERVANO Output");
    if (name == "close") {
        if (!args.empty()) throw CallError("close takes no arguments, got " + std::to_string(args.size()));
        closed_ = true;
        return {};
    }
    if (name == "getresults") {
        if (args.size() != 4)
            throw CallError("getresults takes 4 arguments (object, phase, result type, \"node\"), got " +
                            std::to_string(args.size()));
        ObjectInfo pile = object_arg(args[0], name, 0, "EmbeddedBeam");
        ObjectInfo phase = object_arg(args[1], name, 1, "Phase");
        std::string quantity = result_type_arg(args[2], name, 2, "EmbeddedBeam");
        if (args[3] != Value("node")) throw CallError("getresults: argument 4 must be \"node\", got " + args[3].text());
        std::vector<Value> out;
        for (double v : model(phase).pile(pile.id, quantity)) out.emplace_back(v);
        return out;
    }
    if (name == "getsingleresult") {
        if (args.size() != 4)
            throw CallError("getsingleresult takes 4 arguments (phase, result type, (x, y, z), a truth value), got " +
                            std::to_string(args.size()));
        ObjectInfo phase = object_arg(args[0], name, 0, "Phase");
        if (args[2].kind() != Value::Kind::list || args[2].as_list().size() != 3 ||
            !std::all_of(args[2].as_list().begin(), args[2].as_list().end(), [](const Value& v) { return v.is_number(); }))
            throw CallError("getsingleresult: argument 3 must be (x, y, z), got " + args[2].text());
        if (args[3].kind() != Value::Kind::boolean)
            throw CallError("getsingleresult: argument 4 must be a truth value, got " + args[3].text());
        double x = args[2].as_list()[0].as_number(), y = args[2].as_list()[1].as_number();
        const std::string id = args[1].kind() == Value::Kind::object ? args[1].as_object().id : std::string();
        const ElasticModel& m = model(phase);
        if (id == std::string(kTypesId) + ".Soil.Uz") return Value(m.soil_uz(x, y));
        if (id == std::string(kTypesId) + ".Soil.Ux" || id == std::string(kTypesId) + ".Soil.Uy") return Value(0.0);
        if (id == std::string(kTypesId) + ".Interface.InterfaceEffectiveNormalStress")
            return Value(m.interface_stress(x, y));
        if (id == std::string(kTypesId) + ".Plate.M11") return Value(m.plate_m11(x, y));
        if (id == std::string(kTypesId) + ".Plate.M22") return Value(m.plate_m22(x, y));
        throw CallError("getsingleresult: argument 2 must be a soil, interface or plate result type, got " +
                        args[1].text());
    }
    throw CallError("TERVANO Output has no command '" + name + "'");
}

}  // namespace halvora::standin::detail
