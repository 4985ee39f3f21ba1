// The stand-in's geometry check, intersection, mesh, phases, activation and
// calculation. STAGING.md describes the geometric model they follow.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_set>

#include "standin/commands.h"
#include "standin/project.h"
#include "text/number.h"
#include "text/split.h"

namespace halvora::standin::detail {
namespace {

using Args = std::vector<Value>;
using Triple = std::array<double, 3>;

constexpr double kLevelTolerance = 1e-6;


// Every object id the value refers to.
void referenced_ids(const Value& v, std::vector<std::string>& out) {
    if (v.kind() == Value::Kind::object) out.push_back(v.as_object().id);
    if (v.kind() == Value::Kind::list)
        for (const auto& x : v.as_list()) referenced_ids(x, out);
}

bool references(const Value& v, const std::unordered_set<std::string>& ids) {
    if (v.kind() == Value::Kind::object) return ids.contains(v.as_object().id);
    if (v.kind() == Value::Kind::list)
        return std::any_of(v.as_list().begin(), v.as_list().end(), [&](const Value& x) { return references(x, ids); });
    return false;
}

// v with every reference to `from` turned into one to `to`; true when it changed.
bool redirect(Value& v, const std::string& from, const std::string& to) {
    if (v.kind() == Value::Kind::object) {
        if (v.as_object().id != from) return false;
        v = Value(ObjectRef{to, "", ""});
        return true;
    }
    if (v.kind() != Value::Kind::list) return false;
    std::vector<Value> items = v.as_list();
    bool changed = false;
    for (auto& item : items) changed = redirect(item, from, to) || changed;
    if (changed) v = Value(std::move(items));
    return changed;
}

double distance(const Triple& a, const Triple& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::string num(double v) { return text::format_number(v); }

// Objects that take part in a phase's activity; the rest are definitions.
bool can_be_staged(const Object& o) {
    static const char* const fixed[] = {"Phase", "Deform", "Borehole", "SoilLayer", "Zone", "Group"};
    if (std::find(std::begin(fixed), std::end(fixed), o.type) != std::end(fixed)) return false;
    return !(o.type.ends_with("Mat") || o.type.ends_with("Material"));
}

bool is_geometry(const std::string& type) {
    return type == "Point" || type == "Line" || type == "Surface" || type == "Polygon";
}

struct MeshSetting {
    const char* name;
    bool flag;  // a truth value; otherwise a number
};
constexpr MeshSetting kMeshSettings[] = {{"Coarseness", false},
                                         {"UseEnhancedRefinements", true},
                                         {"EMRGlobalScale", false},
                                         {"EMRMinElementSize", false},
                                         {"UseSweptMeshing", true}};


// --- removing objects ---

// The object and everything built on it (a line's beams and loads, a
// surface's plates), but not the points it stands on.
void delete_with_dependents(Project& p, std::uint64_t num) {
    std::unordered_set<std::string> gone{p.at(num).id};
    std::vector<std::uint64_t> order{num};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [n, o] : p.all_objects()) {
            if (gone.contains(o.id) || o.type == "Group" || o.type == "Phase") continue;
            if (std::any_of(o.props.begin(), o.props.end(), [&](const auto& kv) { return references(kv.second, gone); })) {
                gone.insert(o.id);
                order.push_back(n);
                grew = true;
            }
        }
    }
    for (auto n : order) p.erase(n);
}

void delete_phase(Project& p, Object& phase) {
    StagingState& st = p.staging();
    if (phase.num == st.initial_phase) throw CallError("delete: the initial phase cannot be deleted");
    // Later phases now follow the deleted one's predecessor.
    const Value previous = phase.props.at("PreviousPhase");
    const Value self(ObjectRef{phase.id, "", ""});
    for (auto n : p.of_type("Phase")) {
        Object& other = p.at(n);
        if (other.props.at("PreviousPhase") == self) other.props.insert_or_assign("PreviousPhase", previous);
    }
    if (st.current_phase == phase.num) st.current_phase = p.find(previous.as_object().id)->num;
    const std::uint64_t num = phase.num;
    std::erase_if(st.activity, [&](const auto& kv) { return kv.first.second == num; });
    if (Object* d = p.find(phase.props.at("Deform").as_object().id)) p.erase(d->num);
    p.erase(num);
}

Value delete_object(Project& p, const Call& c) {
    const Value& arg = c.args[0];
    Object* o = arg.kind() == Value::Kind::object ? p.find(arg.as_object().id) : nullptr;
    if (!o) {
        if (arg.kind() == Value::Kind::object) throw CallError("delete: the object no longer exists");
        throw CallError("delete: argument 1 must be an object, got " + arg_text(arg));
    }
    if (o->type == "Phase") {
        p.require_mode({Mode::stages}, "Deleting a phase");
        delete_phase(p, *o);
        return {};
    }
    if (!is_geometry(o->type)) throw CallError("delete: a " + o->type + " cannot be deleted");
    p.require_mode({Mode::structures}, "Deleting geometry");
    if (o->type == "Point") {
        const auto& kept = p.staging().kept_next_to;
        auto it = kept.find(o->id);
        if (it != kept.end() && it->second != o->id && p.find(it->second)) {
            // A merge: what stood on the point now stands on its neighbour.
            const std::string from = o->id, to = it->second;
            p.erase(o->num);
            StagingState& st = p.staging();
            std::vector<std::uint64_t> nums = st.referrers[from];
            auto& all = p.all_objects();
            for (auto later = all.upper_bound(st.indexed_up_to); later != all.end(); ++later)
                nums.push_back(later->first);
            for (auto n : nums) {
                auto other = all.find(n);
                if (other == all.end()) continue;
                bool changed = false;
                for (auto& [k, v] : other->second.props) changed = redirect(v, from, to) || changed;
                if (changed) st.referrers[to].push_back(n);
            }
            st.referrers.erase(from);
            return {};
        }
    }
    delete_with_dependents(p, o->num);
    return {};
}

// --- geometry check ---

Triple position(const Object& point) {
    return {point.props.at("x").as_number(), point.props.at("y").as_number(), point.props.at("z").as_number()};
}

std::string proximity_report(const Project& project, double tolerance) {
    struct P {
        const Object* o;
        Triple at;
    };
    std::vector<P> pts;
    for (auto n : project.of_type("Point")) {
        const Object& o = project.at(n);
        const Triple t = position(o);
        if (std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2])) pts.push_back({&o, t});
    }
    // Points closer than the tolerance fall in the same or a neighbouring cell.
    std::vector<std::size_t> root(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) root[i] = i;
    auto find_root = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    if (tolerance > 0 && std::isfinite(tolerance)) {
        auto cell = [&](const Triple& t) {
            std::array<std::int64_t, 3> c{};
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<std::int64_t>(std::clamp(std::floor(t[k] / tolerance), -1e15, 1e15));
            return c;
        };
        std::map<std::array<std::int64_t, 3>, std::vector<std::size_t>> grid;
        for (std::size_t i = 0; i < pts.size(); ++i) grid[cell(pts[i].at)].push_back(i);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const auto c = cell(pts[i].at);
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        auto it = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
                        if (it == grid.end()) continue;
                        for (std::size_t j : it->second)
                            if (j > i && distance(pts[i].at, pts[j].at) < tolerance) {
                                const std::size_t a = find_root(i), b = find_root(j);
                                root[std::max(a, b)] = std::min(a, b);
                            }
                    }
        }
    }
    // Each cluster keeps its first-made point; every other one is a row.
    std::map<std::size_t, std::vector<std::size_t>> clusters;
    for (std::size_t i = 0; i < pts.size(); ++i) clusters[find_root(i)].push_back(i);
    std::vector<std::string> rows;
    for (auto& [r, members] : clusters) {
        const P& kept = pts[members.front()];
        for (std::size_t m = 1; m < members.size(); ++m) {
            const P& q = pts[members[m]];
            rows.push_back(std::to_string(rows.size() + 1) + "  " + q.o->name + "  " + kept.o->name + "  " +
                           num(distance(q.at, kept.at)));
        }
    }
    std::string out = "Geometry check with tolerance " + num(tolerance) + ": " + std::to_string(rows.size()) +
                      " point" + (rows.size() == 1 ? "" : "s") + " closer to another than the tolerance\n";
    out += "Nr  Name  Near  Distance\n";
    for (const auto& row : rows) out += row + "\n";
    return out;
}

