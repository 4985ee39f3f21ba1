// Section assignments, load patterns and loads.
#include "etabs/names.h"
#include "etabs/passes.h"
#include "etabs/patterns.h"
#include "etabs/tokens.h"

namespace halvora::etabs::detail {
namespace {

// The pattern must give object, storey and section as groups 1 to 3. A later record for the same
// object and storey replaces the earlier one.
void read_sections(const Pattern& pattern, std::string_view content, NameMap<ETABSSectionAssign>& into) {
    pattern.for_each(content, [&](const Match& m) {
        into.insert_or_assign(assignment_key(m.group(1), m.group(2)), ETABSSectionAssign{unquote(m.group(3))});
    });
}

// Loads add up where section assignments replace each other: two records under B12_L3 give one
// entry with two loads, in text order.
void append_load(NameMap<std::vector<ETABSLoad>>& into, std::string key, ETABSLoad load) {
    auto it = into.find(key);
    if (it == into.end()) {
        // The key is moved only here, after the lookup has finished with it.
        into.insert_or_assign(std::move(key), std::vector<ETABSLoad>{std::move(load)});
    } else {
        it->second.push_back(std::move(load));
    }
}

void read_keyed_loads(const Pattern& pattern, std::string_view content, NameMap<std::vector<ETABSLoad>>& into) {
    pattern.for_each(content, [&](const Match& m) {
        append_load(into, assignment_key(m.group(1), m.group(2)),
                    ETABSLoad{std::string(m.group(2)), std::string(m.group(3)), std::string(m.group(5)),
                              std::string(m.group(6))});
    });
}

}  // namespace

void read_area_sections(std::string_view content, ETABSModel& model) {
    read_sections(area_section_pattern(), content, model.area_assign);
}

void read_openings(std::string_view content, ETABSModel& model) {
    opening_pattern().for_each(content, [&](const Match& m) {
        // Openings go into the same map as area sections, and this pass runs after
        // read_area_sections, so an opening replaces a section under the same key. OPENING "Yes"
        // becomes "opening_Yes", the name that add_opening_property() gives its shell property.
        model.area_assign.insert_or_assign(assignment_key(m.group(1), m.group(2)),
                                           ETABSSectionAssign{"opening_" + unquote(m.group(3))});
    });
}

void read_line_sections(std::string_view content, ETABSModel& model) {
    read_sections(line_section_pattern(), content, model.line_assign);
}

void read_load_patterns(std::string_view content, ETABSModel& model) {
    load_pattern_pattern().for_each(content, [&](const Match& m) {
        // Group 3 is everything after SELFWEIGHT up to the line end, and all of it goes to
        // safe_float.
        model.load_patterns.insert_or_assign(std::string(m.group(1)),
                                             ETABSLoadPattern{std::string(m.group(2)), safe_float(m.group(3))});
    });
}

void read_point_loads(std::string_view content, ETABSModel& model) {
    point_load_pattern().for_each(content, [&](const Match& m) {
        // The key is group 1 alone, unlike the object and storey key of line and area loads.
        // Records for "7" on "L2" and "7" on "L3" both land under "7", and the first member of
        // each load tells them apart.
        append_load(model.point_loads, std::string(m.group(1)),
                    ETABSLoad{std::string(m.group(2)), std::string(m.group(3)), std::string(m.group(4)),
                              std::string(m.group(5))});
    });
}

void read_line_loads(std::string_view content, ETABSModel& model) {
    read_keyed_loads(line_load_pattern(), content, model.line_loads);
}

void read_area_loads(std::string_view content, ETABSModel& model) {
    read_keyed_loads(area_load_pattern(), content, model.area_loads);
}

}  // namespace halvora::etabs::detail
