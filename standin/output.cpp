#include "standin/output.h"

#include <algorithm>

#include "standin/project.h"

namespace halvora::standin::detail {
namespace {

constexpr const char* kCollPrefix = "out:coll:";
constexpr const char* kNamePrefix = "out:name:";
constexpr const char* kTypesId = kResultTypesId;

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

Call OutputGlobal::checked_call(const OutputCommand& row, const std::vector<Value>& args) const {
    const auto& params = row.args.params;
    if (args.size() != params.size())
        throw CallError(row.name + " takes " +
                        (params.empty() ? std::string("no arguments")
                                        : std::to_string(params.size()) + " arguments (" + row.args.shape + ")") +
                        ", got " + std::to_string(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i)
        if (params[i].kind == ArgKind::object) object_arg(args[i], row.name, i, params[i].type);
    return Call{row.name, args, {}, nullptr, {}};
}

Value OutputGlobal::call(const std::string& target, const std::string& name, const std::vector<Value>& args) {
    const auto& rows = commands();
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const OutputCommand& r) { return r.target == target && r.name == name; });
    if (row != rows.end()) return row->run(*this, checked_call(*row, args));
    if (target != kOutputGlobal)
        throw CallError(display_name(target) + " has no command '" + name + "' on TERVANO Output");
    throw CallError("TERVANO Output has no command '" + name + "'");
}

}  // namespace halvora::standin::detail