// Rows name the point to delete and the one it lies beside; a later delete
// of the first merges it into the second.
void remember_neighbours(Project& p, const std::string& report) {
    std::unordered_map<std::string, std::string> point_ids;
    for (auto n : p.of_type("Point")) point_ids.emplace(p.at(n).name, p.at(n).id);
    auto& kept = p.staging().kept_next_to;
    kept.clear();
    std::size_t line = 0;
    for (std::size_t start = 0; start <= report.size(); ++line) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const auto fields = text::split_whitespace(std::string_view(report).substr(start, end - start));
        start = end + 1;
        if (line < 2 || fields.size() < 3) continue;
        auto a = point_ids.find(std::string(fields[1]));
        auto b = point_ids.find(std::string(fields[2]));
        if (a != point_ids.end() && b != point_ids.end()) kept[a->second] = b->second;
    }
    // Both ends of a row: a kept point may be merged by a later row too.
    std::unordered_set<std::string> involved;
    for (const auto& [from, to] : kept) involved.insert({from, to});
    auto& referrers = p.staging().referrers;
    referrers.clear();
    std::vector<std::string> ids;
    for (const auto& [n, o] : p.all_objects()) {
        ids.clear();
        for (const auto& [k, v] : o.props) referenced_ids(v, ids);
        for (const auto& id : ids)
            if (involved.contains(id))
                referrers[id].push_back(n);
    }
    p.staging().indexed_up_to = p.all_objects().empty() ? 0 : p.all_objects().rbegin()->first;
}

