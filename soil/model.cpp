#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "feedback/feedback.h"
#include "soil/cells.h"
#include "soil/contour.h"
#include "soil/materials.h"
#include "soil/soil.h"
#include "tervano/tervano.h"
#include "text/number.h"

namespace halvora::soil {

using tervano::g_i;
using tervano::Value;

std::int64_t rgb_to_color_number(std::int64_t r, std::int64_t g, std::int64_t b) {
    return (r << 16) + (g << 8) + b;
}

namespace detail {

namespace {

std::int64_t whole_corner(double v, const char* corner, double bound) {
    // 2^63 is exact in a double; anything at or past it does not fit.
    constexpr double limit = 9223372036854775808.0;
    double t = std::trunc(v);
    if (!std::isfinite(t) || t >= limit || t < -limit)
        throw std::runtime_error(fmt::format(
            "Soil contour: corner {} comes out as {} (from the plan bound {}), which is no whole number", corner,
            text::format_number(v), text::format_number(bound)));
    return static_cast<std::int64_t>(t);
}

}  // namespace

SoilContour soil_contour(const etabs::PlanBounds& b, double factor) {
    SoilContour c;
    c.x0 = (b.xmin + b.xmax) * 0.5;
    c.y0 = (b.ymin + b.ymax) * 0.5;
    c.xmin = whole_corner((factor * (b.xmin - c.x0)) + c.x0, "xmin", b.xmin);
    c.xmax = whole_corner((factor * (b.xmax - c.x0)) + c.x0, "xmax", b.xmax);
    c.ymin = whole_corner((factor * (b.ymin - c.y0)) + c.y0, "ymin", b.ymin);
    c.ymax = whole_corner((factor * (b.ymax - c.y0)) + c.y0, "ymax", b.ymax);
    return c;
}

}  // namespace detail

namespace {

const conversion::LayerTable& layer_table(const conversion::SoilData& soil_data) {
    if (!soil_data.layer_data) throw std::runtime_error("No soil layer data: read the ground workbook first");
    return *soil_data.layer_data;
}

}  // namespace

void initiate_tervano_model(const conversion::TervanoModel& tervano_model, const conversion::SoilData& soil_data,
                            Window& window) {
    using namespace detail;
    update_progress(window, "Create the TERVANO Soil layers...", 0);

    g_i.call("setproperties", {"Title", "ETABS to TERVANO 3D Conversion"});
    g_i.call("setproperties", {"UnitLength", "m"});
    g_i.call("setproperties", {"UnitForce", "kN"});
    g_i.call("setproperties", {"UnitTime", "day"});

    const auto& colors = layer_colors();

    const SoilContour contour = soil_contour(conversion::plan_bounds(tervano_model));
    // "bounday" is kept as users know it from the output pane; do not correct it.
    print_line(fmt::format("bounday center: {} {} {} {} {} {}", contour.xmin, contour.ymin, contour.xmax,
                           contour.ymax, text::format_number(contour.x0), text::format_number(contour.y0)));
    g_i.attr("SoilContour").call("initializerectangular", {contour.xmin, contour.ymin, contour.xmax, contour.ymax});

    const conversion::LayerTable& layers = layer_table(soil_data);
    const tervano::TervanoObject borehole_g = g_i.call("borehole", {contour.x0, contour.y0}).as_object();

    const std::size_t nlayers = layers.contains("top") ? layers.at("top").size() : 0;
    auto row_of = [&](std::size_t i) {
        RowRef row{"soil layer", i, nlayers, {}};
        if (auto it = layers.find("layer_names"); it != layers.end() && i < it->second.size())
            row.name = display_name(it->second[i]);
        return row;
    };

    if (nlayers == 0) throw std::runtime_error("The ground data holds no soil layer rows: nothing to build");
    // The head of the first layer row stands for the whole borehole.
    borehole_g.set("Head", as_value(cell_at(layers, "GWT", row_of(0))));

    // Every layer exists before the first level is set; the levels then
    // place them in the one borehole.
    for (std::size_t i = 0; i < nlayers; ++i) g_i.call("soillayer", {borehole_g, 0});

    for (std::size_t i = 0; i < nlayers; ++i) {
        const RowRef row = row_of(i);
        // Cells the task must compute with are checked before the layer's
        // first call, so a bad one leaves this layer untouched. A short column
        // fails later, where the layer reads it.
        if (const conversion::CellValue* type = find_cell(layers, "model_type", i))
            if (const auto early = recipe_for(*type)) check_stiffnesses(layers, *early, row);

        const Value layer0 = g_i.attr("Soillayers")[static_cast<std::int64_t>(i)];
        const Value zone = layer0.attr("Zones")[0];
        if (i == 0) zone.set("Top", as_value(cell_at(layers, "top", row)));
        zone.set("Bottom", as_value(cell_at(layers, "bottom", row)));

        print_line("layer_name= " + conversion::cell_text(cell_at(layers, "layer_names", row)));
        const auto recipe = recipe_for(cell_at(layers, "model_type", row));
        if (!recipe) continue;
        const Value sand = g_i.call("soilmat", material_pairs(layers, *recipe, colors[i % colors.size()], row));
        g_i.call("setmaterial", {layer0, sand});
    }

    update_progress(window, "Create the TERVANO Soil layers...Done", 100);
    g_i.call("gotostructures");
}

}  // namespace halvora::soil
