// Model conversion and ground data: the building model becomes the FE data
// structure TervanoModel, and the ground workbook becomes the soil-layer and
// pile tables that SoilData refers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "etabs/etabs.h"
#include "ordered/ordered_map.h"

namespace halvora {
class Window;
}

namespace halvora::conversion {

template <class V>
using NameMap = OrderedMap<std::string, V>;

// ---- FE data structure -----------------------------------------------------

// One ETABS structural material (kept under "soil_materials", despite the name).
struct StructuralMaterial {
    std::string name;
    std::string type;
    double weight = 0.0;  // weight per volume
    double Emod = 0.0;
    friend bool operator==(const StructuralMaterial&, const StructuralMaterial&) = default;
};

// D and B stay the texts of the ETABS file; Emod and gamma come from the material.
struct BeamSection {
    std::string material;
    std::string shape;
    std::string D;
    std::string B;
    double Emod = 0.0;
    double gamma = 0.0;
    friend bool operator==(const BeamSection&, const BeamSection&) = default;
};

struct PlateSection {
    std::string material;
    std::string thickness;  // text, as the shell property holds it
    double Emod = 0.0;
    double gamma = 0.0;
    friend bool operator==(const PlateSection&, const PlateSection&) = default;
};

// Nothing fills embedded_beams; the type only gives the map a value.
struct EmbeddedBeam {
    friend bool operator==(const EmbeddedBeam&, const EmbeddedBeam&) = default;
};

// Storey copies are named "<object>_<storey>", the same text as the
// assignment key, which is the only join to sections and loads.
struct StoreyPoint {
    std::string name;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;  // the storey's elevation
    friend bool operator==(const StoreyPoint&, const StoreyPoint&) = default;
};

struct StoreyLine {
    std::string name;
    std::string start;     // "<point>_<storey>"
    std::string end;       // "<point>_<storey>"
    std::string type;      // BEAM, COLUMN, ...
    std::string nextElev;  // level of the storey below, written as text ("3.5", "0.0")
    friend bool operator==(const StoreyLine&, const StoreyLine&) = default;
};

struct StoreySurface {
    std::string name;
    std::vector<std::string> points;  // corner names "<point>_<storey>", quotes removed
    std::string type;
    std::string nextElev;
    friend bool operator==(const StoreySurface&, const StoreySurface&) = default;
};

struct SectionAssign {
    std::string name;     // assignment key
    std::string section;  // frame section, shell property or "opening_<flag>"
    friend bool operator==(const SectionAssign&, const SectionAssign&) = default;
};

struct StoreyPointLoad {
    std::string point;  // "<point>_<storey>"
    std::string load_case;
    std::string type;
    std::string value;  // unfactored, as the ETABS file writes it
    friend bool operator==(const StoreyPointLoad&, const StoreyPointLoad&) = default;
};

// Where a factored load applies (its location's assignment key), under the
// field name each kind of load has.
struct LineLoadLocation {
    std::string line_load_location;
    friend bool operator==(const LineLoadLocation&, const LineLoadLocation&) = default;
};

struct SurfaceLoadLocation {
    std::string surface_load_loc;
    friend bool operator==(const SurfaceLoadLocation&, const SurfaceLoadLocation&) = default;
};

// One factored load per location: value is the factored sum of the
// location's loads; load_case names every pattern whose factor is not 0, each
// followed by "_". Built as {location, load_case, type, value}.
template <typename Location>
struct FactoredLoad : Location {
    std::string load_case;
    std::string type;  // of the location's last counted load
    double value = 0.0;
    friend bool operator==(const FactoredLoad&, const FactoredLoad&) = default;
};

using FactoredLineLoad = FactoredLoad<LineLoadLocation>;
using FactoredSurfaceLoad = FactoredLoad<SurfaceLoadLocation>;

struct LoadCaseRecord {
    std::string type;
    double self_weight = 0.0;
    friend bool operator==(const LoadCaseRecord&, const LoadCaseRecord&) = default;
};

struct StructuralElements {
    NameMap<BeamSection> beams;    // by frame-section name
    NameMap<PlateSection> plates;  // by shell-property name
    NameMap<EmbeddedBeam> embedded_beams;
    friend bool operator==(const StructuralElements&, const StructuralElements&) = default;
};

struct Geometry {
    std::vector<StoreyPoint> points;
    std::vector<StoreyLine> lines;
    std::vector<StoreySurface> surfaces;
    std::vector<SectionAssign> line_assigns;
    std::vector<SectionAssign> area_assigns;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

struct Loads {
    std::vector<StoreyPointLoad> point_loads;
    NameMap<FactoredLineLoad> line_loads;        // by assignment key
    NameMap<FactoredSurfaceLoad> surface_loads;  // by assignment key
    friend bool operator==(const Loads&, const Loads&) = default;
};

struct TervanoModel {
    NameMap<StructuralMaterial> soil_materials;
    StructuralElements structural_elements;
    Geometry geometry;
    Loads loads;
    NameMap<LoadCaseRecord> load_cases;  // by load-pattern name
    std::vector<etabs::PlanBounds> bounds;  // one element: the building's plan extent
    friend bool operator==(const TervanoModel&, const TervanoModel&) = default;
};

// The building's plan extent. Throws std::runtime_error when the model holds
// none (it was not made by convert_to_tervano).
const etabs::PlanBounds& plan_bounds(const TervanoModel& model);

// Load-pattern name -> factor text as typed in the "Load Factors" tab.
using LoadFactors = NameMap<std::string>;

// Throws std::runtime_error for a model it cannot convert (no plan bounds, a
// section whose material is missing). Loads that cannot be factored are left
// out with a printed "Load case Error:" line.
TervanoModel convert_to_tervano(const etabs::ETABSModel& etabs_model, const LoadFactors& LD_factors,
                                Window& window);

// ---- Ground workbook -------------------------------------------------------

// A workbook cell as stored: empty, truth value, whole number, real number or
// text. Numbers compare by value whatever their kind (20 == 20.0); a text never
// equals a number, nor a truth value a number.
class CellValue {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