Value checkgeometry(Project& p, const Call& c) {
    const StagingHooks& hooks = p.hooks();
    std::string report = hooks.report ? *hooks.report : proximity_report(p, c.args[0].as_number());
    for (const auto& row : hooks.extra_rows) report += row + "\n";
    remember_neighbours(p, report);
    return Value(report);
}

// --- intersection and mesh ---

// The corners of a surface: a property holding its points.
std::vector<Triple> corners_of(const Project& p, const Object& surface) {
    for (const auto& [key, v] : surface.props) {
        if (v.kind() != Value::Kind::list || v.as_list().size() < 3) continue;
        std::vector<Triple> out;
        for (const auto& item : v.as_list()) {
            const Object* q = item.kind() == Value::Kind::object ? p.find(item.as_object().id) : nullptr;
            if (!q || q->type != "Point") break;
            out.push_back(position(*q));
        }
        if (out.size() == v.as_list().size()) return out;
    }
    return {};
}

std::vector<CutObject> intersect(const Project& p) {
    std::vector<CutObject> cuts;

    // The structure: its surfaces, and their outline at the lowest level.
    std::vector<std::pair<const Object*, std::vector<Triple>>> surfaces;
    for (auto n : p.of_type("Surface"))
        if (auto c = corners_of(p, p.at(n)); !c.empty()) surfaces.emplace_back(&p.at(n), c);
    double base = std::numeric_limits<double>::infinity();
    for (const auto& [o, corners] : surfaces)
        for (const auto& c : corners) base = std::min(base, c[2]);
    double ox0 = std::numeric_limits<double>::infinity(), oy0 = ox0, ox1 = -ox0, oy1 = -ox0;
    for (const auto& [o, corners] : surfaces)
        for (const auto& c : corners)
            if (std::abs(c[2] - base) <= kLevelTolerance) {
                ox0 = std::min(ox0, c[0]), ox1 = std::max(ox1, c[0]);
                oy0 = std::min(oy0, c[1]), oy1 = std::max(oy1, c[1]);
            }

    // The soil: each layer between its first zone's levels, over the contour.
    const auto& contour = p.contour();
    if (contour.size() == 4 && !p.of_type("Borehole").empty()) {
        const double cx0 = std::min(contour[0].first, contour[2].first);
        const double cx1 = std::max(contour[0].first, contour[2].first);
        const double cy0 = std::min(contour[0].second, contour[2].second);
        const double cy1 = std::max(contour[0].second, contour[2].second);
        // The part of the outline over the contour.
        const double ix0 = std::max(ox0, cx0), ix1 = std::min(ox1, cx1);
        const double iy0 = std::max(oy0, cy0), iy1 = std::min(oy1, cy1);
        std::size_t number = 0;
        for (auto layer_num : p.of_type("SoilLayer")) {
            ++number;
            const Object& layer = p.at(layer_num);
            if (layer.children.empty()) continue;
            const Object& zone = p.at(layer.children.front());
            const Value& top_v = zone.props.at("Top");
            const Value& bottom_v = zone.props.at("Bottom");
            if (!top_v.is_number() || !bottom_v.is_number()) continue;
            const double top = std::max(top_v.as_number(), bottom_v.as_number());
            const double bottom = std::min(top_v.as_number(), bottom_v.as_number());
            if (!(top > bottom) || !(cx1 > cx0) || !(cy1 > cy0)) continue;

            const std::string prefix = "BoreholeVolume_" + std::to_string(number) + "_";
            const CutObject whole{prefix + "1", true, {cx0, cy0, bottom}, {cx1, cy1, top},
                                  {(cx0 + cx1) / 2, (cy0 + cy1) / 2, (bottom + top) / 2}};
            const double inner_bottom = std::max(bottom, base);
            if (!(ix1 > ix0 && iy1 > iy0 && top > inner_bottom)) {
                cuts.push_back(whole);
                continue;
            }
            const CutObject inner{prefix + "2", true, {ix0, iy0, inner_bottom}, {ix1, iy1, top},
                                  {(ix0 + ix1) / 2, (iy0 + iy1) / 2, (inner_bottom + top) / 2}};
            const double v_whole = (cx1 - cx0) * (cy1 - cy0) * (top - bottom);
            const double v_inner = (ix1 - ix0) * (iy1 - iy0) * (top - inner_bottom);
            const double v_rest = v_whole - v_inner;
            if (v_rest > v_whole * 1e-12) {
                // The rest keeps the layer's box; its centroid is the true one.
                CutObject rest = whole;
                for (int k = 0; k < 3; ++k)
                    rest.centroid[k] = (v_whole * whole.centroid[k] - v_inner * inner.centroid[k]) / v_rest;
                cuts.push_back(rest);
            }
            cuts.push_back(inner);
        }
    }

    for (const auto& [o, corners] : surfaces) {
        CutObject c{o->name + "_1", false, {}, {}, {}};
        for (int k = 0; k < 3; ++k) {
            c.lo[k] = c.hi[k] = corners.front()[k];
            double sum = 0;
            for (const auto& q : corners) {
                c.lo[k] = std::min(c.lo[k], q[k]);
                c.hi[k] = std::max(c.hi[k], q[k]);
                sum += q[k];
            }
            c.centroid[k] = sum / static_cast<double>(corners.size());
        }
        cuts.push_back(c);
    }
    return cuts;
}

