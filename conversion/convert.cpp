/*
 * Turns the ETABS model into the FE model by copying points, lines and areas onto every storey and
 * summing the factored loads of each loaded location. Materials are converted first, because
 * sections take their stiffness and weight from the converted ones. Storey copies get their names
 * from assignment_key, while section assignments and load sums keep the keys of the ETABS maps. A
 * missing material or plan extent ends the conversion with an exception; a load that cannot be
 * factored is only left out.
 */
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "conversion/conversion.h"
#include "etabs/names.h"
#include "feedback/feedback.h"
#include "text/number.h"

namespace halvora::conversion {

namespace {

using etabs::ETABSModel;
using etabs::ETABSLoad;

using etabs::assignment_key;

// Searches the materials already converted into model, so soil_materials must be filled before any
// section is looked up. The result refers into that map and is meant to be used before the map
// changes; what and name serve only the error text.
const StructuralMaterial& material_of(const TervanoModel& model, std::string_view what, const std::string& name,
                                      const std::string& material) {
    auto it = model.soil_materials.find(material);
    if (it != model.soil_materials.end()) return it->second;
    if (material == "C70")
        throw std::runtime_error(fmt::format(
            "{} '{}' uses the material 'C70', which the ETABS model does not define. Every model needs a "
            "material named \"C70\": the openings' plate property uses it.",
            what, name));
    throw std::runtime_error(
        fmt::format("{} '{}' uses the material '{}', which the ETABS model does not define.", what, name, material));
}

// Running total for one location. counted tells a true sum of 0 from a location where no load
// could be used.
struct LoadSum {
    double value = 0.0;
    std::string load_case;
    std::string type;
    bool counted = false;  // at least one load took part
};

// Adds value times factor of each load whose pattern has a numeric factor. A
// load that cannot be factored is reported and left out; the location's other
// loads still count.
LoadSum factored_sum(std::string_view kind, const std::string& location, const std::vector<ETABSLoad>& loads,
                     const LoadFactors& factors) {
    LoadSum sum;
    for (const ETABSLoad& load : loads) {
        std::string error;
        auto value = text::parse_number(load.value);
        auto factor_text = factors.find(load.load_case);
        std::optional<double> factor;
        // The tests run in this order, so a load with both a bad value and no factor is reported
        // for its value. The missing-factor test must also come before the last one, which reads
        // through the iterator.
        if (!value) {
            error = fmt::format("{} load on {}: the value '{}' is not a number", kind, location, load.value);
        } else if (factor_text == factors.end()) {
            // A pattern without a factor is an error, not a factor of 0 or 1.
            error = fmt::format("{} load on {}: no factor is given for the load pattern", kind, location);
        } else if (!(factor = text::parse_number(factor_text->second))) {
            // The assignment inside the condition is intended: it fills factor for the sum below
            // and tests it at once.
            error = fmt::format("{} load on {}: the factor '{}' is not a number", kind, location, factor_text->second);
        }
        if (!error.empty()) {
            print_line(fmt::format("Load case Error: {} {}", error, load.load_case));
            continue;
        }
        // Loads "10" with factor "1.5" and "4" with factor "0.5" give 15 + 2 = 17. If their
        // patterns are DEAD and LIVE, load_case becomes "DEAD_LIVE_".
        sum.value += *value * *factor;
        if (*factor != 0.0) sum.load_case.append(load.load_case).append("_");  // NaN counts as not 0
        sum.type = load.type;
        // Set for a factor of 0 too: a location with only such loads still gets an entry, with
        // value 0 and an empty load_case.
        sum.counted = true;
    }
    return sum;
}

// A location none of whose loads could be factored gets no entry.
template <typename Location>
void store_factored(NameMap<FactoredLoad<Location>>& into, std::string_view kind,
                    const NameMap<std::vector<ETABSLoad>>& locations, const LoadFactors& LD_factors) {
    for (const auto& [location, loads] : locations) {
        LoadSum sum = factored_sum(kind, location, loads, LD_factors);
        if (sum.counted)
            into.insert_or_assign(location, FactoredLoad<Location>{{location}, std::move(sum.load_case),
                                                                   std::move(sum.type), sum.value});
    }
}

// Point loads are carried over one by one with their value text, since no factor is applied to
// them here; line and area loads are reduced to one factored sum per location.
void convert_loads(const ETABSModel& etabs_model, const LoadFactors& LD_factors, TervanoModel& model) {
    for (const auto& [name, pattern] : etabs_model.load_patterns)
        model.load_cases.insert_or_assign(name, LoadCaseRecord{pattern.type, pattern.selfweight});

    for (const auto& [label, loads] : etabs_model.point_loads)
        for (const ETABSLoad& load : loads)
            model.loads.point_loads.push_back(
                {assignment_key(label, load.story), load.load_case, load.type, load.value});

    store_factored(model.loads.line_loads, "line", etabs_model.line_loads, LD_factors);
    store_factored(model.loads.surface_loads, "area", etabs_model.area_loads, LD_factors);
}

}  // namespace

const etabs::PlanBounds& plan_bounds(const TervanoModel& model) {
    return etabs::plan_bounds(model.bounds, "The FE model has no plan bounds: convert the ETABS model first");
}

TervanoModel convert_to_tervano(const ETABSModel& etabs_model, const LoadFactors& LD_factors, Window& window) {
    TervanoModel model;
    print_line("Converting all etabs data structure to TERVANO 3D data structure...");
    update_progress(window, "Converting all etabs data to TERVANO 3D data ...", 0);

    // Done before any object is converted, so a model without a plan extent fails early.
    model.bounds.push_back(
        etabs::plan_bounds(etabs_model.bounds, "The ETABS model has no plan bounds: it was not read from a file."));

    for (const auto& [name, m] : etabs_model.materials)
        model.soil_materials.insert_or_assign(name, StructuralMaterial{name, m.type, m.weight, m.Emod});

    // Emod and weight are copied into the section, so it can be used later without another
    // material lookup.
    for (const auto& [name, s] : etabs_model.frame_sections) {
        const StructuralMaterial& m = material_of(model, "Frame section", name, s.material);
        model.structural_elements.beams.insert_or_assign(name,
                                                         BeamSection{s.material, s.shape, s.D, s.B, m.Emod, m.weight});
    }
    for (const auto& [name, p] : etabs_model.shell_properties) {
        const StructuralMaterial& m = material_of(model, "Shell property", name, p.material);
        model.structural_elements.plates.insert_or_assign(name,
                                                          PlateSection{p.material, p.slab_thickness, m.Emod, m.weight});
    }

    // Every object is copied onto every storey, bottom storey first.
    const auto& stories = etabs_model.stories;
    // One text per storey, in the order of stories. The loops below walk stories in the same order
    // and count k along with it, so next_elev[k] belongs to the current storey; skipping a storey
    // without advancing k would shift the levels.
    std::vector<std::string> next_elev;
    next_elev.reserve(stories.size());
    for (const auto& [storey, s] : stories) next_elev.push_back(text::format_number(s.nextElev));

    Geometry& g = model.geometry;
    g.points.reserve(etabs_model.points.size() * stories.size());
    for (const auto& [label, p] : etabs_model.points)
        for (const auto& [storey, s] : stories)
            g.points.push_back({assignment_key(label, storey), p.x, p.y, s.elevation});

    g.lines.reserve(etabs_model.lines.size() * stories.size());
    // Both ends are named on the line's own storey, even for a column; the level it reaches down
    // to is given only by nextElev. Two lines on three storeys give six entries.
    for (const auto& [name, l] : etabs_model.lines) {
        std::size_t k = 0;
        for (const auto& [storey, s] : stories)
            g.lines.push_back({assignment_key(name, storey), assignment_key(l.start, storey),
                               assignment_key(l.end, storey), l.type, next_elev[k++]});
    }

    for (const auto& [key, a] : etabs_model.line_assign) g.line_assigns.push_back({key, a.section});

    g.surfaces.reserve(etabs_model.areas.size() * stories.size());
    for (const auto& [name, a] : etabs_model.areas) {
        // Uses the smaller of the stated and the stored corner count: 4 stated with 3 stored gives
        // 3. A count of 0 or less is caught before the cast, which would turn -1 into a huge
        // number.
        std::size_t corners = a.num_points <= 0 ? 0 : std::min(a.points.size(), static_cast<std::size_t>(a.num_points));
        std::vector<std::string> labels;
        labels.reserve(corners);
        // Quotes are removed before the storey is added, so that the corner names match those of
        // the storey points. Doing it here does the work once per area instead of once per storey.
        for (std::size_t i = 0; i < corners; ++i) labels.push_back(etabs::unquote(a.points[i]));
        std::size_t k = 0;
        for (const auto& [storey, s] : stories) {
            StoreySurface surface{assignment_key(name, storey), {}, a.type, next_elev[k++]};
            surface.points.reserve(corners);
            for (const auto& label : labels) surface.points.push_back(assignment_key(label, storey));
            g.surfaces.push_back(std::move(surface));
        }
    }

    for (const auto& [key, a] : etabs_model.area_assign) g.area_assigns.push_back({key, a.section});

    convert_loads(etabs_model, LD_factors, model);

    update_progress(window, "Converting all etabs data to TERVANO 3D data ...Done!", 100);
    return model;
}

}  // namespace halvora::conversion
