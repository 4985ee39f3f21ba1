#include <map>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "feedback/feedback.h"
#include "structure/detail.h"
#include "structure/structure.h"
#include "text/number.h"

namespace halvora::structure {

using tervano::g_i;
using tervano::Value;
using namespace detail;

void sleep_pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

namespace {

Value triple(const Vertex& v) { return Value::point(v.x, v.y, v.z); }

struct BeamType {
    OrderedMap<std::string, Value> group;  // assignment key -> its DrawnLine
    std::string section;                   // of the type's first assign, for the warning
    std::string shape;
    Value material;                        // none when the shape is neither kind
};

const Vertex& point_of(const std::unordered_map<std::string, Vertex>& points, const conversion::StoreyLine& line,
                       const std::string& name, const char* which) {
    auto it = points.find(name);
    if (it == points.end())
        throw std::runtime_error("Line " + line.name + ": its " + which + " point " + quoted(name) +
                                 " is not among the model's points");
    return it->second;
}

// Lines of other types and assigns on no line of the model are not drawn;
// say so rather than let them vanish.
void report_undrawn(const conversion::Geometry& geometry) {
    std::unordered_map<std::string, std::string> type_of;
    type_of.reserve(geometry.lines.size());
    OrderedMap<std::string, std::pair<std::size_t, std::size_t>> other;  // type -> (lines, assigns)
    for (const auto& line : geometry.lines) {
        type_of[line.name] = line.type;
        if (line.type != "BEAM" && line.type != "COLUMN") ++other[line.type].first;
    }
    std::size_t on_no_line = 0;
    for (const auto& assign : geometry.line_assigns) {
        auto it = type_of.find(assign.name);
        if (it == type_of.end()) ++on_no_line;
        else if (auto o = other.find(it->second); o != other.end()) ++o->second.second;
    }
    for (const auto& [type, counts] : other)
        print_line("Line type " + quoted(type) + " is not drawn: " + std::to_string(counts.first) +
                   " storey lines, " + std::to_string(counts.second) + " line assigns");
    if (on_no_line > 0)
        print_line(std::to_string(on_no_line) + " line assigns name no line of the model and are not drawn");
}

// Joins the assign to its type's group; the type's first assign makes its
// material. D (and B) are read at every assign, so a bad one fails where it is.
void add_to_type(OrderedMap<std::string, BeamType>& beamtypes, const std::string& key,
                 const conversion::SectionAssign& assign, const conversion::BeamSection& s, const Value& drawn) {
    const bool is_new = beamtypes.find(key) == beamtypes.end();
    BeamType& type = beamtypes[key];
    if (is_new) {
        type.section = assign.section;
        type.shape = s.shape;
    }
    type.group.insert_or_assign(assign.name, drawn);
    if (s.shape.find("Rectangular") != std::string::npos) {
        const double D = float_of(s.D), B = float_of(s.B);
        if (type.material.is_none())
            type.material = g_i.call(
                "beammat", {"Identification", "Strut-" + key, "MaterialType", "Elastic", "Gamma", s.gamma,
                            "CrossSectionType", "Predefined", "PredefinedCrossSectionType", 2, "Height", D, "Width",
                            B, "E", s.Emod});
    } else if (s.shape.find("Circle") != std::string::npos) {
        const double D = float_of(s.D);
        if (type.material.is_none())
            type.material = g_i.call("beammat", {"Identification", "Strut-" + key, "MaterialType", "Elastic",
                                                 "Gamma", s.gamma, "CrossSectionType", "Predefined",
                                                 "PredefinedCrossSectionType", 0, "Diameter", D, "E", s.Emod});
    }
}

}  // namespace

LinesDrawn create_beams(const conversion::TervanoModel& tervano_model, Window& window, const Pause& pause) {
    const conversion::Geometry& geometry = tervano_model.geometry;
    const auto& sections = tervano_model.structural_elements.beams;

    // Phase 1: both ends of every line, whatever its type.
    print_line("Creating beams...");
    std::unordered_map<std::string, Vertex> points;
    points.reserve(geometry.points.size());
    for (const auto& p : geometry.points) points.insert_or_assign(p.name, Vertex{p.x, p.y, p.z});

    update_progress(window, "Creating LineBeams for TERVANO...", 0);
    std::unordered_map<std::string, std::pair<Vertex, Vertex>> lines;
    lines.reserve(geometry.lines.size());
    std::size_t n = geometry.lines.size(), i = 0;
    for (const auto& line : geometry.lines) {
        const Vertex& start = point_of(points, line, line.start, "start");
        const Vertex& end = point_of(points, line, line.end, "end");
        if (line.type == "BEAM") {
            lines.insert_or_assign(line.name, std::pair{start, end});
        } else if (line.type == "COLUMN") {
            // Down to the storey below, under the end point.
            lines.insert_or_assign(line.name, std::pair{start, Vertex{end.x, end.y, float_of(line.nextElev)}});
        }
        update_progress(window, "Creating LineBeams for TERVANO...", progress_value(i, n, 100));
        ++i;
    }
    report_undrawn(geometry);
    update_progress(window, "Creating LineBeams for TERVANO...is Done!", 100);

    // Phase 2: one line per assign, grouped by beam type; one material per type.
    update_progress(window, "Importing BeamsAssigns to TERVANO...", 0);
    LinesDrawn lines_drawn;
    OrderedMap<std::string, BeamType> beamtypes;
    MissingSections missing("frame section", "line assigns");
    n = geometry.line_assigns.size();
    i = 0;
    for (const auto& assign : geometry.line_assigns) {
        auto found = lines.find(assign.name);
        if (found == lines.end()) continue;
        auto section_it = sections.find(assign.section);
        if (section_it == sections.end()) {
            // Library shapes the reader does not keep: skip the member, not the model.
            missing.skip(assign.section, assign.name);
            continue;
        }
        const auto& [start, end] = found->second;
        Value drawn = g_i.call("line", {triple(start), triple(end)});
        lines_drawn.insert_or_assign(assign.name, drawn);

        const conversion::BeamSection& s = section_it->second;
        const std::string key = assign.section + "_" + s.material;
        if (key.find("NONE") == std::string::npos) add_to_type(beamtypes, key, assign, s, drawn);
        update_progress(window, "Importing BeamsAssigns to TERVANO...", progress_value(i, n, 100));
        ++i;
    }
    update_progress(window, "Importing BeamsAssigns to TERVANO...is Done!", 100);

    // Phase 3: one beam call per type over all its lines, then material and names.
    print_line("Creating Beams, Columns....");
    update_progress(window, "Importing Beams to TERVANO...", 0);
    n = 0;
    for (const auto& [key, type] : beamtypes) n += type.group.size();
    i = 0;
    for (const auto& [key, type] : beamtypes) {
        std::vector<Value> mylines;
        mylines.reserve(type.group.size());
        for (const auto& [name, drawn] : type.group) {
            std::vector<Value> found;
            for (const Value& item : drawn.items())
                if (item.attr("_trv_type").as_text() == "Line") found.push_back(item);
            if (found.empty()) throw std::runtime_error("The line drawn for " + name + " holds no Line object");
            mylines.push_back(found.front());
        }
        const Value beam_all = g_i.call("beam", {Value(std::move(mylines))});
        if (type.material.is_none()) {
            print_line("Warning: beam type " + quoted(key) + " (section " + quoted(type.section) + ", shape " +
                       quoted(type.shape) +
                       ") is neither rectangular nor circular; its beams are made without a material");
        } else {
            g_i.call("setmaterial", {beam_all, type.material});
        }
        const std::string type_name = sanitize_object_name(key);
        if (beam_all.kind() != Value::Kind::list) {
            beam_all.rename(sanitize_object_name(type.group.back().first) + "_" + type_name);
            ++i;
            continue;
        }
        if (beam_all.size() < type.group.size())
            throw std::runtime_error("beam returned " + std::to_string(beam_all.size()) + " beams for the " +
                                     std::to_string(type.group.size()) + " lines of beam type " + key);
        std::size_t j = 0;
        for (const auto& [name, drawn] : type.group) {
            beam_all[static_cast<std::int64_t>(j++)].rename(sanitize_object_name(name) + "_" + type_name);
            update_progress(window, "Importing Beams to TERVANO...", progress_value(i, n, 100));
            ++i;
        }
    }
    update_progress(window, "Importing Beams to TERVANO...is Done!", 100);
    pause(std::chrono::seconds(1));
    return lines_drawn;
}

}  // namespace halvora::structure