Value dumpcutobjects(Project& p, const Call&) {
    if (p.hooks().cut_dump) return Value(*p.hooks().cut_dump);
    std::string out;
    for (const auto& c : p.staging().cuts) {
        out += c.name + ":\n";
        out += "Centroid = (" + num(c.centroid[0]) + "; " + num(c.centroid[1]) + "; " + num(c.centroid[2]) +
               ") BB = (" + num(c.lo[0]) + "; " + num(c.lo[1]) + "; " + num(c.lo[2]) + ") -> (" + num(c.hi[0]) +
               "; " + num(c.hi[1]) + "; " + num(c.hi[2]) + ")\n";
    }
    return Value(out);
}

Value mesh(Project& p, const Call& c) {
    if (c.props.size() != std::size(kMeshSettings))
        throw CallError("mesh takes the " + std::to_string(std::size(kMeshSettings)) +
                        " settings Coarseness, UseEnhancedRefinements, EMRGlobalScale, EMRMinElementSize and "
                        "UseSweptMeshing, got " + std::to_string(c.props.size()));
    for (const auto& prop : c.props) {
        const std::string& key = prop.first;  // not a binding: clang 14 (the fuzz build) cannot capture those
        const Value& value = prop.second;
        auto s = std::find_if(std::begin(kMeshSettings), std::end(kMeshSettings),
                              [&](const MeshSetting& m) { return key == m.name; });
        if (s == std::end(kMeshSettings)) throw CallError("mesh: '" + key + "' is not a mesh setting");
        if (s->flag ? value.kind() != Value::Kind::boolean : !value.is_number())
            throw CallError("mesh: " + key + " needs " + (s->flag ? "True or False" : "a number") + ", got " +
                            arg_text(value));
    }
    p.staging().meshed = true;
    return {};
}

