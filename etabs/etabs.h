// The building model read from an ETABS text model file, and the quick scan
// that runs when the file is picked. Most values stay the text of the file;
// where a record field is a number it says so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "etabs/plan_bounds.h"
#include "ordered/ordered_map.h"

namespace halvora {
class Window;
}

namespace halvora::etabs {

// Levels in the file's length unit, bottom storey first in ETABSModel::stories.
struct ETABSStorey {
    double height = 0.0;     // the record's own number
    double elevation = 0.0;  // level of this storey
    double nextElev = 0.0;   // level of the storey below (own level for the bottom)
    friend bool operator==(const ETABSStorey&, const ETABSStorey&) = default;
};

// One GRID record, unconverted.
struct ETABSGrid {
    std::string system;
    std::string label;
    std::string direction;
    std::string coordinate;
    std::string visible;
    friend bool operator==(const ETABSGrid&, const ETABSGrid&) = default;
};

struct ETABSMaterial {
    std::string type;
    double Emod = 0.0;
    double weight = 0.0;  // weight per volume of the same material, 0.0 without one
    friend bool operator==(const ETABSMaterial&, const ETABSMaterial&) = default;
};

// D and B are the texts of the dimension run; empty when the file gives none
// (library shapes). The modifiers exist once a modifier record named the section.
struct ETABSFrameSection {
    std::string material;
    std::string shape;
    std::string D;
    std::string B;
    std::optional<std::string> JMOD;
    std::optional<std::string> I2MOD;
    std::optional<std::string> I3MOD;
    friend bool operator==(const ETABSFrameSection&, const ETABSFrameSection&) = default;
};

// Walls keep their thickness under slab_thickness too.
struct ETABSShellProperty {
    std::string slab_thickness;
    std::string material;
    friend bool operator==(const ETABSShellProperty&, const ETABSShellProperty&) = default;
};

// Plan coordinates rounded to two decimals.
struct ETABSPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const ETABSPoint&, const ETABSPoint&) = default;
};

// start and end are point labels (keys of ETABSModel::points), quotes removed.
struct ETABSLine {
    std::string type;  // as written, quotes kept
    std::string start;
    std::string end;
    std::int64_t storey = 0;
    friend bool operator==(const ETABSLine&, const ETABSLine&) = default;
};

// points holds every token after the count, quotes kept: the corner labels and
// whatever else stands on the line. Only the first num_points are corners.
struct ETABSArea {
    std::string type;
    std::int64_t num_points = 0;
    std::vector<std::string> points;
    friend bool operator==(const ETABSArea&, const ETABSArea&) = default;
};

// A frame section (lines), a shell property (areas) or "opening_" + flag.
struct ETABSSectionAssign {
    std::string section;
    friend bool operator==(const ETABSSectionAssign&, const ETABSSectionAssign&) = default;
};

struct ETABSLoad {
    std::string story;
    std::string type;
    std::string load_case;  // the load pattern's name
    std::string value;      // as matched, not converted
    friend bool operator==(const ETABSLoad&, const ETABSLoad&) = default;
};

struct ETABSLoadPattern {
    std::string type;
    double selfweight = 0.0;
    friend bool operator==(const ETABSLoadPattern&, const ETABSLoadPattern&) = default;
};

template <class V>
using NameMap = OrderedMap<std::string, V>;

class ETABSModel {
public:
    NameMap<ETABSStorey> stories;
    std::vector<ETABSGrid> grids;
    NameMap<ETABSMaterial> materials;
    NameMap<ETABSFrameSection> frame_sections;
    NameMap<ETABSShellProperty> shell_properties;
    NameMap<ETABSPoint> points;
    NameMap<ETABSLine> lines;
    NameMap<ETABSArea> areas;
    NameMap<ETABSSectionAssign> line_assign;  // key: line name "_" storey name
    NameMap<ETABSSectionAssign> area_assign;  // key: area name "_" storey name
    NameMap<std::vector<ETABSLoad>> point_loads;  // key: point label
    NameMap<std::vector<ETABSLoad>> line_loads;   // key: line name "_" storey name
    NameMap<std::vector<ETABSLoad>> area_loads;   // key: area name "_" storey name
    NameMap<ETABSLoadPattern> load_patterns;
    std::vector<PlanBounds> bounds;  // exactly one after a parse

    // Reads the file into this model and returns it. base_bottom is the bottom
    // storey's level. Throws std::runtime_error naming the file or record on
    // failure; the model is then partly filled and should be dropped.
    ETABSModel& parse_etabs_file(const std::string& filename, double base_bottom, Window& window);

    friend bool operator==(const ETABSModel&, const ETABSModel&) = default;
};

// The task body: a new model filled from the file.
ETABSModel parse_etabs_file(const std::string& filename, double base_bottom, Window& window);

// Lenient number reading: "-" gives default_value silently, a text that is no
// number prints a warning line and gives default_value.
double safe_float(std::string_view value, double default_value = 0.0);
double safe_float(double value, double default_value = 0.0);

// The file's base level: the third field of its last STORY record as text, or
// the whole number 0 when it has none.
using BottomLevel = std::variant<std::int64_t, std::string>;

// One row of the "Load Factors" tab.
struct LoadFactorRow {
    std::string load_pattern;
    std::string factor;  // the scale factor's text as written
    friend bool operator==(const LoadFactorRow&, const LoadFactorRow&) = default;
};

struct PreScan {
    BottomLevel bottom_etabs = std::int64_t{0};
    NameMap<LoadFactorRow> data_layout;  // keys "-1-", "-2-", ... without gaps
    PlanBounds bottom_bounds;
};

// The file-pick scan. Per-step failures are printed and the scan goes on; a
// file that cannot be read throws std::runtime_error naming the path.
PreScan read_bottom_of_etabs(const std::string& file_path);

}  // namespace halvora::etabs