    CellValue() = default;
    CellValue(bool v) : v_(v) {}
    CellValue(int v) : v_(std::int64_t{v}) {}
    CellValue(std::int64_t v) : v_(v) {}
    CellValue(double v) : v_(v) {}
    CellValue(std::string v) : v_(std::move(v)) {}
    CellValue(const char* v) : v_(std::string(v)) {}

    bool is_empty() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_integer() const { return std::holds_alternative<std::int64_t>(v_); }
    bool is_real() const { return std::holds_alternative<double>(v_); }
    bool is_number() const { return is_integer() || is_real(); }
    bool is_text() const { return std::holds_alternative<std::string>(v_); }

    // Precondition: the matching is_...() holds (std::bad_variant_access otherwise).
    bool as_bool() const { return std::get<bool>(v_); }
    std::int64_t as_integer() const { return std::get<std::int64_t>(v_); }
    double as_number() const;  // whole or real number as a double
    const std::string& as_text() const { return std::get<std::string>(v_); }

    const Storage& storage() const { return v_; }

    friend bool operator==(const CellValue& a, const CellValue& b);

private:
    Storage v_;
};

// How a cell reads in a printed line: text unchanged, numbers in their shortest
// form ("20", "2.5"), TRUE/FALSE, an empty cell as "None".
std::string cell_text(const CellValue& v);

// One worksheet row: its cells from column A to the sheet's last used column.
using Row = std::vector<CellValue>;
using CellList = std::vector<CellValue>;

// Column lists of equal index: element k of every list belongs to row k.
using LayerTable = NameMap<CellList>;  // 26 keys, see make_layer_table
using PileTable = NameMap<CellList>;   // 11 keys, see make_pile_table

// Fresh tables with every key in order, each with an empty list.
LayerTable make_layer_table();
PileTable make_pile_table();

// The module-level ground tables. A reading replaces their contents in place,
// so every SoilData ever returned sees the latest workbook.
extern LayerTable layer_data;
extern PileTable pile_data;

// Refers to the tables themselves, never to copies.
struct SoilData {
    LayerTable* layer_data = nullptr;
    PileTable* pile_data = nullptr;
};

// Reads the "embedded", "layer" and "soil" sheets of the workbook at loc into
// the module-level tables and returns a SoilData referring to them. Throws
// std::runtime_error naming the file (and sheet, cell or layer) on failure; the
// tables then keep what they held before.
SoilData read_pile_data(const std::string& loc, Window& window);

// The same reading into tables of the caller's.
SoilData read_pile_data(const std::string& loc, LayerTable& layers, PileTable& piles, Window& window);

// Appends the twenty soil parameters of row, read from index col0 on, to their
// lists of layer_data. Throws std::runtime_error when the row is too short or
// a key is missing; the lists of the cells before keep what was appended.
void soil_model_data(LayerTable& layer_data, const Row& row, std::size_t col0);

}  // namespace halvora::conversion