// --- phases ---

Object& new_phase(Project& p, const std::string& name_prefix, const Object* previous) {
    Object& phase = p.create("Phase", name_prefix);
    const std::string id = phase.id;
    Object& d = p.create("Deform", "");
    d.name = phase.name + ".Deform";
    if (previous) {
        for (const auto& [k, v] : p.find(previous->props.at("Deform").as_object().id)->props) d.props.insert_or_assign(k, v);
    } else {
        d.props.insert_or_assign("UseDefaultIterationParams", Value(true));
        d.props.insert_or_assign("ArcLengthControl", Value(1));
        d.props.insert_or_assign("UseLineSearch", Value(false));
        d.props.insert_or_assign("UseGradualError", Value(false));
    }
    Object& made = *p.find(id);
    made.props.insert_or_assign("Solver", previous ? previous->props.at("Solver") : Value(0));
    made.props.insert_or_assign("Deform", ObjectRef{d.id, "", ""});
    made.props.insert_or_assign("PreviousPhase", previous ? Value(ObjectRef{previous->id, "", ""}) : Value());
    made.props.insert_or_assign("Calculated", Value(false));
    return made;
}

Value phase(Project& p, const Call& c) {
    const Object& previous = p.object_arg(c.args[0], c.who, 0, "Phase");
    const std::uint64_t after = previous.num;
    Object& made = new_phase(p, "Phase", &previous);
    // Phases are listed in their order: the new one right after the one it follows.
    p.place_after(made.num, after);
    return p.ref(made.id);
}

Value setcurrentphase(Project& p, const Call& c) {
    p.staging().current_phase = p.object_arg(c.args[0], c.who, 0, "Phase").num;
    return {};
}

// --- groups, activation, calculation ---

Value group(Project& p, const Call& c) {
    if (c.args[0].kind() != Value::Kind::list)
        throw CallError("group: argument 1 must be a list of objects, got " + arg_text(c.args[0]));
    std::vector<Value> members;
    for (const auto& item : c.args[0].as_list()) {
        Object* o = item.kind() == Value::Kind::object ? p.find(item.as_object().id) : nullptr;
        if (!o) throw CallError("group: every member must be an object of the project, got " + arg_text(item));
        members.push_back(ObjectRef{o->id, "", ""});
    }
    Object& g = p.create("Group", "Group");
    g.props.insert_or_assign("Members", Value(std::move(members)));
    return p.ref(g.id);
}

