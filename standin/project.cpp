#include "standin/project.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "standin/commands.h"

namespace halvora::standin::detail {
namespace {

constexpr const char* kContourId = "contour";

}  // namespace

void Project::reset() {
    mode_ = Mode::soil;
    properties_.clear();
    contour_.clear();
    objects_.clear();
    by_type_.clear();
    erased_.clear();
    counters_.clear();
    kind_counters_.clear();
    staging_ = StagingState{};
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
    for (const auto& def : collection_table()) {
        if (rest != def.name) continue;
        Collection c{def.name, {}};
        if (def.types.size() == 1) {
            c.items = of_type(def.types[0]);
        } else {
            // Numbers grow with creation, so sorting restores creation order.
            for (const auto& type : def.types) {
                const auto& items = of_type(type);
                c.items.insert(c.items.end(), items.begin(), items.end());
            }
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
        // Named without reading its items: every call on a collection logs its name.
        for (const auto& def : collection_table())
            if (id.compare(5, std::string::npos, def.name) == 0) return {id, "Collection", def.name};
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

void Project::require_mode(const std::vector<Mode>& allowed, const std::string& what) const {
    if (std::find(allowed.begin(), allowed.end(), mode_) != allowed.end()) return;
    std::string needed;
    for (std::size_t i = 0; i < allowed.size(); ++i) needed += (i ? " or " : "") + std::string(mode_name(allowed[i]));
    throw CallError(what + " is not available in " + std::string(mode_name(mode_)) + " mode; it needs " + needed +
                    " mode");
}

const std::vector<std::uint64_t>& Project::of_type(const std::string& type) const {
    static const std::vector<std::uint64_t> none;
    auto it = by_type_.find(type);
    if (it == by_type_.end()) return none;
    if (auto gone = erased_.find(type); gone != erased_.end() && !gone->second.empty()) {
        std::erase_if(it->second, [&](std::uint64_t num) { return gone->second.contains(num); });
        gone->second.clear();
    }
    return it->second;
}

std::vector<ObjectInfo> Project::objects(std::string_view type) const {
    std::vector<ObjectInfo> out;
    for (auto num : of_type(std::string(type))) out.push_back(info(objects_.at(num)));
    return out;
}

std::optional<ObjectInfo> Project::object_named(std::string_view name) const {
    for (const auto& [num, o] : objects_)
        if (o.name == name) return info(o);
    return std::nullopt;
}

std::vector<ObjectInfo> Project::zones(std::size_t layer) const {
    const auto& layers = of_type("SoilLayer");
    if (layer >= layers.size()) return {};
    std::vector<ObjectInfo> out;
    for (auto num : objects_.at(layers[layer]).children) out.push_back(info(objects_.at(num)));
    return out;
}

// --- the four access operations ---

Value Project::get(const std::string& target, const std::string& name) {
    if (target == "g") {
        if (auto v = staging_read(*this, name)) return *v;
        for (const auto& def : collection_table())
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
    if (staging_write(*this, o, name, value)) return;
    // Levels come from workbook cells as they stand; TERVANO takes an empty or
    // text cell too, so keep what was sent and link only real levels.
    auto level = [&]() -> Value {
        if (value.is_number()) return Value(value.as_number());
        if (value.is_none() || value.kind() == Value::Kind::text) return value;
        throw CallError(o.name + "." + name + " needs a level (a number, a text or None), got " + arg_text(value));
    };
    if (o.type == "Borehole" && name == "Head") {
        require_mode({Mode::soil}, "Changing a borehole");
        o.props.insert_or_assign("Head", level());
        return;
    }
    if (o.type == "Zone" && (name == "Top" || name == "Bottom")) {
        require_mode({Mode::soil}, "Changing a soil layer");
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
    const auto& layers = of_type("SoilLayer");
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
    // Counted without reading the lists, which a burst of deletions leaves to tidy.
    for (const auto& def : collection_table()) {
        if (target.compare(5, std::string::npos, def.name) != 0) continue;
        std::size_t n = 0;
        for (const auto& type : def.types) {
            if (auto it = by_type_.find(type); it != by_type_.end()) n += it->second.size();
            if (auto gone = erased_.find(type); gone != erased_.end()) n -= gone->second.size();
        }
        return static_cast<std::int64_t>(n);
    }
    return static_cast<std::int64_t>(collection(target).items.size());
}

// --- calls ---

Value Project::call(const std::string& target, const std::string& name, const std::vector<Value>& args) {
    std::string type;
    std::string who = name;  // calls on the globals name the bare command
    std::string unknown;     // the refusal of a command the target lacks
    std::string mode_who;    // when the mode refusal names it otherwise
    Object* self = nullptr;
    std::vector<std::uint64_t> items;
    if (target == "s") {
        type = kServer;
        unknown = "The TERVANO server";
    } else if (target == "g") {
        type = kGlobal;
        unknown = "TERVANO Input";
    } else if (target == kContourId) {
        // Argument refusals name the bare command and the mode refusal
        // SoilContour.<command>, as they always have.
        type = kSoilContour;
        unknown = kSoilContour;
        mode_who = unknown + "." + name;
    } else if (is_collection(target)) {
        type = "Collection";
        Collection c = collection(target);
        unknown = c.name;
        items = std::move(c.items);
        who = unknown + "." + name;
    } else {
        self = find(target);
        if (!self) throw CallError("The object " + target + " no longer exists in the project");
        type = self->type;
        unknown = self->name;
        who = unknown + "." + name;
    }
    const Command* row = find_command(type, name, self != nullptr);
    if (!row) throw CallError(unknown + " has no command '" + name + "'");
    Call call = checked_call(*this, *row, std::move(who), args, mode_who);
    call.self = self;
    call.items = std::move(items);
    return row->run(*this, call);
}

}  // namespace halvora::standin::detail