void set_activity(Project& p, Object& o, const Object& phase, bool active) {
    if (o.type == "Group") {
        for (const auto& m : o.props.at("Members").as_list())
            if (Object* member = p.find(m.as_object().id)) set_activity(p, *member, phase, active);
        return;
    }
    if (!can_be_staged(o)) throw CallError("A " + o.type + " (" + o.name + ") cannot be activated or deactivated");
    p.staging().activity[{o.num, phase.num}] = active;
}

Handler activation(bool active) {
    return [active](Project& p, const Call& c) {
        Object* o = c.args[0].kind() == Value::Kind::object ? p.find(c.args[0].as_object().id) : nullptr;
        if (!o) throw CallError(c.who + ": argument 1 must be an object of the project, got " + arg_text(c.args[0]));
        set_activity(p, *o, p.object_arg(c.args[1], c.who, 1, "Phase"), active);
        return Value();
    };
}

Handler collection_activation(bool active) {
    return [active](Project& p, const Call& c) {
        const Object& phase = p.object_arg(c.args[0], c.who, 0, "Phase");
        for (auto n : c.items) set_activity(p, p.at(n), phase, active);
        return Value();
    };
}

Value calculate(Project& p, const Call&) {
    if (!p.staging().meshed) throw CallError("calculate: the project has no mesh; generate it in mesh mode first");
    for (auto n : p.of_type("Phase")) p.at(n).props.insert_or_assign("Calculated", Value(true));
    return {};
}

}  // namespace

// --- hooks of the project's reads, writes and mode switches ---

std::optional<Value> staging_read(Project& p, const std::string& name) {
    if (name == "Points" || name == "Lines" || name == "Surfaces") p.require_mode({Mode::structures}, "g_i." + name);
    if (name == "SoilVolumes") p.require_mode({Mode::stages}, "g_i.SoilVolumes");
    if (name == "InitialPhase" || name == "CurrentPhase") {
        const StagingState& st = p.staging();
        if (st.initial_phase == 0)
            throw CallError("The project has no phases yet: they exist from the first switch to staged construction");
        return Value(p.ref(p.at(name == "InitialPhase" ? st.initial_phase : st.current_phase).id));
    }
    return std::nullopt;
}

bool staging_write(Project& p, Object& o, const std::string& name, const Value& value) {
    const bool phase_setting = o.type == "Phase" && name == "Solver";
    const bool deform_setting = o.type == "Deform" && o.props.contains(name);
    if (!phase_setting && !deform_setting) return false;
    p.require_mode({Mode::stages}, "Changing a phase's settings");
    const std::string what = o.name + "." + name;
    if (name == "Solver" || name == "ArcLengthControl") {
        if (value.kind() != Value::Kind::integer)
            throw CallError(what + " needs a whole number, got " + arg_text(value));
        const std::int64_t most = name == "Solver" ? 2 : 1;
        if (value.as_int() < 0 || value.as_int() > most)
            throw CallError(what + " must be 0 to " + std::to_string(most) + ", got " + value.text());
    } else if (value.kind() != Value::Kind::boolean) {
        throw CallError(what + " needs True or False, got " + arg_text(value));
    }
    o.props.insert_or_assign(name, value);
    return true;
}

void before_mode_switch(Project& p, Mode next) {
    StagingState& st = p.staging();
    if (next == Mode::mesh) {
        // A new intersection; a mesh made before it no longer fits.
        st.cuts = intersect(p);
        st.meshed = false;
        for (auto n : std::vector<std::uint64_t>(p.of_type("SoilVolume"))) {
            std::erase_if(st.activity, [&](const auto& kv) { return kv.first.first == n; });
            p.erase(n);
        }
        for (const auto& cut : st.cuts)
            if (cut.soil) p.create("SoilVolume", "").name = cut.name;
    }
    if (next == Mode::stages && st.initial_phase == 0) {
        Object& init = new_phase(p, "", nullptr);
        init.name = "InitialPhase";
        p.find(init.props.at("Deform").as_object().id)->name = "InitialPhase.Deform";
        st.initial_phase = st.current_phase = init.num;
    }
}

// --- project members for the staging commands ---

void Project::erase(std::uint64_t num) {
    auto it = objects_.find(num);
    if (it == objects_.end()) return;
    erased_[it->second.type].insert(num);
    objects_.erase(it);
}

void Project::place_after(std::uint64_t num, std::uint64_t after) {
    of_type(objects_.at(num).type);
    auto& of = by_type_[objects_.at(num).type];
    of.erase(std::remove(of.begin(), of.end(), num), of.end());
    of.insert(std::find(of.begin(), of.end(), after) + (std::find(of.begin(), of.end(), after) == of.end() ? 0 : 1),
              num);
}

std::optional<bool> Project::active_in(std::string_view object, std::string_view phase) const {
    const Object* o = nullptr;
    const Object* ph = nullptr;
    for (const auto& [n, x] : objects_) {
        if (!o && x.name == object && x.type != "Phase") o = &x;
        if (!ph && x.name == phase && x.type == "Phase") ph = &x;
    }
    return activity_of(o, ph);
}

// By id, so a results model over millions of objects stays linear.
std::optional<bool> Project::active_in_by_id(const std::string& object_id, const std::string& phase_id) const {
    const Object* o = find(object_id);
    const Object* ph = find(phase_id);
    return activity_of(o && o->type != "Phase" ? o : nullptr, ph && ph->type == "Phase" ? ph : nullptr);
}

std::optional<bool> Project::activity_of(const Object* o, const Object* ph) const {
    if (!o || !ph) return std::nullopt;
    while (ph) {
        if (auto it = staging_.activity.find({o->num, ph->num}); it != staging_.activity.end()) return it->second;
        const Value& prev = ph->props.at("PreviousPhase");
        ph = prev.kind() == Value::Kind::object ? find(prev.as_object().id) : nullptr;
    }
    return o->type == "SoilVolume";
}

CommandGroup staging_commands() {
    const Param phase_param{"phase", ArgKind::object, "Phase"};
    return {
        {
            {kGlobal, "checkgeometry", {Mode::structures},
             {.params = {{"tolerance", ArgKind::number}}, .shape = "the tolerance"}, checkgeometry},
            {kGlobal, "delete", {}, {.params = {{"object"}}, .shape = "the object"}, delete_object},
            {kGlobal, "dumpcutobjects", {Mode::mesh}, {}, dumpcutobjects},
            {kGlobal, "mesh", {Mode::mesh}, property_list(), mesh},
            {kGlobal, "phase", {Mode::stages}, {.params = {phase_param}, .shape = "the phase it follows"}, phase},
            {kGlobal, "setcurrentphase", {Mode::stages}, {.params = {phase_param}, .shape = "a phase"},
             setcurrentphase},
            {kGlobal, "group", {}, {.params = {{"objects"}}, .shape = "a list of objects"}, group},
            {kGlobal, "activate", {Mode::stages},
             {.params = {{"object"}, phase_param}, .shape = "the object, then the phase"}, activation(true)},
            {kGlobal, "deactivate", {Mode::stages},
             {.params = {{"object"}, phase_param}, .shape = "the object, then the phase"}, activation(false)},
            {"Collection", "activate", {Mode::stages}, {.params = {phase_param}, .shape = "the phase"},
             collection_activation(true)},
            {"Collection", "deactivate", {Mode::stages}, {.params = {phase_param}, .shape = "the phase"},
             collection_activation(false)},
            {kGlobal, "calculate", {Mode::stages}, {}, calculate},
        },
        {
            {"SoilVolumes", {"SoilVolume"}},
            {"Phases", {"Phase"}},
            {"Groups", {"Group"}},
        },
    };
}

}  // namespace halvora::standin::detail
